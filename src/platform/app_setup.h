#pragma once

namespace platform {

// Both run before the application object is created.
void enableHighDpiSupport();
void enableDarkModeSupport();

} // namespace platform
