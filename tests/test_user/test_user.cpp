// A stand-in for the user inside the real program. Qt loads it as a generic plugin when the
// program is started with
//   QT_PLUGIN_PATH=<this plugin's folder>  QT_QPA_GENERIC_PLUGINS=quelmartestuser:ACTION@WHEN
// ACTION  quit   presses the main window's Quit button with the mouse
//         close  closes the main window as its close box does (a close request from the
//                window system)
// WHEN    open   as soon as the main window is on screen (a user cannot press anything
//                sooner): the window's opening, and so its first scan, is under way then
//         stdin  once a line has arrived on standard input and the window's opening, with its
//                first scan, has ended: the program's own event loop runs again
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

#include <cstdio>
#include <unistd.h>

namespace {

class TestUser final : public QObject
{
public:
    explicit TestUser(const QString& order)
    {
        const QStringList parts = order.split(QLatin1Char('@'));
        m_action = parts.value(0);
        if (parts.value(1) == QLatin1String("stdin")) {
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

    void poll()
    {
        QWidget* window = mainWindow();
        if (!window || (m_waitForLine && (!m_lineSeen || !inOwnLoop())))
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
        }
    }

    QString m_action;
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
