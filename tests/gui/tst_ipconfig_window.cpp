// The IP-configuration window: opened by the main window's "ip&config", refreshed, hidden and
// closed; what a failed run leaves; the copy menu; the design.
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "common/top_level_windows.h"
#include "gui/menu_driver.h"
#include "gui/offscreen_screen.h"
#include "gui/title_bar.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/shell_command_runner.h"
#include "windows/live_window.h"
#include "windows/window_ipconfig.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

// "ipconfig" as Windows prints it, with an adapter name that looks like markup.
const QString Output = QStringLiteral(
    "\r\n"
    "Windows IP Configuration\r\n"
    "\r\n"
    "\r\n"
    "Ethernet adapter <b>Lab</b> & <i>Line 2</i>:\r\n"
    "\r\n"
    "   Connection-specific DNS Suffix  . :\r\n"
    "   IPv4 Address. . . . . . . . . . . : 198.18.1.10\r\n"
    "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n");

// What a text area holds for `output`: the same text, a line break where CR LF was.
QString shown(QString output)
{
    // Taken by value, so replace() changes only the copy.
    return output.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The window as the command found it when it ran.
struct AtRun
{
    // False when no window was live when the command ran; the other fields then keep their
    // defaults.
    bool alive = false;
    bool visible = false;
    QPoint position;
    QString text;
};

} // namespace

class TestIpconfigWindow : public QObject
{
    Q_OBJECT

private:
    testsupport::MainWindowFixture m_main;
    // Returned by every run until answer() changes it, so a test sets it before the press it
    // concerns.
    platform::CommandResult m_next;
    // Each entry is the command line followed by " limit " and the run limit the window passed.
    QStringList m_commands;
    // One entry per run, taken inside the backend, so it shows the window as it was while the
    // command ran.
    QList<AtRun> m_atRun;
    // Every message text, in order; failedRun expects exactly one.
    QStringList m_messages;
    // Picks an entry from the next context menu shown; contextMenu arms it.
    testsupport::MenuDriver m_driver;

    // The defaults, exit status 0 and error code 0, describe a good run.
    void answer(const QString& output, int exitStatus = 0, int errorCode = 0)
    {
        m_next = {output, exitStatus, errorCode};
    }

    void pressIpconfig() { QTest::mouseClick(m_main->BevelButton_ipconfig, Qt::LeftButton); }

    // False if pos() does not reach the position within qWaitFor's default wait.
    static bool moveTo(QWidget* window, QPoint position)
    {
        window->move(position);
        return QTest::qWaitFor([&] { return window->pos() == position; });
    }

private Q_SLOTS:
    void init()
    {
        QUELMAR_REQUIRE_ISOLATION();
        m_commands.clear();
        m_atRun.clear();
        m_messages.clear();
        answer(Output);
        platform::ShellCommandRunner::setBackend([this](const QString& line, int limit) {
            m_commands << line + QStringLiteral(" limit ") + QString::number(limit);
            // May be null when no window exists yet; the default AtRun then records that.
            Window_ipconfig* window = LiveWindow<Window_ipconfig>::live();
            AtRun at;
            if (window) {
                at = {true, window->isVisible(), window->pos(), window->TextArea_ipconfig->toPlainText()};
            }
            m_atRun << at;
            // Not consumed, so later runs without a new answer() return the same result.
            return m_next;
        });
        // Collects the texts instead of showing them, so failed runs can be checked.
        platform::setMessageHook([this](const QString& text) { m_messages << text; });
        // Built from its design, not opened: nothing is sent.
        m_main.build();
        QVERIFY(m_main.show());
    }

    void cleanup() { m_main.end(); }

