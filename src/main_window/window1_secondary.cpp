// Buttons that open the secondary windows.
#include "main_window/window1.h"

void Window1::BevelButton_Info_Action(QPushButton*)
{
}

void Window1::BevelButton_ipconfig_Action(QPushButton*)
{
}
