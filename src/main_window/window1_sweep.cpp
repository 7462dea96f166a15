// The subnet ping sweep.
#include "main_window/window1.h"

void Window1::BevelButton_NetScan_Action(QPushButton*)
{
}

void Window1::GetMACbyARP()
{
}

void Window1::Thread_Bgnd_Ping1_Run(PingThread*)
{
}

void Window1::Timer_ChkThreads_Action(QTimer*)
{
}
