// The release-history window: design, the text it starts with, its place in the main window's
// once-a-second refresh, hiding and closing.
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "common/top_level_windows.h"
#include "gui/offscreen_screen.h"
#include "gui/title_bar.h"
#include "main_window/window1.h"
#include "windows/window_history.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {
// The release history with each CR LF made into LF, the form in which toPlainText returns it.
QString designText()
{
    return Window_History::releaseHistory().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT

private:
    testsupport::MainWindowFixture m_main;

    // False when the window does not become active within qWaitForWindowActive's default wait.
    static bool activate(QWidget* window)
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

private Q_SLOTS:
    void init()
    {
        QUELMAR_REQUIRE_ISOLATION();
        // Built from its design, not opened: nothing is sent.
        m_main.build();
        // The tests below need the main window on screen, since they activate it and switch
        // between it and the history window.
        QVERIFY(m_main.show());
    }

    void cleanup() { m_main.end(); }

    void design()
    {
        // Constructed directly instead of through Instance(), so the design is checked apart from
        // the main window.
        Window_History window;
        QCOMPARE(window.objectName(), QStringLiteral("Window_History"));
        QCOMPARE(window.windowTitle(), QStringLiteral("History"));
        QCOMPARE(window.size(), QSize(630, 303));
        QCOMPARE(window.minimumSize(), QSize(464, 185));
        QCOMPARE(window.maximumSize(), QSize(800, 600));
        QCOMPARE(titleBarButtons(window), QStringList{QStringLiteral("close")});
        // Because of this attribute, the close box deletes the window, which
        // closeBoxEndsTheWindowAndANewOneStartsWithTheWholeText depends on.
        QVERIFY(window.testAttribute(Qt::WA_DeleteOnClose));

        QPushButton* button = window.PushButton_close;
        QCOMPARE(button->objectName(), QStringLiteral("PushButton_close"));
        QCOMPARE(button->text(), QStringLiteral("&Close"));
        QCOMPARE(button->toolTip(), QStringLiteral("Close this window"));
        QCOMPARE(button->geometry(), QRect(530, 263, 80, 22));
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());

        QTextEdit* area = window.TextArea1;
        QCOMPARE(area->objectName(), QStringLiteral("TextArea1"));
        QCOMPARE(area->geometry(), QRect(20, 20, 590, 231));
        QCOMPARE(area->toolTip(), QStringLiteral("Releases history"));
        QVERIFY(area->isReadOnly());
        QVERIFY(area->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(area->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        QCOMPARE(area->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(area->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
        QCOMPARE(area->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(area->lineWrapMode(), QTextEdit::WidgetWidth);
        QCOMPARE(area->frameShape(), QFrame::StyledPanel);
        QCOMPARE(area->font(), window.font()); // the system font
        QVERIFY(area->toPlainText().startsWith(QStringLiteral("02.04.2023 - 1.4.2\n\t- ")));
        // The whole text must match the release history, not only its opening.
        QCOMPARE(area->toPlainText(), designText());
    }

    // The area keeps 20 px margins at the left, top and right and 52 px below it; the button sits
    // 100 px from the right and 40 px from the bottom. At 630 x 303 that gives 590 x 231 and (530,
    // 263); at 464 x 185 it gives 424 x 113 and (364, 145).
    void anchorsOnResize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("button");

        QTest::newRow("design") << QSize(630, 303) << QRect(20, 20, 590, 231) << QRect(530, 263, 80, 22);
        QTest::newRow("minimum") << QSize(464, 185) << QRect(20, 20, 424, 113) << QRect(364, 145, 80, 22);
        QTest::newRow("maximum") << QSize(800, 600) << QRect(20, 20, 760, 528) << QRect(700, 560, 80, 22);
        // A size below the minimum is clamped to 464 x 185, so it expects the minimum's geometry.
        QTest::newRow("below the minimum") << QSize(300, 100) << QRect(20, 20, 424, 113) << QRect(364, 145, 80, 22);
    }

    void anchorsOnResize()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        QFETCH(QRect, button);
        Window_History window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The resize comes after the window is exposed, and QTRY waits for the layout to catch up.
        window.resize(size);
        QTRY_COMPARE(window.TextArea1->geometry(), area);
        QCOMPARE(window.PushButton_close->geometry(), button);
    }

    void activationStartsAndDeactivationStopsTheRefresh()
    {
        QTimer* timer = m_main->Timer_Window1;
        // The main window was only built, not opened, so the timer starts off.
        QVERIFY(!timer->isActive());
        // Set so the test can see which activation change clears the label.
        m_main->Label1_for_Diag_feedback->setText(QStringLiteral("feedback"));

        Window_History* window = Window_History::Instance();
        QVERIFY(activate(window));
        // Activating the history window starts the main window's refresh but leaves the label
        // alone.
        QTRY_VERIFY(timer->isActive());
        QCOMPARE(m_main->Label1_for_Diag_feedback->text(), QStringLiteral("feedback"));

        QVERIFY(activate(m_main.get()));
        // Activating the main window again stops the timer and empties the label.
        QTRY_VERIFY(!timer->isActive());
        QCOMPARE(m_main->Label1_for_Diag_feedback->text(), QString());

        // Again, and a deactivation while the timer is already off leaves it off.
        QVERIFY(activate(window));
        QTRY_VERIFY(timer->isActive());
        // Stopped by hand, so the next deactivation finds the timer already off.
        timer->stop();
        QVERIFY(activate(m_main.get()));
        QVERIFY(!timer->isActive());
    }

    void activationNeverMovesTheWindow()
    {
        m_main->move(100, 50);
        Window_History* window = Window_History::Instance();
        // A place far from any centred or default position, so a move by the window itself would
        // show.
        window->move(40, 700);
        QTRY_COMPARE(window->pos(), QPoint(40, 700));
        QVERIFY(activate(window));
        QVERIFY(activate(m_main.get()));
        QVERIFY(activate(window));
        QCOMPARE(window->pos(), QPoint(40, 700));
    }

    void closeButtonHidesTheSameWindow()
    {
        Window_History* window = Window_History::Instance();
        // Instance() both creates the window and shows it.
        QVERIFY(window->isVisible());
        window->move(60, 70);
        window->resize(500, 250);
        // A selection is made before closing; the test then checks that the same window comes back
        // with its place and size.
        window->TextArea1->selectAll();
        QTest::mouseClick(window->PushButton_close, Qt::LeftButton);
        QVERIFY(!window->isVisible());
        // The Close button only hides the window, so Instance() still returns the same object.
        QCOMPARE(Window_History::Instance(), window);
        window->show();
        QCOMPARE(window->pos(), QPoint(60, 70));
        QCOMPARE(window->size(), QSize(500, 250));
        QCOMPARE(testsupport::topLevelWindows<Window_History>().size(), 1);
    }

    void closeBoxEndsTheWindowAndANewOneStartsWithTheWholeText()
    {
        QPointer<Window_History> first = Window_History::Instance();
        // Clearing the text lets the test tell whether the next window reuses this one's content.
        first->TextArea1->clear(); // as if something had changed it
        QVERIFY(first->close());
        Window_History* second = Window_History::Instance();
        QVERIFY(second != first.data());
        QVERIFY(second->isVisible());
        QCOMPARE(second->TextArea1->toPlainText(), designText());
        // Deletion on close is deferred to the event loop, hence the wait for the pointer to turn
        // null.
        QTRY_VERIFY(first.isNull());
        QCOMPARE(testsupport::topLevelWindows<Window_History>().size(), 1);
    }

    void theUserCannotChangeTheText()
    {
        Window_History* window = Window_History::Instance();
        QVERIFY(activate(window));
        window->TextArea1->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(window->TextArea1, QStringLiteral("xyz"));
        // The area is read-only, so typing, Delete and Backspace leave the design text as it was.
        QTest::keyClick(window->TextArea1, Qt::Key_Delete);
        QTest::keyClick(window->TextArea1, Qt::Key_Backspace);
        QCOMPARE(window->TextArea1->toPlainText(), designText());
    }
};

// An offscreen screen of 1920 x 1040, large enough for the position at (40, 700) used above.
QUELMAR_OFFSCREEN_TEST_MAIN(TestHistoryWindow, 1920, 1040)
#include "tst_history_window.moc"
