/*
 * Tests the main window's opening through Window1::Instance() and what follows it: the interface
 * combo box filled with range lines, the own-address list in a hidden Window_DiagData, the
 * once-a-second refresh timer, the combo box's focus handling and the way quitting ends the
 * application loop. Before each test, init swaps the shell command backend, the interface source
 * and the message hook for closures over this test's fields. Each test can therefore choose the
 * ipconfig text, the error code and the interface list, even midway, and every command line run is
 * recorded in m_commands. cleanup ends the main window through the fixture, so each test starts
 * from a fresh opening on the 1365 x 727 offscreen screen.
 */
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "common/top_level_windows.h"
#include "gui/offscreen_screen.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"
#include "windows/window_diagdata.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using testsupport::topLevelWindows;

namespace {

platform::InterfaceAddress ipv4(const char* address)
{
    return {QNetworkInterface(), QHostAddress(QLatin1String(address)), QHostAddress(QStringLiteral("255.255.255.0"))};
}

// "ipconfig" as an English Windows prints it for the test interfaces.
const QString Ipconfig = QStringLiteral(
    "\r\n"
    "Windows IP Configuration\r\n"
    "\r\n"
    "\r\n"
    "Ethernet adapter Ethernet 2:\r\n"
    "\r\n"
    "   Connection-specific DNS Suffix  . :\r\n"
    "   IPv4 Address. . . . . . . . . . . : 198.18.1.10\r\n"
    "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n"
    "   Default Gateway . . . . . . . . . :\r\n"
    "\r\n"
    "Ethernet adapter Ethernet:\r\n"
    "\r\n"
    "   Connection-specific DNS Suffix  . :\r\n"
    "   IPv4 Address. . . . . . . . . . . : 198.18.1.1\r\n"
    "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n"
    "\r\n"
    "Wireless LAN adapter Wi-Fi:\r\n"
    "\r\n"
    "   IPv4 Address. . . . . . . . . . . : 198.18.3.7\r\n"
    "   Subnet Mask . . . . . . . . . . . : 255.255.255.0\r\n");

// Turns each top-level row into "column 0|column 1", the form of m_ownRows; child rows are not
// read.
QStringList rows(const QTreeWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        result.append(list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1));
    return result;
}

// All entries in list order, whatever the current index.
QStringList items(const QComboBox* box)
{
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result.append(box->itemText(i));
    return result;
}

// Notes whether any part of a main window has been painted.
class MainWindowPaints final : public QObject
{
public:
    // Set on the first matching paint and never reset, so one filter object serves exactly one
    // opening.
    bool seen = false;

protected:
    // window() maps any child widget to its top-level, so a paint of a button inside Window1
    // counts too; returning false lets every event reach its widget unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && qobject_cast<Window1*>(static_cast<QWidget*>(watched)->window()))
            seen = true;
        return false;
    }
};

} // namespace

class TestEventOpen : public QObject
{
    Q_OBJECT

private:
    // Ends the main window each test opens through Window1::Instance().
    testsupport::MainWindowFixture m_fixture;
    // Read afresh by the interface source at every call, so a test that edits this list changes
    // what the next scan or tick sees.
    QList<platform::InterfaceAddress> m_interfaces;
    // Returned as the ipconfig output of every run; init resets it to Ipconfig.
    QString m_output;
    // Third field of the CommandResult; a nonzero value such as ErrorNotStarted makes the run
    // count as failed, and tests set it just before the call they want to fail.
    int m_errorCode = 0;
    // Every command line the backend received, in order, including those other than ipconfig.
    QStringList m_commands;

    const QStringList m_rangeLines{QStringLiteral("198.18.1.2...254 Ethernet adapter Ethernet:"),
                                   QStringLiteral("198.18.1.2...254 Ethernet adapter Ethernet 2:"),
                                   QStringLiteral("198.18.3.2...254 Wireless LAN adapter Wi-Fi:")};
    // Address and adapter header as rows() joins them, in the order of the interface source.
    const QStringList m_ownRows{QStringLiteral("198.18.1.1|Ethernet adapter Ethernet:"),
                                QStringLiteral("198.18.1.10|Ethernet adapter Ethernet 2:"),
                                QStringLiteral("198.18.3.7|Wireless LAN adapter Wi-Fi:")};

