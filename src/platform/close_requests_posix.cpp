// X11 only: a window manager asks a window to close with a WM_PROTOCOLS client message that
// carries WM_DELETE_WINDOW. Other window systems leave the request to Qt.
#include <QByteArray>
#include <QGuiApplication>

#ifdef QUELMAR_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace platform {

#ifdef QUELMAR_HAVE_XCB
namespace {
xcb_atom_t atomNamed(xcb_connection_t* connection, const QByteArray& name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, quint16(name.size()), name.constData());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
} // namespace
#endif

bool isCloseRequest(const QByteArray& eventType, void* message, quintptr window)
{
#ifdef QUELMAR_HAVE_XCB
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format != 32 || client->window != window)
        return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    // Looked up once: atoms keep their numbers while the connection lasts.
    static const xcb_atom_t protocols = atomNamed(x11->connection(), QByteArrayLiteral("WM_PROTOCOLS"));
    static const xcb_atom_t deleteWindow = atomNamed(x11->connection(), QByteArrayLiteral("WM_DELETE_WINDOW"));
    return protocols != XCB_ATOM_NONE && client->type == protocols && client->data.data32[0] == deleteWindow;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    Q_UNUSED(window);
    return false;
#endif
}

} // namespace platform
