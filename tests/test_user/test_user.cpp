// A stand-in for the user inside the real program. Qt loads it as a generic plugin when the
// program is started with
//   QT_PLUGIN_PATH=<this plugin's folder>  QT_QPA_GENERIC_PLUGINS=quelmartestuser:ACTION@WHEN
// ACTION  quit   presses the main window's Quit button with the mouse
//         close  closes the main window as its close box does (a close request from the
//                window system)
//         wmclose  (X11 only) asks the X server to pass the main window the close request a
//                window manager sends for its close box (WM_DELETE_WINDOW); unlike `close`,
//                it comes in as the window system's event, as a real one does
// WHEN    open   as soon as the main window is on screen (a user cannot press anything
//                sooner): the window's opening, and so its first scan, is under way then
//         stdin  once a line has arrived on standard input and the window's opening, with its
//                first scan, has ended: the program's own event loop runs again
//         message  while a message box is open (the start-up one when the vendor file is missing)
//         sweep  once the opening has ended, ticks "Show MAC" and presses "Scan all at ->";
//                acts while the sweep's please-wait window is shown
// It writes "user: ACTION" to standard output when it has acted.
#include <QApplication>
#include <QGenericPlugin>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <QCheckBox>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#ifdef QUELMAR_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

class TestUser final : public QObject
{
public:
    explicit TestUser(const QString& order)
    {
        const QStringList parts = order.split(QLatin1Char('@'));
        m_action = parts.value(0);
        m_when = parts.value(1);
        if (m_when == QLatin1String("stdin")) {
            m_waitForLine = true;
            m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
            connect(m_input, &QSocketNotifier::activated, this, [this] {
                char buffer[256];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
                if (n <= 0)
                    m_input->setEnabled(false);
                else
                    m_lineSeen = true;
            });
        }
        // Runs in whatever event loop runs, the nested ones included.
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start();
    }

private:
    // The main window once it is on screen: exposed (and so painted) when an earlier poll
    // looked, which a user needs before pressing anything.
    QWidget* mainWindow()
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows) {
            if (w->objectName() != QLatin1String("Window1") || !w->isVisible() || !w->windowHandle()
                || !w->windowHandle()->isExposed())
                continue;
            if (m_seenOnScreen)
                return w;
            m_seenOnScreen = true;
        }
        return nullptr;
    }

    // Whether the application's own loop runs this poll, not one nested in it: the opening,
    // which the program starts from its loop, runs its waits in nested loops.
    static bool inOwnLoop() { return QThread::currentThread()->loopLevel() == 1; }

    static bool shown(const char* name)
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows) {
            if (w->objectName() == QLatin1String(name) && w->isVisible())
                return true;
        }
        return false;
    }

    // Whether the moment has come, and what the user does on the way to it.
    bool momentReached(QWidget* window)
    {
        if (m_waitForLine)
            return m_lineSeen && inOwnLoop();
        if (m_when == QLatin1String("message"))
            return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        if (m_when == QLatin1String("sweep")) {
            if (!m_sweepAsked) {
                auto* mac = window->findChild<QCheckBox*>(QStringLiteral("CheckBox_ShowMAC"));
                auto* sweep = window->findChild<QPushButton*>(QStringLiteral("BevelButton_NetScan"));
                if (!inOwnLoop() || !mac || !sweep)
                    return false;
                if (!mac->isChecked())
                    QTest::mouseClick(mac, Qt::LeftButton);
                // The box's scan has ended and the button shows: the program's loop runs again.
                if (!inOwnLoop() || !sweep->isVisible() || !sweep->isEnabled())
                    return false;
                m_sweepAsked = true;
                QTest::mouseClick(sweep, Qt::LeftButton);
            }
            return shown("Window_Wait_for_Ping");
        }
        return true;
    }

    // The close request a window manager sends, through the X server.
    static bool sendWindowManagerClose(QWidget* window)
    {
#ifdef QUELMAR_HAVE_XCB
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return false;
        const auto atom = [connection](const char* name) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window->windowHandle()->winId());
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection);
        return true;
#else
        Q_UNUSED(window);
        return false;
#endif
    }

    void poll()
    {
        QWidget* window = mainWindow();
        if (!window || !momentReached(window))
            return;
        m_poll.stop();
        if (m_input)
            m_input->setEnabled(false);
        std::printf("user: %s\n", qPrintable(m_action));
        std::fflush(stdout);
        if (m_action == QLatin1String("quit")) {
            if (auto* button = window->findChild<QPushButton*>(QStringLiteral("BevelButton_Quit")))
                QTest::mouseClick(button, Qt::LeftButton);
        } else if (m_action == QLatin1String("close")) {
            if (QWindow* handle = window->windowHandle())
                handle->close();
        } else if (m_action == QLatin1String("wmclose")) {
            if (!sendWindowManagerClose(window)) {
                std::printf("user: no X11 connection\n");
                std::fflush(stdout);
            }
        }
    }

    QString m_action;
    QString m_when;
    bool m_sweepAsked = false;
    bool m_waitForLine = false;
    bool m_lineSeen = false;
    bool m_seenOnScreen = false;
    QSocketNotifier* m_input = nullptr;
    QTimer m_poll;
};

} // namespace

class TestUserPlugin final : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "test_user.json")

public:
    QObject* create(const QString& key, const QString& order) override
    {
        return key == QLatin1String("quelmartestuser") ? new TestUser(order) : nullptr;
    }
};

#include "test_user.moc"
