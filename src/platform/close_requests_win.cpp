/*
 * Recognises a WM_CLOSE or system-menu close command sent to one window handle.
 */
#include <QByteArray>

#include <windows.h>

namespace platform {

bool isCloseRequest(const QByteArray& eventType, void* message, quintptr window)
{
    if (eventType != "windows_generic_MSG" || !message)
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (reinterpret_cast<quintptr>(msg->hwnd) != window)
        return false;
    // The low four bits of wParam are the system's own, hence the mask.
    return msg->message == WM_CLOSE || (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE);
}

} // namespace platform