    // Counts only exact "ipconfig" lines; the tests use it to prove that a tick ran no scan.
    int ipconfigRuns() const { return int(m_commands.count(QStringLiteral("ipconfig"))); }

    // The opened main window with the combo box shown, focused, no row selected and `typed`
    // typed into it; null when the window could not be activated.
    static QComboBox* typedIntoComboBox(const QString& typed)
    {
        Window1* w = Window1::Instance();
        QComboBox* box = w->ComboBox_IP_Interfaces;
        // The opening leaves the combo box hidden, and a hidden widget cannot take the focus.
        box->setVisible(true);
        w->activateWindow();
        // Returns null rather than failing here, so the caller's QVERIFY reports the failure
        // inside the test.
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
        // Index -1 is the no-selection state in which a focus loss selects row 0, so any false
        // focus loss while typing shows up as index 0.
        box->setCurrentIndex(-1);
        box->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([box] { return box->hasFocus(); }))
            return nullptr;
        QTest::keyClicks(box, typed);
        return box;
    }

private Q_SLOTS:
    void init()
    {
        QUELMAR_REQUIRE_ISOLATION();
        m_interfaces = {ipv4("198.18.1.1"), ipv4("198.18.1.10"), ipv4("198.18.3.7")};
        m_output = Ipconfig;
        m_errorCode = 0;
        m_commands.clear();
        // The second argument is ignored. Lines other than ipconfig get a default CommandResult,
        // and ipconfig gets exit status 0 plus the current m_errorCode.
        platform::ShellCommandRunner::setBackend([this](const QString& line, int) {
            m_commands.append(line);
            if (line != QLatin1String("ipconfig"))
                return platform::CommandResult{};
            return platform::CommandResult{m_output, 0, m_errorCode};
        });
        // Captures this, so m_interfaces is read at the moment of each call, not at init.
        platform::setInterfaceSource([this] { return m_interfaces; });
        // Message texts are dropped; no test in this file checks them.
        platform::setMessageHook([](const QString&) {});
    }

    // Ends the window Window1::Instance() opened, so the next test's Instance() runs a whole new
    // opening.
    void cleanup() { m_fixture.end(); }

    void startUp()
    {
        Window1* w = Window1::Instance();
        // Created right after the opening returns, so it counts only ticks that come later.
        QSignalSpy ticks(w->Timer_Window1, &QTimer::timeout);
        // A second Instance() call returns the open window instead of starting another opening.
        QCOMPARE(Window1::Instance(), w);
        QVERIFY(w->isVisible());

        // Centred on the 1365 x 727 main screen, halves truncated.
        QCOMPARE(w->pos(), QPoint(187, 204));

        QVERIFY(w->BevelButton_NetScan->isHidden());
        QVERIFY(w->ComboBox_IP_Interfaces->isHidden());
        QVERIFY(w->CheckBox_ShowMACvendor->isHidden());

        // The combo box is filled while still hidden, and the opening selects row 0 and clears
        // Select_First_Interface.
        QCOMPARE(items(w->ComboBox_IP_Interfaces), m_rangeLines);
        QCOMPARE(w->ComboBox_IP_Interfaces->currentIndex(), 0);
        QCOMPARE(w->ComboBox_IP_Interfaces->currentText(), m_rangeLines.at(0));
        QVERIFY(!w->Select_First_Interface);
        // One ipconfig run at the opening fills both the combo box and the own-address list.
        QCOMPARE(ipconfigRuns(), 1);

        // The opening creates exactly one Window_DiagData and leaves it hidden, with its list
        // already filled.
        const QList<Window_DiagData*> own = topLevelWindows<Window_DiagData>();
        QCOMPARE(own.size(), 1);
        QVERIFY(!own.first()->isVisible());
        QCOMPARE(rows(own.first()->Listbox_Own_IP_Interfaces), m_ownRows);

        QVERIFY(w->Timer_Window1->isActive());
        QVERIFY(!w->Timer_ChkThreads->isActive());

        // The events that the opening leaves behind, and a tick after them, change none of
        // this: ticks while the own-address window is hidden run nothing.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 1, 10000);
        // Checked after the first tick from the spy, which comes after the events the opening left
        // queued.
        QVERIFY(!own.first()->isVisible());
        QVERIFY(w->Timer_Window1->isActive());
        QVERIFY(!w->Timer_ChkThreads->isActive());
        // Still one run, so the tick did not scan while the own-address window was hidden.
        QCOMPARE(ipconfigRuns(), 1);
    }

    // The window is on screen before the opening's scan reads the interfaces to send on.
    void paintedBeforeTheFirstScan()
    {
        // Installed on qApp, the filter sees the paint events of every widget, including those
        // posted during the opening.
        MainWindowPaints paints;
        qApp->installEventFilter(&paints);
        QList<bool> paintedAtRead; // one entry per reading of the own interfaces
        // [&] captures both the local list and this; the replacement must be set before Instance()
        // so the opening's reads go through it.
        platform::setInterfaceSource([&] {
            paintedAtRead.append(paints.seen);
            return m_interfaces;
        });
        // Instance() runs the whole opening before returning, so the filter can be removed right
        // after it.
        Window1* w = Window1::Instance();
        qApp->removeEventFilter(&paints);
        // The first read comes before any paint of the main window and the second after one, hence
        // {false, true}.
        QVERIFY(w->windowHandle()->isExposed());
        // The own-address list is filled before the show is waited for; the scan after it.
        QCOMPARE(paintedAtRead, (QList<bool>{false, true}));
    }

    void failedCommandAtStartUpKeepsTheFirstSelectionPending()
    {
        // Makes the opening's single ipconfig run fail.
        m_errorCode = platform::ShellCommandRunner::ErrorNotStarted;
        Window1* w = Window1::Instance();
        // With the run failed, nothing is filled, and Select_First_Interface stays set as a
        // pending request.
        QCOMPARE(w->ComboBox_IP_Interfaces->count(), 0);
        QVERIFY(w->Select_First_Interface);
        QCOMPARE(topLevelWindows<Window_DiagData>().first()->Listbox_Own_IP_Interfaces->topLevelItemCount(), 0);
        QVERIFY(w->Timer_Window1->isActive());

        m_errorCode = 0;
        // Clearing the error first lets this click's run succeed; the pending flag then selects
        // row 0 and is cleared.
        QTest::mouseClick(w->BevelButton_ShowOwnIPs, Qt::LeftButton);
        QCOMPARE(items(w->ComboBox_IP_Interfaces), m_rangeLines);
        QCOMPARE(w->ComboBox_IP_Interfaces->currentIndex(), 0);
        QVERIFY(!w->Select_First_Interface);
        QVERIFY(Window_DiagData::Instance()->isVisible());
        QCOMPARE(rows(Window_DiagData::Instance()->Listbox_Own_IP_Interfaces), m_ownRows);
    }

    void failedCommandEmptiesTheOwnListOnly()
    {
        Window1* w = Window1::Instance();
        // A row other than 0 is chosen, so a rebuild that reset the index would be seen.
        w->ComboBox_IP_Interfaces->setCurrentIndex(2);
        m_errorCode = platform::ShellCommandRunner::ErrorTimedOut;
        // Called directly; a timed-out run empties only the own-address list.
        w->Chk_IP_interfaces();
        QCOMPARE(Window_DiagData::Instance()->Listbox_Own_IP_Interfaces->topLevelItemCount(), 0);
        QCOMPARE(items(w->ComboBox_IP_Interfaces), m_rangeLines);
        QCOMPARE(w->ComboBox_IP_Interfaces->currentIndex(), 2);
    }

    void laterRebuildSelectsNoRow()
    {
        Window1* w = Window1::Instance();
        m_interfaces.removeLast();
        QTest::mouseClick(w->BevelButton_ShowOwnIPs, Qt::LeftButton);
        QCOMPARE(items(w->ComboBox_IP_Interfaces), m_rangeLines.mid(0, 2));
        // Unlike the pending case above, once the first selection has been made, a rebuild selects
        // nothing.
        QCOMPARE(w->ComboBox_IP_Interfaces->currentIndex(), -1);
        QCOMPARE(w->ComboBox_IP_Interfaces->currentText(), QString());
    }

    void focusLossSelectsTheFirstRowWhenNoneIs_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("afterFocusLoss");

        // With no row selected, losing the focus selects row 0; an existing selection such as row
        // 2 is kept.
        QTest::newRow("none selected") << -1 << 0;
        QTest::newRow("a row selected") << 2 << 2;
    }

    void focusLossSelectsTheFirstRowWhenNoneIs()
    {
        QFETCH(int, selected);
        QFETCH(int, afterFocusLoss);
        Window1* w = Window1::Instance();
        QComboBox* box = w->ComboBox_IP_Interfaces;
        box->setVisible(true); // as with the MAC column shown
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));

        box->setCurrentIndex(selected);
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(box->currentIndex(), selected); // gaining the focus does nothing

        // Moving the focus to the Scan button is the focus loss under test.
        w->BevelButton_Scan->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!box->hasFocus());
        QCOMPARE(box->currentIndex(), afterFocusLoss);
    }

    void typingKeepsTheFocusOnTheComboBox()
    {
        // Typed text must not count as a focus loss on the way.
        QComboBox* box = typedIntoComboBox(QStringLiteral("198.18.9.2...254"));
        QVERIFY(box);
        QVERIFY(box->hasFocus());
        // The typed range is not one of the entries, so no row matches and the index stays -1.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QStringLiteral("198.18.9.2...254"));
    }

    void openingTheDropDownIsNoFocusLoss()
    {
        QComboBox* box = typedIntoComboBox(QStringLiteral("198.18.9.2...254"));
        QVERIFY(box);
        // Opening the popup moves input to its list view; the window must not treat that as the
        // focus loss that selects row 0.
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        QCOMPARE(box->currentIndex(), -1);
        box->hidePopup();
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QStringLiteral("198.18.9.2...254"));
    }

    void comboBoxUnchangedWhileOwnAddressWindowShown()
    {
        Window1* w = Window1::Instance();
        // The click shows the own-address window, the state in which ticks refresh its list.
        QTest::mouseClick(w->BevelButton_ShowOwnIPs, Qt::LeftButton);
        Window_DiagData* own = Window_DiagData::Instance();
        QVERIFY(own->isVisible());

        QComboBox* box = w->ComboBox_IP_Interfaces;
        box->setCurrentIndex(1);
        // Edits the text of row 1 without changing the index, to check that no refresh overwrites
        // typed text.
        box->lineEdit()->setText(QStringLiteral("198.18.7.2...254 typed"));

        m_interfaces = {ipv4("198.18.3.7"), ipv4("198.18.5.5")};
        // A tick while the own-address window is shown reads the interfaces again and refreshes
        // only that list.
        w->Timer_Window1_Action(w->Timer_Window1);
        QCOMPARE(rows(own->Listbox_Own_IP_Interfaces),
                 (QStringList{QStringLiteral("198.18.3.7|Wireless LAN adapter Wi-Fi:"), QStringLiteral("198.18.5.5|")}));
        // A good run and then a failed one: the failed run empties the own-address list.
        w->Chk_IP_interfaces();
        m_errorCode = platform::ShellCommandRunner::ErrorNotStarted;
        w->Chk_IP_interfaces();
        QCOMPARE(own->Listbox_Own_IP_Interfaces->topLevelItemCount(), 0);

        // Through the tick and both runs, the entries, the index and the typed text of the combo
        // box stay as they were.
        QCOMPARE(items(box), m_rangeLines);
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(box->currentText(), QStringLiteral("198.18.7.2...254 typed"));
    }

    void tickWithTheWindowHiddenDoesNothing()
    {
        Window1* w = Window1::Instance();
        const int before = ipconfigRuns();
        // If the tick read the interfaces, losing the first one would change the rows checked
        // below.
        m_interfaces.removeFirst();
        w->Timer_Window1_Action(w->Timer_Window1);
        QCOMPARE(ipconfigRuns(), before);
        QCOMPARE(rows(Window_DiagData::Instance()->Listbox_Own_IP_Interfaces), m_ownRows);
        QCOMPARE(items(w->ComboBox_IP_Interfaces), m_rangeLines);
    }

    void listFollowsTheInterfacesEverySecond()
    {
        Window1* w = Window1::Instance();
        QTest::mouseClick(w->BevelButton_ShowOwnIPs, Qt::LeftButton);
        Window_DiagData* own = Window_DiagData::Instance();
        // Activating the own-address window is what starts the timer, hence the wait for it to
        // become active.
        own->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(own));
        QTRY_VERIFY(w->Timer_Window1->isActive());

        m_interfaces.append(ipv4("198.18.4.4"));
        // The 3-second limit leaves room for the roughly once-a-second tick to pick up the fourth
        // interface.
        QTRY_COMPARE_WITH_TIMEOUT(own->Listbox_Own_IP_Interfaces->topLevelItemCount(), 4, 3000);
        QCOMPARE(own->Listbox_Own_IP_Interfaces->topLevelItem(3)->text(0), QStringLiteral("198.18.4.4"));
        // The tick refreshes only the own-address list; the combo box keeps its three entries.
        QCOMPARE(w->ComboBox_IP_Interfaces->count(), 3);

        // Once the main window is active again the timer is off and the list stands still.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTRY_VERIFY(!w->Timer_Window1->isActive());
    }

    void showOwnIPsAfterTheCloseBoxBringsANewWindow()
    {
        Window1* w = Window1::Instance();
        // The QPointer turns null once the closed window has been deleted, which the test waits
        // for.
        QPointer<Window_DiagData> first = Window_DiagData::Instance();
        QTest::mouseClick(w->BevelButton_ShowOwnIPs, Qt::LeftButton);
        QVERIFY(first->isVisible());
        QVERIFY(first->close());
        QTRY_VERIFY(first.isNull());

        // With the first window gone, this click must create a new Window_DiagData and fill it.
        QTest::mouseClick(w->BevelButton_ShowOwnIPs, Qt::LeftButton);
        QList<Window_DiagData*> own = topLevelWindows<Window_DiagData>();
        QCOMPARE(own.size(), 1);
        QVERIFY(own.first()->isVisible());
        QCOMPARE(rows(own.first()->Listbox_Own_IP_Interfaces), m_ownRows);
        // It was shown while being filled, so the range lines were left alone.
        QCOMPARE(items(w->ComboBox_IP_Interfaces), m_rangeLines);
    }

    // The application's own loop runs here, as after start-up. Closing the last window must not
    // be what ends it, so only the main window's handlers can.
    void quitEndsTheApplicationLoop_data()
    {
        QTest::addColumn<bool>("closeBox");
        // The row name is the Quit button's caption.
        QTest::newRow("  &Quit") << false;
        QTest::newRow("close box") << true;
    }

    void quitEndsTheApplicationLoop()
    {
        QFETCH(bool, closeBox);
        // Turned off so that closing the last window cannot end the loop on its own.
        QApplication::setQuitOnLastWindowClosed(false);
        Window1* w = Window1::Instance();
        // A zero-delay timer runs the close or click only once exec() has started the loop.
        QTimer::singleShot(0, w, [w, closeBox] {
            if (closeBox)
                w->close();
            else
                QTest::mouseClick(w->BevelButton_Quit, Qt::LeftButton);
        });
        // Ends a hanging loop after 2 s with code 7, so reaching 0 proves the main window's
        // handler ended it.
        QTimer::singleShot(2000, w, [] { QCoreApplication::exit(7); });
        const int code = QApplication::exec();
        // Restored before the comparison, so a failure does not leave the setting off for later
        // tests.
        QApplication::setQuitOnLastWindowClosed(true);
        QCOMPARE(code, 0);
    }

    // Qt drops a quit asked for before the application's loop runs; that must not make the
    // next request a dead one.
    void quitBeforeTheLoopLeavesTheNextOneWorking()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        Window1* w = Window1::Instance();
        // Called directly before exec(), so its quit request comes before the loop runs.
        w->BevelButton_Quit_Action(w->BevelButton_Quit);
        // The click inside the running loop must still end it with code 0.
        QTimer::singleShot(0, w, [w] { QTest::mouseClick(w->BevelButton_Quit, Qt::LeftButton); });
        QTimer::singleShot(2000, w, [] { QCoreApplication::exit(7); });
        const int code = QApplication::exec();
        QApplication::setQuitOnLastWindowClosed(true);
        QCOMPARE(code, 0);
    }
};

// Runs the tests on an offscreen screen of 1365 x 727, the size the centring check in startUp is
// based on.
QUELMAR_OFFSCREEN_TEST_MAIN(TestEventOpen, 1365, 727)
#include "tst_event_open.moc"
