// The device search: sending the search requests and turning answers into device rows.
#include "main_window/window1.h"

#include "platform/network_interfaces.h"

#include <QUdpSocket>

void Window1::BevelButton_Scan_Action(QPushButton*)
{
    // Built with the device search.
}

void Window1::UDP_send_main()
{
}

void Window1::UDP_send(const platform::InterfaceAddress&)
{
}

void Window1::UDPSocket1_DataAvailable(QUdpSocket*)
{
}

void Window1::DecodeAnswerString(const QByteArray&, const QString&)
{
}

void Window1::AddDeviceRow(const QString&, const QString*, const QString&)
{
}

void Window1::Delete_double_listed_IP_line()
{
}
