#include "app/quelmar.h"
#include "main_window/window1.h"
#include "platform/app_setup.h"

#include <QTimer>

#include <memory>

int main(int argc, char** argv)
{
    // The program takes nothing from its command line: Qt sees the program name only, so
    // no argument (not even Qt's own, such as -style) changes what it does.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    platform::enableHighDpiSupport();
    platform::enableDarkModeSupport();

    Quelmar app(qtArgc, qtArgv);

    // The main window holds the program's tables and its sweep thread. It is ended here,
    // before the application object, so that its destructor stops and joins the thread and
    // ends the secondary windows.
    std::unique_ptr<Window1> mainWindow;
    // It opens as the first thing the event loop does: its opening ends with the first scan,
    // which lets events run, and a Quit or a close in that time must end the loop. Before the
    // loop runs, Qt drops a request to quit.
    QTimer::singleShot(0, &app, [&mainWindow] { mainWindow.reset(Window1::Instance()); });

    return app.exec();
}
