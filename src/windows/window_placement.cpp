/*
 * Computes window positions: truncated centring on one axis or over the main window, and fitting a
 * frame rectangle into a screen's available area one axis at a time. fitToScreen picks the screen
 * under the frame's centre and measures the frame the window system adds. It then fits the frame,
 * with the minimum size grown by that frame, and applies the result only if it differs.
 */
#include "windows/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace design {

int centredOrigin(int usableExtent, int ownExtent)
{
    // Dividing by 2.0 before truncating keeps halves from rounding down: usable 1920, own 465
    // gives 727.5, then 727.
    return int(std::trunc((usableExtent - ownExtent) / 2.0));
}

int centredLeft(int mainLeft, int mainWidth, int ownWidth)
{
    // Example: main left 100, width 800, own 465 gives 400 + 100 - 232.5 = 267.5, truncated to
    // 267.
    return int(std::trunc(mainWidth / 2.0 + mainLeft - ownWidth / 2.0));
}

namespace {
// One axis of fittedInto: the start and extent the window takes within [areaStart, areaStart + areaExtent).
void fitAxis(int& start, int& extent, int areaStart, int areaExtent, int minimum)
{
    // Shrinks only what exceeds the area, never below minimum: with area 1000 and minimum 1200, an
    // extent of 1500 becomes 1200.
    extent = std::min(extent, std::max(areaExtent, minimum));
    // Pulls the start back so the far edge lies inside the area.
    start = std::min(start, areaStart + areaExtent - extent);
    // Applied last, so when the extent still exceeds the area the start edge wins and stays
    // reachable.
    start = std::max(start, areaStart);
}
} // namespace

QRect fittedInto(QRect frame, QRect available, QSize minimum)
{
    // An empty area leaves the frame as it is.
    if (available.isEmpty() || available.contains(frame))
        return frame;
    int x = frame.x();
    int width = frame.width();
    int y = frame.y();
    int height = frame.height();
    fitAxis(x, width, available.x(), available.width(), minimum.width());
    fitAxis(y, height, available.y(), available.height(), minimum.height());
    return QRect(x, y, width, height);
}

void fitToScreen(QWidget* window)
{
    if (!window->isWindow())
        return;
    const QRect frame = window->frameGeometry();
    // The screen under the frame's centre, or else the widget's own screen.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    // The frame's share of the window: what the window system adds around its contents.
    const QRect inner = window->geometry();
    // Example: frame 480 by 215 around contents 464 by 185 gives 16 by 30, added to the minimum so
    // that fittedInto compares frame sizes.
    const QSize frameExtra = frame.size() - inner.size();
    const QRect fitted = fittedInto(frame, screen->availableGeometry(), window->minimumSize() + frameExtra);
    if (fitted == frame)
        return;
    // resize takes the contents size, so the frame share is taken off again; move places the
    // frame's top-left, as pos() reports it.
    if (fitted.size() != frame.size())
        window->resize(fitted.size() - frameExtra);
    window->move(fitted.topLeft());
}

} // namespace design
