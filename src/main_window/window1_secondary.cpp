// Buttons that open the secondary windows.
#include "main_window/window1.h"

#include "windows/design.h"
#include "windows/info_window.h"
#include "windows/window_ipconfig.h"

void Window1::BevelButton_Info_Action(QPushButton*)
{
    design::showInFront(InfoWindow::Instance());
}

void Window1::BevelButton_ipconfig_Action(QPushButton*)
{
    // Shown first, where it was and with the text it held, until the run replaces that text.
    Window_ipconfig* window = Window_ipconfig::Instance();
    design::showInFront(window);
    window->runIpconfig();
}
