#pragma once

#include <functional>

class QWidget;

namespace platform {

// Calls `onBlockedClose` when the window system asks to close `window` (its close box) while a
// modal window blocks it: Qt drops such a request before the window sees it. A request that
// reaches the window is left to Qt. Watches until `window` is destroyed; where the window
// system's requests cannot be read (or on a platform other than X11 and Windows), nothing.
void watchBlockedCloseRequests(QWidget* window, std::function<void()> onBlockedClose);

} // namespace platform
