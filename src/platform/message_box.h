#pragma once

#include <QString>

#include <functional>

namespace platform {

// Shows a modal message box with `text`, as plain text (never read as markup), and returns
// when the user has closed it. From a thread other than the GUI thread the box is shown by
// the GUI thread and the caller waits; a caller whose QThread is asked to stop
// (requestInterruption) stops waiting within a few milliseconds, and its box, if the GUI
// thread has not shown it yet, is never shown.
void showMessage(const QString& text);

// Tests answer message boxes here: while a hook is set, showMessage hands it the text
// instead of showing a box. Pass nullptr to show real boxes again.
using MessageHook = std::function<void(const QString& text)>;
void setMessageHook(MessageHook hook);

} // namespace platform