    void design()
    {
        Window_ipconfig window;
        QCOMPARE(window.objectName(), QStringLiteral("Window_ipconfig"));
        QCOMPARE(window.windowTitle(), QStringLiteral("ipconfig"));
        QCOMPARE(window.size(), QSize(696, 892));
        QCOMPARE(window.minimumSize(), QSize(64, 64));
        QCOMPARE(window.maximumSize(), QSize(32000, 32000));
        QCOMPARE(titleBarButtons(window), (QStringList{"close", "minimize", "maximize"}));
        QVERIFY(window.testAttribute(Qt::WA_DeleteOnClose));

        QTextEdit* area = window.TextArea_ipconfig;
        QCOMPARE(area->objectName(), QStringLiteral("TextArea_ipconfig"));
        // The area fills the full width and leaves 46 px below it for the buttons: 892 - 846.
        QCOMPARE(area->geometry(), QRect(0, 0, 696, 846));
        QCOMPARE(area->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(area->font().pixelSize(), 14);
        QVERIFY(area->font().bold());
        QVERIFY(!area->font().italic());
        QVERIFY(!area->font().underline());
        QVERIFY(QFontInfo(area->font()).fixedPitch()); // whatever face stands in for Courier New
        QCOMPARE(area->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::white));
        QCOMPARE(area->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::black));
        QCOMPARE(area->palette().color(QPalette::Inactive, QPalette::Base), QColor(Qt::black));
        QVERIFY(!area->isReadOnly());
        // Rich text is accepted in general; outputIsShownAsTypedNeverAsMarkup shows that the
        // command output is still set as plain text.
        QVERIFY(area->acceptRichText());
        // tabMovesTheFocus depends on this: Tab moves on instead of inserting a tab.
        QVERIFY(area->tabChangesFocus());
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(area->frameShape(), QFrame::StyledPanel);
        QVERIFY(area->toPlainText().isEmpty());

