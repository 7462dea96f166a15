#pragma once

#include <QStringList>
#include <QWidget>

// The title-bar buttons a window asks the window system for, by name, so that a design check
// compares them in one go (full screen is listed too: no window of the program asks for it).
inline QStringList titleBarButtons(const QWidget& window)
{
    const Qt::WindowFlags flags = window.windowFlags();
    QStringList buttons;
    if (flags.testFlag(Qt::WindowCloseButtonHint))
        buttons << QStringLiteral("close");
    if (flags.testFlag(Qt::WindowMinimizeButtonHint))
        buttons << QStringLiteral("minimize");
    if (flags.testFlag(Qt::WindowMaximizeButtonHint))
        buttons << QStringLiteral("maximize");
    if (flags.testFlag(Qt::WindowFullscreenButtonHint))
        buttons << QStringLiteral("full screen");
    return buttons;
}
