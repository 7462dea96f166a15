// The please-wait window on its own: its design, its accessor, Cancel and Escape, placement
// over the main window at every activation, and the shared deactivation.
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "gui/offscreen_screen.h"
#include "gui/title_bar.h"
#include "main_window/window1.h"
#include "windows/live_window.h"
#include "windows/window_wait_for_ping.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>

// Qt Test runs init before and cleanup after every test slot, so each test starts from a freshly
// built and shown main window and finds no please-wait window left over from the previous one.
class TestWaitForPingWindow : public QObject
{
    Q_OBJECT

private:
    // The main window shared by the tests; the placement and deactivation tests read and change it
    // through its arrow operator.
    testsupport::MainWindowFixture m_main;

    // Sends the event synchronously, so the window's activation handling has run when this
    // returns; a test can then check the result with a plain QCOMPARE, with no waiting and no
    // window manager involved.
    static void activate(QWidget* window)
    {
        QEvent event(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window, &event);
    }

private Q_SLOTS:
    void init()
    {
        QUELMAR_REQUIRE_ISOLATION();
        // Built from its design, not opened: nothing is sent.
        m_main.build();
        QVERIFY(m_main.show());
    }

    // Runs after every test, also after a failed one, so the next init never finds the fixture
    // still open.
    void cleanup() { m_main.end(); }

    void design()
    {
        // Built on the stack and never shown: only the design is read, and the window is gone at
        // the end of the test.
        Window_Wait_for_Ping window;
        QCOMPARE(window.objectName(), QStringLiteral("Window_Wait_for_Ping"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Please wait"));
        QCOMPARE(window.size(), QSize(386, 121));
        // Not resizable.
        QCOMPARE(window.minimumSize(), QSize(386, 121));
        QCOMPARE(window.maximumSize(), QSize(386, 121));
        QCOMPARE(window.windowModality(), Qt::ApplicationModal);
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        // CustomizeWindowHint shows only the hints that are set, so the title bar carries the
        // title and no buttons, which the empty list below confirms.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QCOMPARE(titleBarButtons(window), QStringList());

        QLabel* status = window.Label_ScanStatus;
        QCOMPARE(status->objectName(), QStringLiteral("Label_ScanStatus"));
        QCOMPARE(status->geometry(), QRect(20, 52, 346, 20));
        QCOMPARE(status->text(), QStringLiteral("Untitled"));
        QVERIFY(status->alignment().testFlag(Qt::AlignHCenter));
        // Unlike the caption above it, which has a fixed 16 points, the status line keeps the
        // application's own font size.
        QCOMPARE(status->font().pointSize(), QApplication::font().pointSize());
        QCOMPARE(status->focusPolicy(), Qt::NoFocus);

        QLabel* label = window.Label1;
        QCOMPARE(label->objectName(), QStringLiteral("Label1"));
        QCOMPARE(label->geometry(), QRect(0, 7, 386, 40));
        QCOMPARE(label->text(), QStringLiteral(". . . scanning . . ."));
        QVERIFY(label->alignment().testFlag(Qt::AlignHCenter));
        QCOMPARE(label->font().pointSize(), 16);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);

        QPushButton* cancel = window.PushButton1;
        QCOMPARE(cancel->objectName(), QStringLiteral("PushButton1"));
        QCOMPARE(cancel->geometry(), QRect(286, 79, 80, 22));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(!cancel->isDefault());
        // Neither default nor autoDefault, so Cancel is never the button that Enter presses.
        QVERIFY(!cancel->autoDefault());
        QCOMPARE(cancel->focusPolicy(), Qt::StrongFocus);
    }

    void instanceCreatesShownAndReturnsTheLiveWindow()
    {
        // No live window yet: the Instance() call below must create one.
        QVERIFY(!LiveWindow<Window_Wait_for_Ping>::live());
        Window_Wait_for_Ping* window = Window_Wait_for_Ping::Instance();
        // Instance() shows the window when it creates it; the second call returns the same object
        // and leaves it hidden, so only creation shows it.
        QVERIFY(window->isVisible());
        window->setVisible(false);
        QCOMPARE(Window_Wait_for_Ping::Instance(), window);
        QVERIFY(!window->isVisible());
    }

    // Cancel and Escape report; the window itself stays shown (the sweep hides it).
    void cancelAndEscapeReport_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelAndEscapeReport()
    {
        QFETCH(bool, escape);
        Window_Wait_for_Ping* window = Window_Wait_for_Ping::Instance();
        // Waits until the window is on screen before any mouse or key event is sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The spy must exist before the press, or it misses the one emission.
        QSignalSpy cancelled(window, &Window_Wait_for_Ping::cancelRequested);
        if (escape) {
            // Escape is the window's shortcut: it reaches the window only once that is active.
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_Escape);
        }
        else
            QTest::mouseClick(window->PushButton1, Qt::LeftButton);
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(window->isVisible());
    }

