#include "platform/app_setup.h"

#include <QGuiApplication>

namespace platform {

void enableHighDpiSupport()
{
    // Qt 6 scales by the screen's factor; keep fractional factors as they are.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void enableDarkModeSupport()
{
    // The desktop's platform theme supplies a dark palette when the user chose one.
}

} // namespace platform
