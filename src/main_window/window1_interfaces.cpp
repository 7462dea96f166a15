// The own interfaces, their range lines, and the opening of the main window.
#include "main_window/window1.h"

#include "app/module_state.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

void Window1::Event_Open()
{
    Module::Select_First_Interface = true;

    // Centred within the usable size as if the usable area began at the screen's corner.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(int(std::trunc((screen->availableGeometry().width() - width()) / 2.0)), y());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(x(), int(std::trunc((screen->availableGeometry().height() - height()) / 2.0)));

    BevelButton_NetScan->setVisible(false);
    ComboBox_IP_Interfaces->setVisible(false);

    Instance()->Timer_Window1->start();
    Timer_ChkThreads->stop();
}

void Window1::Chk_IP_interfaces()
{
}

void Window1::Timer_Window1_Action(QTimer*)
{
}

void Window1::BevelButton_ShowOwnIPs_Action(QPushButton*)
{
}

void Window1::ComboBox_IP_Interfaces_GotFocus(QComboBox*)
{
}

void Window1::ComboBox_IP_Interfaces_LostFocus(QComboBox*)
{
}