        const QList<QPair<QPushButton*, QPair<QString, QRect>>> buttons{
            {window.PushButton_Refresh, {QStringLiteral("&Refresh"), QRect(20, 858, 80, 22)}},
            {window.PushButton_Close, {QStringLiteral("&Close"), QRect(596, 858, 80, 22)}},
        };
        for (const auto& [button, expected] : buttons) {
            QCOMPARE(button->text(), expected.first);
            QCOMPARE(button->geometry(), expected.second);
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
            QVERIFY(button->toolTip().isEmpty());
        }
        QCOMPARE(window.PushButton_Refresh->objectName(), QStringLiteral("PushButton_Refresh"));
        QCOMPARE(window.PushButton_Close->objectName(), QStringLiteral("PushButton_Close"));
    }

    // The area keeps the full width and ends 46 px above the bottom, the buttons sit 34 px above
    // it, and Close sits 100 px from the right. At 1000 x 1000 that gives a height of 954, y = 966
    // and Close at x = 900; at 400 x 300 it gives 254, 266 and 300.
    void anchorsOnResize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("refresh");
        QTest::addColumn<QRect>("close");

        QTest::newRow("design") << QSize(696, 892) << QRect(0, 0, 696, 846) << QRect(20, 858, 80, 22)
                                << QRect(596, 858, 80, 22);
        QTest::newRow("larger") << QSize(1000, 1000) << QRect(0, 0, 1000, 954) << QRect(20, 966, 80, 22)
                                << QRect(900, 966, 80, 22);
        QTest::newRow("smaller") << QSize(400, 300) << QRect(0, 0, 400, 254) << QRect(20, 266, 80, 22)
                                 << QRect(300, 266, 80, 22);
    }

    void anchorsOnResize()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        QFETCH(QRect, refresh);
        QFETCH(QRect, close);
        Window_ipconfig window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(size);
        QTRY_COMPARE(window.TextArea_ipconfig->geometry(), area);
        QCOMPARE(window.PushButton_Refresh->geometry(), refresh);
        QCOMPARE(window.PushButton_Close->geometry(), close);
    }

    void firstPressOpensAtTheTopLeftAndShowsTheWholeOutput()
    {
        QVERIFY(testsupport::topLevelWindows<Window_ipconfig>().isEmpty());
        pressIpconfig();

        QCOMPARE(testsupport::topLevelWindows<Window_ipconfig>().size(), 1);
        Window_ipconfig* window = testsupport::topLevelWindows<Window_ipconfig>().constFirst();
        QCOMPARE(m_commands, QStringList{QStringLiteral("ipconfig limit 0")}); // no run limit
        // Visible and empty while the command ran.
        QVERIFY(m_atRun.constFirst().alive);
        QVERIFY(m_atRun.constFirst().visible);
        QVERIFY(m_atRun.constFirst().text.isEmpty());

        QVERIFY(window->isVisible());
        // QTRY because the window system may apply the move after the press returns.
        QTRY_COMPARE(window->pos(), QPoint(0, 40));
        QCOMPARE(window->TextArea_ipconfig->toPlainText(), shown(Output));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(Window_ipconfig::Instance(), window);
    }

    void outputIsShownAsTypedNeverAsMarkup()
    {
        pressIpconfig();
        QTextEdit* area = Window_ipconfig::Instance()->TextArea_ipconfig;
        // Output's adapter line looks like HTML; the area must show the tags and the ampersand as
        // written.
        QVERIFY(area->toPlainText().contains(QStringLiteral("Ethernet adapter <b>Lab</b> & <i>Line 2</i>:")));
        // Nothing of it was taken as formatting: one plain run of text per line.
        for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QTextCharFormat format = fragment.fragment().charFormat();
                // A run of bold, italic or link would carry one of these properties; a plain run
                // has none.
                QVERIFY(!format.hasProperty(QTextFormat::FontWeight));
                QVERIFY(!format.hasProperty(QTextFormat::FontItalic));
                QVERIFY(!format.isAnchor());
            }
        }
    }

    void closeThenPressKeepsPositionAndOldTextUntilTheNewRun()
    {
        pressIpconfig();
        Window_ipconfig* window = Window_ipconfig::Instance();
        QVERIFY(moveTo(window, QPoint(300, 100)));
        // Text the user added must survive hiding and stay until the next run.
        window->TextArea_ipconfig->append(QStringLiteral("typed by the user"));
        const QString before = window->TextArea_ipconfig->toPlainText();

        QTest::mouseClick(window->PushButton_Close, Qt::LeftButton);
        // The Close button hides the window without deleting it.
        QVERIFY(!window->isVisible());
        QCOMPARE(Window_ipconfig::Instance(), window); // hidden, alive

        const QString second = QStringLiteral("second run\r\n");
        answer(second);
        pressIpconfig();
        QCOMPARE(testsupport::topLevelWindows<Window_ipconfig>().size(), 1);
        QCOMPARE(Window_ipconfig::Instance(), window);
        // While the command ran, the window was already shown at its old place with its old text,
        // including the user's line; the new output replaced it only after the run.
        const AtRun at = m_atRun.constLast();
        QVERIFY(at.visible);
        QCOMPARE(at.position, QPoint(300, 100));
        QCOMPARE(at.text, before);
        QCOMPARE(window->TextArea_ipconfig->toPlainText(), shown(second));
        QCOMPARE(window->pos(), QPoint(300, 100));
    }

    void pressWhileShownRunsAgainWithoutMoving()
    {
        pressIpconfig();
        Window_ipconfig* window = Window_ipconfig::Instance();
        QVERIFY(moveTo(window, QPoint(120, 90)));
        answer(QStringLiteral("again\r\n"));
        pressIpconfig();
        // The second press ran ipconfig again while the window was on screen.
        QCOMPARE(m_commands.size(), 2);
        QCOMPARE(window->TextArea_ipconfig->toPlainText(), QStringLiteral("again\n"));
        QCOMPARE(window->pos(), QPoint(120, 90));
        QVERIFY(window->isVisible());
    }

    void closeBoxThenPressMakesANewWindowAtTheTopLeft()
    {
        pressIpconfig();
        QPointer<Window_ipconfig> first = Window_ipconfig::Instance();
        QVERIFY(moveTo(first, QPoint(300, 200)));
        // The close box deletes the window, so the next press must start a new one.
        QVERIFY(first->close());

        pressIpconfig();
        Window_ipconfig* second = Window_ipconfig::Instance();
        QVERIFY(second != first.data());
        // The new window was empty while its first command ran.
        QVERIFY(m_atRun.constLast().text.isEmpty());
        // The new window opens at the first window's starting place, not at (300, 200).
        QTRY_COMPARE(second->pos(), QPoint(0, 40));
        QCOMPARE(second->TextArea_ipconfig->toPlainText(), shown(Output));
        QTRY_VERIFY(first.isNull());
        QCOMPARE(testsupport::topLevelWindows<Window_ipconfig>().size(), 1);
    }

    void failedRun_data()
    {
        // Rows either press Refresh on an open window or press the main window's button; "text"
        // holds what the area shows after the failed run.
        QTest::addColumn<bool>("refresh"); // else the main window's "ip&config"
        QTest::addColumn<bool>("newWindow"); // the window is created by this press
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");

        const QString old = shown(Output);
        const int timedOut = platform::ShellCommandRunner::ErrorTimedOut;
        const int notStarted = platform::ShellCommandRunner::ErrorNotStarted;
        // A command that ran to its end and failed has error code 0: its exit status is shown.
        QTest::newRow("ip&config, command failed") << false << false << 1 << 0 << "Error code: 1" << old;
        QTest::newRow("ip&config, large exit status") << false << false << 9009 << 0 << "Error code: 9009" << old;
        // When the command was stopped, the error code is reported instead of the exit status of
        // -1.
        QTest::newRow("ip&config, stopped") << false << false << -1 << timedOut
                                            << QStringLiteral("Error code: %1").arg(timedOut) << old;
        QTest::newRow("ip&config, not started") << false << false << -1 << notStarted
                                                << QStringLiteral("Error code: %1").arg(notStarted) << old;
        // A failed first run leaves a new window empty, since it had no earlier output.
        QTest::newRow("ip&config, new window") << false << true << 1 << 0 << "Error code: 1" << QString();
        // Refresh empties the area before it runs, so after a failed run nothing of the earlier
        // output is left.
        QTest::newRow("Refresh, command failed") << true << false << 1 << 0 << "Error code: 1" << QString();
        QTest::newRow("Refresh, stopped") << true << false << -1 << timedOut
                                          << QStringLiteral("Error code: %1").arg(timedOut) << QString();
        QTest::newRow("Refresh, negative exit status") << true << false << -5 << 0 << "Error code: -5" << QString();
    }

    void failedRun()
    {
        QFETCH(bool, refresh);
        QFETCH(bool, newWindow);
        QFETCH(int, exitStatus);
        QFETCH(int, errorCode);
        QFETCH(QString, message);
        QFETCH(QString, text);

        // Rows other than "new window" first need a window holding good output.
        if (!newWindow) {
            pressIpconfig(); // a good run first
            QCOMPARE(Window_ipconfig::Instance()->TextArea_ipconfig->toPlainText(), shown(Output));
        }
        // The partial output is never expected in the area; a failed run shows only the old text
        // or nothing.
        answer(QStringLiteral("partial output\r\n"), exitStatus, errorCode);
        if (refresh)
            QTest::mouseClick(Window_ipconfig::Instance()->PushButton_Refresh, Qt::LeftButton);
        else
            pressIpconfig();

        // Exactly one message per failed run, carrying the exit status or the error code.
        QCOMPARE(m_messages, QStringList{message});
        // No failing row may report "Error code: 0", whether the status or the code was the
        // nonzero one.
        QVERIFY(!m_messages.constFirst().endsWith(QStringLiteral(": 0")));
        Window_ipconfig* window = Window_ipconfig::Instance();
        QCOMPARE(window->TextArea_ipconfig->toPlainText(), text);
        QVERIFY(window->isVisible());
    }

    void refreshEmptiesFirstThenShowsTheNewOutput()
    {
        pressIpconfig();
        Window_ipconfig* window = Window_ipconfig::Instance();
        const QString fresh = QStringLiteral("fresh\r\n\r\nlines\r\n");
        answer(fresh);
        QTest::mouseClick(window->PushButton_Refresh, Qt::LeftButton);
        // Refresh emptied the area before running the command.
        QVERIFY(m_atRun.constLast().text.isEmpty());
        QCOMPARE(window->TextArea_ipconfig->toPlainText(), shown(fresh));
        QVERIFY(m_messages.isEmpty());

        // An empty output of a good run is shown as it is: empty.
        answer(QString());
        QTest::mouseClick(window->PushButton_Refresh, Qt::LeftButton);
        QVERIFY(window->TextArea_ipconfig->toPlainText().isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    void contextMenu_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length"); // 0: nothing selected
        QTest::addColumn<QString>("clipboard");

        // "across lines" takes "Configuration" (13 characters) plus the three line breaks after
        // it, 16 in all, and the clipboard gets those breaks as LF.
        QTest::newRow("an address") << int(shown(Output).indexOf(QStringLiteral("198.18.1.10"))) << 11
                                    << "198.18.1.10";
        QTest::newRow("across lines") << int(shown(Output).indexOf(QStringLiteral("Configuration"))) << 16
                                      << "Configuration\n\n\n";
        // With no selection, Copy leaves the clipboard as the test set it.
        QTest::newRow("nothing selected") << 0 << 0 << "clipboard before";
    }

    void contextMenu()
    {
        QFETCH(int, from);
        QFETCH(int, length);
        QFETCH(QString, clipboard);

        pressIpconfig();
        Window_ipconfig* window = Window_ipconfig::Instance();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Preset text, so the test can tell whether Copy wrote anything.
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before"));

        QTextEdit* area = window->TextArea_ipconfig;
        QTextCursor cursor(area->document());
        cursor.setPosition(from);
        cursor.setPosition(from + length, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);

        // Armed before the event is sent, so the driver can act on the menu as soon as it appears.
        m_driver.chooseWhenShown(QStringLiteral("Copy"));
        const QPoint at(40, 40);
        // Sent to the viewport, the widget that receives the area's mouse events, with the
        // matching global position.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(area->viewport(), &event);
        QTRY_VERIFY(m_driver.shown);
        // The menu offers Copy and nothing else.
        QCOMPARE(m_driver.captions, QStringList{QStringLiteral("Copy")});
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), clipboard);
        // Opening the menu and copying leave the selection as it was.
        QCOMPARE(area->textCursor().selectedText().size(), length); // the selection stays
    }

    void menuHandlers()
    {
        Window_ipconfig window;
        QMenu root;
        // Called directly with a bare menu: it adds a single Copy entry and returns false.
        QVERIFY(!window.TextArea_ipconfig_ConstructContextualMenu(window.TextArea_ipconfig, &root, 3, 4));
        QCOMPARE(root.actions().size(), 1);
        QCOMPARE(root.actions().constFirst()->text(), QStringLiteral("Copy"));

        window.TextArea_ipconfig->setPlainText(QStringLiteral("abc"));
        window.TextArea_ipconfig->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QAction other(QStringLiteral("Paste"));
        // An entry with another caption returns true but leaves the clipboard unchanged.
        QVERIFY(window.TextArea_ipconfig_ContextualMenuAction(window.TextArea_ipconfig, &other));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QAction copy(QStringLiteral("copy")); // recognised by its caption, whatever the case
        QVERIFY(window.TextArea_ipconfig_ContextualMenuAction(window.TextArea_ipconfig, &copy));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    }

    void selectionIsHiddenWithoutFocus()
    {
        pressIpconfig();
        Window_ipconfig* window = Window_ipconfig::Instance();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTextEdit* area = window->TextArea_ipconfig;
        area->selectAll();
        const QColor highlight = area->palette().color(QPalette::Active, QPalette::Highlight);
        // Samples every second pixel of the viewport's picture, looking for the active highlight
        // colour.
        const auto showsHighlight = [&] {
            const QImage picture = area->viewport()->grab().toImage();
            for (int y = 0; y < picture.height(); y += 2)
                for (int x = 0; x < picture.width(); x += 2)
                    if (picture.pixelColor(x, y) == highlight)
                        return true;
            return false;
        };

        area->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(area->hasFocus());
        QVERIFY(showsHighlight());

        window->PushButton_Refresh->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!area->hasFocus());
        // Without the focus, no highlight is painted, yet the selection itself remains.
        QVERIFY(!showsHighlight());
        QVERIFY(area->textCursor().hasSelection());
    }

    void tabMovesTheFocus()
    {
        pressIpconfig();
        Window_ipconfig* window = Window_ipconfig::Instance();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->TextArea_ipconfig->setFocus(Qt::OtherFocusReason);
        const QString before = window->TextArea_ipconfig->toPlainText();
        // The tab order: the text, Refresh, Close.
        QTest::keyClick(window->TextArea_ipconfig, Qt::Key_Tab);
        QTRY_VERIFY(window->PushButton_Refresh->hasFocus());
        // Tab moved the focus without inserting anything, because tabChangesFocus is set.
        QCOMPARE(window->TextArea_ipconfig->toPlainText(), before);
        QTest::keyClick(window->PushButton_Refresh, Qt::Key_Tab);
        QTRY_VERIFY(window->PushButton_Close->hasFocus());
    }

    void theWindowNeverTouchesTheRefreshTimer()
    {
        pressIpconfig();
        Window_ipconfig* window = Window_ipconfig::Instance();
        // Started by hand, so the test can see whether activating this window stops it or clears
        // the label, as the history window does.
        m_main->Timer_Window1->start();
        m_main->Label1_for_Diag_feedback->setText(QStringLiteral("feedback"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        QVERIFY(m_main->Timer_Window1->isActive());
        QCOMPARE(m_main->Label1_for_Diag_feedback->text(), QStringLiteral("feedback"));
        m_main->Timer_Window1->stop();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Activating this window does not start the timer either.
        QVERIFY(!m_main->Timer_Window1->isActive());
    }
};

// An offscreen screen of 1920 x 1040, on which a new window opens at (0, 40).
QUELMAR_OFFSCREEN_TEST_MAIN(TestIpconfigWindow, 1920, 1040)
#include "tst_ipconfig_window.moc"
