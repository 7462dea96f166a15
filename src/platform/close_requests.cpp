/*
 * Installs one native event filter per watched window, which spots the window system's close
 * requests for that window while another window is modal and then calls the given function. The
 * filter is a child of the window, so it is deleted with the window, and its destructor takes it
 * off the application. isCloseRequest, one per operating system, decides whether a raw message is
 * such a request. The filter never swallows a message.
 */
#include "platform/close_requests.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace platform {

// Whether `message` of type `eventType` asks the window system's window `window` to close;
// one implementation per operating system.
bool isCloseRequest(const QByteArray& eventType, void* message, quintptr window);

namespace {

class BlockedCloseFilter final : public QObject, public QAbstractNativeEventFilter
{
public:
    BlockedCloseFilter(QWidget* window, std::function<void()> onBlockedClose)
        : QObject(window)
        , m_window(window)
        , m_onBlockedClose(std::move(onBlockedClose))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~BlockedCloseFilter() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }
    Q_DISABLE_COPY_MOVE(BlockedCloseFilter)

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
        if (!handle || !handle->handle())
            return false;
        QWindow* modal = QGuiApplication::modalWindow();
        // Acts only while a modal window other than this one is up; with no modal window, the
        // request reaches the window through Qt.
        if (!modal || modal == handle || !isCloseRequest(eventType, message, quintptr(handle->winId())))
            return false;
        // After the window system's event has been handled, from the event loop.
        QMetaObject::invokeMethod(this, [this] { m_onBlockedClose(); }, Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_onBlockedClose;
};

} // namespace

void watchBlockedCloseRequests(QWidget* window, std::function<void()> onBlockedClose)
{
    if (window && QCoreApplication::instance())
        new BlockedCloseFilter(window, std::move(onBlockedClose));
}

} // namespace platform
