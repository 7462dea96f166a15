#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "main_window/window1.h"
#include "platform/network_interfaces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>

// Scans are counted by Window1::scanStarting, raised as each scan begins; a marker row put in
// the list before each click shows the scan's own first effect (it empties the list).
class TestMacColumns : public QObject
{
    Q_OBJECT

private:
    testsupport::MainWindowFixture m_window;

    // A user's click on the box's indicator. The box must be visible: a user cannot click a
    // hidden one.
    static bool click(QCheckBox* box)
    {
        if (!box->isVisible())
            return false;
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
        return true;
    }

    // The configuration that `columns` stands for, as the user sees it.
    void verifyConfiguration(int columns)
    {
        Window1& w = *m_window;
        QTreeWidget* list = w.Listbox_IP_List;
        QCOMPARE(list->columnCount(), columns);
        QCOMPARE(w.CheckBox_ShowMAC->isChecked(), columns > 3);
        QCOMPARE(w.CheckBox_ShowMACvendor->isVisible(), columns > 3);
        QCOMPARE(w.CheckBox_ShowMACvendor->isChecked(), columns == 5);
        QCOMPARE(w.BevelButton_NetScan->isVisible(), columns > 3);
        QCOMPARE(w.ComboBox_IP_Interfaces->isVisible(), columns > 3);
        // The design's widths, the address column's at least (widthsShowWholeTexts has the rest).
        QVERIFY(list->columnWidth(0) >= 100);
        QCOMPARE(list->columnWidth(1), 50);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("IP Address"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("Port"));
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("Unit"));
        if (columns >= 4) {
            QCOMPARE(list->columnWidth(2), 300);
            QCOMPARE(list->headerItem()->text(3), QStringLiteral("MAC"));
        }
        if (columns == 5) {
            QVERIFY(list->columnWidth(3) >= 120);
            QCOMPARE(list->headerItem()->text(4), QStringLiteral("MAC vendor"));
        }
        // The last column takes the rest of the list's width.
        QVERIFY(list->header()->stretchLastSection());
        QVERIFY2(!w.Ignore_Vendor_Action, "a later click on the vendor box would be swallowed");
    }