    // No close box: the window manager's close is refused; the program's own close ends it.
    void closeOnlyByTheProgram()
    {
        // A QPointer turns null when the window is destroyed, so the test can see the window
        // actually end.
        QPointer<Window_Wait_for_Ping> window = Window_Wait_for_Ping::Instance();
        QCloseEvent fromWindowManager;
        // A spontaneous close event looks as if it came from the window system and is refused,
        // while close() from the program sends a non-spontaneous one that is accepted. sendEvent
        // would clear the flag, so the event goes through notify.
        QSpontaneKeyEvent::setSpontaneous(&fromWindowManager);
        QCoreApplication::instance()->notify(window, &fromWindowManager); // as delivered, spontaneous
        QVERIFY(!fromWindowManager.isAccepted());
        QCOMPARE(LiveWindow<Window_Wait_for_Ping>::live(), window.data());
        // close() returns true because the close is accepted; the window is destroyed only later,
        // so QTRY waits for the pointer to turn null.
        QVERIFY(window->close());
        QTRY_VERIFY(window.isNull());
    }

    // At every activation the window stands over the main window: centred on its width,
    // 85 pixels below its top, also after the user moved it away.
    void everyActivationPlacesItOverTheMainWindow_data()
    {
        QTest::addColumn<QPoint>("mainPosition");
        QTest::addColumn<int>("mainWidth");
        QTest::addColumn<QPoint>("placed");
        // Worked example: the main window's left edge 100, plus half its width 990/2 = 495, minus
        // half the window's width 386/2 = 193, gives x = 402; y = 50 + 85 = 135.
        QTest::newRow("design width") << QPoint(100, 50) << 990 << QPoint(100 + 495 - 193, 50 + 85);
        // 991/2 truncates to 495 in integer arithmetic, so the result is the same as for 990.
        QTest::newRow("odd width truncates") << QPoint(100, 50) << 991 << QPoint(100 + 495 - 193, 50 + 85);
        // -701 + 495.5 - 193 = -398.5 would lie left of the screen, so x is fitted to 0; y = 10 +
        // 85 = 95.
        QTest::newRow("-398.5 would leave the screen: fitted to its left edge") << QPoint(-701, 10) << 991 << QPoint(0, 95);
        // -301 + 495.5 - 193 = 1.5, truncated toward zero to 1.
        QTest::newRow("1.5 truncates toward zero") << QPoint(-301, 10) << 991 << QPoint(1, 95);
    }

    void everyActivationPlacesItOverTheMainWindow()
    {
        QFETCH(QPoint, mainPosition);
        QFETCH(int, mainWidth);
        QFETCH(QPoint, placed);
        // Only the width varies from row to row; the height stays as designed.
        m_main->resize(mainWidth, Window1::DesignSize.height());
        m_main->move(mainPosition);
        // A move may take effect only after events have been processed, so the position is polled.
        QTRY_COMPARE(m_main->pos(), mainPosition);

        Window_Wait_for_Ping* window = Window_Wait_for_Ping::Instance();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_COMPARE(window->pos(), placed);

        // Stands for the user dragging the window away before it is activated again.
        window->move(5, 5);
        QTRY_COMPARE(window->pos(), QPoint(5, 5));
        activate(window);
        // The synchronous activation has already run, so the window must be back in place at once.
        QCOMPARE(window->pos(), placed);
    }

    // The shared deactivation: the main window's feedback label emptied, its refresh stopped.
    void deactivationActsOnTheMainWindow()
    {
        Window_Wait_for_Ping* window = Window_Wait_for_Ping::Instance();
        // Gives the label text and starts the timer, so that the deactivation's effect on both can
        // be seen.
        m_main->Label1_for_Diag_feedback->setText(QStringLiteral("feedback"));
        m_main->Timer_Window1->start();
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(window, &event);
        QVERIFY(!m_main->Timer_Window1->isActive());
        QCOMPARE(m_main->Label1_for_Diag_feedback->text(), QString());
        // Its activation does not start the refresh.
        activate(window);
        QVERIFY(!m_main->Timer_Window1->isActive());
    }
};

QUELMAR_OFFSCREEN_TEST_MAIN(TestWaitForPingWindow, 1920, 1040)
#include "tst_wait_for_ping_window.moc"
