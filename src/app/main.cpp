#include "app/module_state.h"
#include "app/quelmar.h"
#include "main_window/window1.h"
#include "platform/app_setup.h"

int main(int argc, char** argv)
{
    // The program takes nothing from its command line: Qt sees the program name only, so
    // no argument (not even Qt's own, such as -style) changes what it does.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    Module::createModuleTables();

    platform::enableHighDpiSupport();
    platform::enableDarkModeSupport();

    Quelmar app(qtArgc, qtArgv);

    Window1::Instance();

    return app.exec();
}