private Q_SLOTS:
    void initTestCase() { QUELMAR_REQUIRE_ISOLATION(); }

    void init()
    {
        // A scan over no interface sends nothing.
        platform::setInterfaceSource([] { return QList<platform::InterfaceAddress>{}; });
        m_window.build();
        // As the window's opening leaves them.
        m_window->BevelButton_NetScan->hide();
        m_window->ComboBox_IP_Interfaces->hide();
        QVERIFY(m_window.show());
    }

    void cleanup() { m_window.end(); }

    void startsWithoutMac() { verifyConfiguration(3); }

    // Clicks in turn ("M" the MAC box, "V" the vendor box); after each click the column
    // count it leads to and the scans it starts.
    void clicks_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("scans");

        QTest::newRow("tick MAC") << "M" << "4" << "1";
        QTest::newRow("untick MAC") << "MM" << "43" << "10";
        QTest::newRow("tick vendor") << "MV" << "45" << "11";
        QTest::newRow("untick vendor") << "MVV" << "454" << "110";
        QTest::newRow("tick vendor again") << "MVVV" << "4545" << "1101";
        QTest::newRow("untick MAC with the vendor column shown") << "MVM" << "453" << "110";
        QTest::newRow("MAC again after both went") << "MVMM" << "4534" << "1101";
        QTest::newRow("vendor after MAC was reset with the vendor box unticked")
            << "MMMV" << "4345" << "1011";
        QTest::newRow("vendor after MAC unticked with the vendor column shown")
            << "MVMMV" << "45345" << "11011";
    }

    void clicks()
    {
        QFETCH(QString, clicks);
        QFETCH(QString, columns);
        QFETCH(QString, scans);
        Window1& w = *m_window;
        QSignalSpy scanSpy(&w, &Window1::scanStarting);
        for (qsizetype i = 0; i < clicks.size(); ++i) {
            QCheckBox* box = clicks.at(i) == u'M' ? w.CheckBox_ShowMAC : w.CheckBox_ShowMACvendor;
            const QString step = QStringLiteral("click %1 (%2)").arg(i + 1).arg(clicks.at(i));
            new QTreeWidgetItem(w.Listbox_IP_List, {QStringLiteral("198.18.9.9")});
            QVERIFY2(click(box), qPrintable(step + QStringLiteral(": box hidden")));
            QVERIFY2(scanSpy.size() == scans.at(i).digitValue(),
                     qPrintable(step + QStringLiteral(": %1 scans").arg(scanSpy.size())));
            QVERIFY2((w.Listbox_IP_List->topLevelItemCount() == 0) == (scanSpy.size() > 0),
                     qPrintable(step + QStringLiteral(": list emptied without a scan, or a scan left it")));
            w.Listbox_IP_List->clear();
            scanSpy.clear();
            verifyConfiguration(columns.at(i).digitValue());
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(step));
        }
    }

    // Unticking "Show  &MAC" with the vendor column shown: both columns go, the vendor box
    // is unticked and hidden, its handler (raised by that) changes no column, and nothing
    // else changes: no scan, the rows and the other controls stay as they were.
    void untickMacChangesNothingElse()
    {
        Window1& w = *m_window;
        QVERIFY(click(w.CheckBox_ShowMAC));
        QVERIFY(click(w.CheckBox_ShowMACvendor));
        verifyConfiguration(5);

        QTreeWidget* list = w.Listbox_IP_List;
        for (int r = 0; r < 3; ++r) {
            auto* item = new QTreeWidgetItem(list);
            for (int c = 0; c < 5; ++c)
                item->setText(c, QStringLiteral("r%1c%2").arg(r).arg(c));
        }
        list->setCurrentItem(list->topLevelItem(1));
        w.ComboBox_IP_Interfaces->addItem(QStringLiteral("192.168.1.2...254 Ethernet"));
        w.ComboBox_IP_Interfaces->setEditText(QStringLiteral("10.1.2.2...254 typed"));
        const QList<QWidget*> others{w.BevelButton_Scan, w.BevelButton_ShowOwnIPs, w.BevelButton_Info,
                                     w.BevelButton_Quit, w.BevelButton_ipconfig, w.Label1_for_Diag_feedback,
                                     w.Listbox_IP_List, w.CheckBox_ShowMAC};

        QSignalSpy scanSpy(&w, &Window1::scanStarting);
        QSignalSpy vendorChanges(w.CheckBox_ShowMACvendor, &QCheckBox::stateChanged);
        QVERIFY(click(w.CheckBox_ShowMAC));

        verifyConfiguration(3);
        QCOMPARE(scanSpy.size(), 0);
        QCOMPARE(vendorChanges.size(), 1); // the vendor handler ran and left the columns alone
        QCOMPARE(list->topLevelItemCount(), 3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 5; ++c)
                QCOMPARE(list->topLevelItem(r)->text(c), QStringLiteral("r%1c%2").arg(r).arg(c));
        }
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        QCOMPARE(w.ComboBox_IP_Interfaces->count(), 1);
        QCOMPARE(w.ComboBox_IP_Interfaces->currentText(), QStringLiteral("10.1.2.2...254 typed"));
        for (QWidget* widget : others) {
            QVERIFY2(widget->isVisible() && widget->isEnabled(), qPrintable(widget->objectName()));
        }
    }

    // The address and MAC columns are as wide as the widest address, sweep address field
    // (15 characters, blanks after a shorter address) and MAC need in the list's font, by
    // Qt's own measure of the rows, and never narrower than the design's 100 and 120 pixels.
    // Rows come after the widths are set: they must fit as they come.
    void widthsShowWholeTexts_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("designWidthsHold");
        QTest::newRow("the list's 12 points") << 12 << false;
        QTest::newRow("20 points") << 20 << false;
        QTest::newRow("6 points: the design widths hold") << 6 << true;
    }

    void widthsShowWholeTexts()
    {
        QFETCH(int, pointSize);
        QFETCH(bool, designWidthsHold);
        Window1& w = *m_window;
        QTreeWidget* list = w.Listbox_IP_List;
        QFont font = list->font();
        font.setPointSize(pointSize);
        list->setFont(font);
        // Ticking the boxes sets the widths anew, in this font.
        QVERIFY(click(w.CheckBox_ShowMAC));
        QVERIFY(click(w.CheckBox_ShowMACvendor));
        QCOMPARE(list->columnCount(), 5);
        const int addressWidth = list->columnWidth(0);
        const int macWidth = list->columnWidth(3);

        // Every digit and hexadecimal digit in every place, whichever is widest in this font.
        const QString hex = QStringLiteral("0123456789ABCDEF");
        for (QChar c : hex) {
            const QString d(c);
            auto* row = new QTreeWidgetItem(list);
            if (c.isDigit()) {
                row->setText(0, QStringLiteral("%1%1%1.%1%1%1.%1%1%1.%1%1%1").arg(d));
                new QTreeWidgetItem(list, {QStringLiteral("%1.%1.%1.%1").arg(d).leftJustified(15)});
            }
            row->setText(3, QStringLiteral("%1%1-%1%1-%1%1-%1%1-%1%1-%1%1").arg(d));
        }
        new QTreeWidgetItem(list, {QStringLiteral("255.255.255.255"), {}, {}, QStringLiteral("00-1B-21-3A-4B-5C")});
        new QTreeWidgetItem(list, {QStringLiteral("198.18.100.37  ")});
        QVERIFY(list->topLevelItemCount() > 0);

        // Qt's measure of the cells every row needs (the tree view's own looks at the rows in
        // sight only), and the text with the style's margins.
        const int addressNeeds = list->QAbstractItemView::sizeHintForColumn(0);
        const int macNeeds = list->QAbstractItemView::sizeHintForColumn(3);
        const QFontMetrics metrics(list->font());
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        QVERIFY(addressNeeds >= metrics.horizontalAdvance(QStringLiteral("255.255.255.255")) + margins);
        QVERIFY(macNeeds >= metrics.horizontalAdvance(QStringLiteral("00-00-00-00-00-00")) + margins);
        QCOMPARE(addressWidth, qMax(100, addressNeeds));
        QCOMPARE(macWidth, qMax(120, macNeeds));
        QCOMPARE(addressWidth == 100 && macWidth == 120, designWidthsHold);
        QCOMPARE(list->columnWidth(1), 50);
        QCOMPARE(list->columnWidth(2), 300);

        // Without the vendor column the MAC column is the last and takes the rest of the list.
        QVERIFY(click(w.CheckBox_ShowMACvendor));
        QCOMPARE(list->columnWidth(0), addressWidth);
        QVERIFY(list->columnWidth(3) >= macNeeds);
        // The user can still resize them.
        QCOMPARE(list->header()->sectionResizeMode(0), QHeaderView::Interactive);
    }

    // The program's own reset of an already unticked vendor box raises no change; the flag
    // it sets for that reset must not stay behind for the user's next click.
    void resetWithoutChangeLeavesNoFlag()
    {
        Window1& w = *m_window;
        QSignalSpy vendorChanges(w.CheckBox_ShowMACvendor, &QCheckBox::stateChanged);
        QVERIFY(click(w.CheckBox_ShowMAC));
        QCOMPARE(vendorChanges.size(), 0);
        QVERIFY(!w.Ignore_Vendor_Action);
        QVERIFY(click(w.CheckBox_ShowMACvendor));
        QCOMPARE(w.Listbox_IP_List->columnCount(), 5);
    }
};

QTEST_MAIN(TestMacColumns)
#include "tst_mac_columns.moc"
