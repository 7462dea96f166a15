// The main window as it stands right after creation, its anchoring and its focus order.
#include "common/isolation.h"
#include "common/top_level_windows.h"
#include "gui/title_bar.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

// Every test builds its own Window1, so no state passes from one test to the next.
class TestWindow1Design : public QObject
{
    Q_OBJECT

private:
    // Looks a control up by object name; a missing name aborts the whole run with that name in the
    // message instead of failing later on a null pointer.
    static QWidget* control(Window1& w, const char* name)
    {
        auto* widget = w.findChild<QWidget*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Checked once for the whole class, before the first test runs.
        QUELMAR_REQUIRE_ISOLATION();
    }

    void windowDesign()
    {
        Window1 w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Quelmar"));
        QCOMPARE(w.size(), QSize(990, 318));
        QCOMPARE(w.minimumSize(), QSize(868, 230));
        QCOMPARE(w.maximumSize(), QSize(1980, 1200));
        // The main window keeps all three title bar buttons, unlike the please-wait window.
        QCOMPARE(titleBarButtons(w), (QStringList{"close", "minimize", "maximize"}));
    }

    void controlDesign_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");

        // The caption is checked only on buttons, and QCheckBox is one too; the list and the label
        // have none, and an empty tooltip means none is set.
        QTest::newRow("list") << "Listbox_IP_List" << QRect(20, 54, 950, 218) << "" << "Found Ethernet devices";
        QTest::newRow("label") << "Label1_for_Diag_feedback" << QRect(84, 298, 100, 20) << "" << "";
        // Captions are compared literally, doubled blanks included; the ampersand marks the Alt
        // shortcut letter.
        QTest::newRow("mac") << "CheckBox_ShowMAC" << QRect(20, 284, 87, 20) << "Show  &MAC" << "";
        QTest::newRow("vendor") << "CheckBox_ShowMACvendor" << QRect(119, 284, 137, 20) << "Show MAC vendor" << "";
        QTest::newRow("combo") << "ComboBox_IP_Interfaces" << QRect(360, 20, 398, 22) << "" << "";
        QTest::newRow("scan") << "BevelButton_Scan" << QRect(20, 20, 110, 22) << "&Scan"
                              << "Scan for Panasonic devices";
        QTest::newRow("netscan") << "BevelButton_NetScan" << QRect(263, 20, 94, 22) << "Scan &all at ->"
                                 << "Scan for all IP devices in this IP segment";
        QTest::newRow("ownips") << "BevelButton_ShowOwnIPs" << QRect(876, 20, 94, 22) << "Show &Own IPs"
                                << "Show IP addresses of this computer";
        QTest::newRow("info") << "BevelButton_Info" << QRect(770, 284, 94, 22) << "&Info" << "About Quelmar";
        QTest::newRow("quit") << "BevelButton_Quit" << QRect(876, 284, 94, 22) << "  &Quit" << "Close Quelmar";
        QTest::newRow("ipconfig") << "BevelButton_ipconfig" << QRect(770, 20, 94, 22) << "ip&config"
                                  << "Show IP addresses of this computer";
    }

    void controlDesign()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);

        Window1 w;
        // The text from qPrintable lives until the end of this statement, which is enough because
        // control uses the name only inside the call.
        QWidget* c = control(w, qPrintable(name));
        QCOMPARE(c->geometry(), geometry);
        QCOMPARE(c->toolTip(), tooltip);
        QVERIFY(c->isEnabled());
        if (auto* button = qobject_cast<QAbstractButton*>(c))
            QCOMPARE(button->text(), caption);
        // The extra checks apply only to push buttons; the check boxes are skipped here.
        if (auto* push = qobject_cast<QPushButton*>(c)) {
            QVERIFY(!push->isCheckable());
            QVERIFY(!push->isDefault());
            QVERIFY(!push->autoDefault());
        }
    }

    void stateRightAfterCreation()
    {
        Window1 w;
        QVERIFY(!w.CheckBox_ShowMAC->isChecked());
        QVERIFY(!w.CheckBox_ShowMACvendor->isChecked());
        // The vendor check box starts hidden, while the NetScan button and the combo box start
        // visible.
        QVERIFY(w.CheckBox_ShowMACvendor->isHidden());
        QVERIFY(!w.BevelButton_NetScan->isHidden());
        QVERIFY(!w.ComboBox_IP_Interfaces->isHidden());
        QVERIFY(w.Label1_for_Diag_feedback->text().isEmpty());
        QCOMPARE(w.Label1_for_Diag_feedback->focusPolicy(), Qt::NoFocus);
        QVERIFY(w.Label1_for_Diag_feedback->styleSheet().contains(QLatin1String("#C0C0C0")));

        QCOMPARE(w.ComboBox_IP_Interfaces->count(), 0);
        QVERIFY(w.ComboBox_IP_Interfaces->currentText().isEmpty());
        QVERIFY(w.ComboBox_IP_Interfaces->isEditable());
        // Editable but without a completer, so typed text is not completed from the list's
        // entries.
        QCOMPARE(w.ComboBox_IP_Interfaces->completer(), nullptr);

        QTreeWidget* list = w.Listbox_IP_List;
        QCOMPARE(list->columnCount(), 3);
        QCOMPARE(list->topLevelItemCount(), 0);
        const QTreeWidgetItem* header = list->headerItem();
        QCOMPARE(header->text(0), QStringLiteral("IP Address"));
        QCOMPARE(header->text(1), QStringLiteral("Port"));
        QCOMPARE(header->text(2), QStringLiteral("Unit"));
        // At least the design's width: as wide as an address needs in the list's font
        // (tst_mac_columns has the rule).
        QVERIFY(list->columnWidth(0) >= 100);
        // The Port column is fixed at 50, and the Unit column stretches to fill what is left.
        QCOMPARE(list->columnWidth(1), 50);
        QVERIFY(list->header()->stretchLastSection());
        QVERIFY(!list->rootIsDecorated());
        QVERIFY(!list->isSortingEnabled());
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->font().pointSize(), 12);

        QCOMPARE(w.Timer_Window1->interval(), 1000);
        QCOMPARE(w.Timer_ChkThreads->interval(), 500);
        QVERIFY(!w.Timer_Window1->isSingleShot());
        QVERIFY(!w.Timer_ChkThreads->isSingleShot());
        QVERIFY2(!w.Timer_Window1->isActive() && !w.Timer_ChkThreads->isActive(),
                 "both timers are created stopped");

        // All three sockets exist from the start but are not yet bound or connected.
        for (QUdpSocket* socket : {w.UDPSocket1, w.UDPSocket2, w.UDPSocket3}) {
            QVERIFY(socket);
            QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        }
        QVERIFY(w.Thread_Bgnd_Ping1);
        // The background thread object exists but has not been started.
        QVERIFY(!w.Thread_Bgnd_Ping1->isRunning());
    }

    // The smallest size, 122 narrower and 88 lower than the design.
    void anchorsAtMinimumSize()
    {
        Window1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(868, 230);
        QTRY_COMPARE(w.size(), QSize(868, 230));

        // Worked example: the list shrinks by the same amounts as the window, 950 - 122 = 828 wide
        // and 218 - 88 = 130 high.
        QCOMPARE(w.Listbox_IP_List->geometry(), QRect(20, 54, 828, 130));
        QCOMPARE(w.BevelButton_Scan->pos(), QPoint(20, 20));
        // The NetScan button and the combo box keep their distance to the right edge, each moving
        // 122 left: 263 to 141 and 360 to 238.
        QCOMPARE(w.BevelButton_NetScan->pos(), QPoint(141, 20));
        QCOMPARE(w.ComboBox_IP_Interfaces->pos(), QPoint(238, 20));
        QCOMPARE(w.BevelButton_ipconfig->pos(), QPoint(648, 20));
        QCOMPARE(w.BevelButton_ShowOwnIPs->pos(), QPoint(754, 20));
        // The bottom row keeps its distance to the bottom edge, moving 88 up: 284 to 196, the
        // label 298 to 210.
        QCOMPARE(w.CheckBox_ShowMAC->pos(), QPoint(20, 196));
        QCOMPARE(w.CheckBox_ShowMACvendor->pos(), QPoint(119, 196));
        QCOMPARE(w.Label1_for_Diag_feedback->pos(), QPoint(84, 210));
        QCOMPARE(w.BevelButton_Info->pos(), QPoint(648, 196));
        QCOMPARE(w.BevelButton_Quit->pos(), QPoint(754, 196));
        // Sizes of everything but the list stay as designed.
        QCOMPARE(w.ComboBox_IP_Interfaces->size(), QSize(398, 22));
        QCOMPARE(w.BevelButton_Quit->size(), QSize(94, 22));

        // Beyond the limits the window stops at them.
        w.resize(500, 100);
        // A size below the minimum is clamped to the minimum.
        QTRY_COMPARE(w.size(), QSize(868, 230));
        w.resize(3000, 2000);
        QTRY_COMPARE(w.size(), QSize(1980, 1200));
        // At the maximum the window is 990 wider and 882 higher than the design: list 950 + 990 =
        // 1940 by 218 + 882 = 1100, Quit at 876 + 990 = 1866 and 284 + 882 = 1166.
        QCOMPARE(w.Listbox_IP_List->geometry(), QRect(20, 54, 1940, 1100));
        QCOMPARE(w.BevelButton_Quit->pos(), QPoint(1866, 1166));
    }

    void tabOrder_data()
    {
        QTest::addColumn<bool>("macColumnShown");
        QTest::addColumn<QStringList>("order");
        // The last entry repeats the first, so the check also shows that Tab wraps around.
        QTest::newRow("with MAC column")
            << true
            << QStringList{"BevelButton_Scan",       "BevelButton_NetScan", "ComboBox_IP_Interfaces",
                           "BevelButton_ShowOwnIPs", "BevelButton_Info",    "BevelButton_Quit",
                           "Listbox_IP_List",        "CheckBox_ShowMAC",    "CheckBox_ShowMACvendor",
                           "BevelButton_ipconfig",   "BevelButton_Scan"};
        // Hidden controls leave the tab chain, and the order of the others stays the same.
        QTest::newRow("without MAC column")
            << false
            << QStringList{"BevelButton_Scan", "BevelButton_ShowOwnIPs", "BevelButton_Info",
                           "BevelButton_Quit", "Listbox_IP_List",        "CheckBox_ShowMAC",
                           "BevelButton_ipconfig", "BevelButton_Scan"};
    }

    void tabOrder()
    {
        QFETCH(bool, macColumnShown);
        QFETCH(QStringList, order);

        Window1 w;
        // Visibility is set before the window is shown, as it would be once the MAC column's
        // setting is known.
        w.BevelButton_NetScan->setVisible(macColumnShown);
        w.ComboBox_IP_Interfaces->setVisible(macColumnShown);
        w.CheckBox_ShowMACvendor->setVisible(macColumnShown);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Focus is placed on Scan, and the test waits until it is really there, because every step
        // starts from the current focus widget.
        w.BevelButton_Scan->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.BevelButton_Scan));

        QStringList seen{QStringLiteral("BevelButton_Scan")};
        // order.size() - 1 presses, since Scan is already the first entry of seen.
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // An editable combo box hands its focus to its line edit.
            while (focus && focus->objectName().isEmpty() && focus->parentWidget())
                focus = focus->parentWidget();
            // A missing focus widget is recorded as a placeholder, so the comparison fails with a
            // readable list.
            seen << (focus ? focus->objectName() : QStringLiteral("<none>"));
        }
        QCOMPARE(seen, order);
    }

    // A selected row must stand out from the others, whatever the list's item style does.
    void selectedRowIsHighlighted()
    {
        Window1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Two rows, so there is one selected and one unselected row to compare.
        for (const char* address : {"198.18.1.2", "198.18.1.3"}) {
            auto* item = new QTreeWidgetItem(w.Listbox_IP_List);
            item->setText(0, QLatin1String(address));
            item->setText(2, QStringLiteral("FP7 CPU, mode = -, DHCP=on"));
        }
        QTreeWidgetItem* selected = w.Listbox_IP_List->topLevelItem(0);
        w.Listbox_IP_List->setCurrentItem(selected);
        QVERIFY(selected->isSelected());

        const QImage picture = w.Listbox_IP_List->viewport()->grab().toImage();
        const QRect row = w.Listbox_IP_List->visualItemRect(selected);
        // Far right of the unit column: no text there, only the row's background.
        const QPoint probe(row.right() - 20, row.center().y());
        // The grabbed image is in device pixels, so the probe point is scaled by its ratio.
        const QColor painted = picture.pixelColor(probe * picture.devicePixelRatio());
        const QPalette palette = w.Listbox_IP_List->palette();
        // Either highlight colour is accepted, since the window may or may not be active while it
        // is grabbed.
        const QList<QColor> highlights{palette.color(QPalette::Active, QPalette::Highlight),
                                       palette.color(QPalette::Inactive, QPalette::Highlight)};
        QVERIFY2(highlights.contains(painted),
                 qPrintable(QStringLiteral("selected row painted %1").arg(painted.name())));
        const QRect other = w.Listbox_IP_List->visualItemRect(w.Listbox_IP_List->topLevelItem(1));
        // The unselected row must show neither highlight colour at the same spot.
        QVERIFY(!highlights.contains(picture.pixelColor(QPoint(other.right() - 20, other.center().y())
                                                        * picture.devicePixelRatio())));
    }

    void instanceReturnsTheOneWindow()
    {
        // Created with new because Instance() must return this existing window rather than make
        // another.
        auto* first = new Window1;
        QCOMPARE(Window1::Instance(), first);
        QCOMPARE(Window1::Instance(), first);
        delete first;
    }

    // Opening the window reaches it through Instance() (and so may everything the first scan
    // runs); none of those calls may start a second main window.
    void openingCreatesNoSecondWindow()
    {
        QStringList messages;
        // Messages, shell commands and the interface list are replaced, so opening and its first
        // scan run without a network or dialogs; the shell returns only an ipconfig-style header.
        platform::setMessageHook([&messages](const QString& text) { messages << text; });
        platform::ShellCommandRunner::setBackend([](const QString&, int) {
            return platform::CommandResult{QStringLiteral("\r\nWindows IP Configuration\r\n"), 0, 0};
        });
        platform::setInterfaceSource([] { return QList<platform::InterfaceAddress>{}; });

        Window1* window = Window1::Instance();
        QVERIFY(window);
        QCOMPARE(Window1::Instance(), window);
        // Counts all top-level Window1 objects, so a second window made during opening would show
        // up here.
        QCOMPARE(testsupport::topLevelWindows<Window1>().size(), 1);
        // Unlike the stack windows above, one obtained through Instance() is shown.
        QVERIFY(window->isVisible());

        // The hooks are cleared before the window is deleted.
        platform::setMessageHook(nullptr);
        platform::ShellCommandRunner::setBackend(nullptr);
        platform::setInterfaceSource(nullptr);
        delete window;
    }
};

QTEST_MAIN(TestWindow1Design)
#include "tst_window1_design.moc"
