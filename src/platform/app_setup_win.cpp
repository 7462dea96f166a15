#include "platform/app_setup.h"

#include <QGuiApplication>

namespace platform {

void enableHighDpiSupport()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void enableDarkModeSupport()
{
    // Dark title bars and a dark palette when Windows runs in dark mode.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:darkmode=2");
}

} // namespace platform
