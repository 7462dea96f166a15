/*
 * Starts two test hosts and gives the first host's link an extra address inside the second host's
 * range. It then has the main window build its interface lists while the diagnostics window stays
 * hidden. It reads back the diagnostics window's rows (address and adapter heading) and the main
 * window's range lines. It checks that every address is paired with the adapter that carries it,
 * in the order the system lists them.
 */
#include "common/isolation.h"
#include "common/test_hosts.h"
#include "main_window/window1.h"
#include "windows/window_diagdata.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using testsupport::TestHost;

// The own-address list and the range lines from the system's own interface list and the
// system's "ipconfig", with test hosts as the PC's adapters.
class TestOwnInterfaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headingsFromTheSystemsOutput()
    {
        QUELMAR_REQUIRE_ISOLATION();
        // The first adapter also carries 198.18.22.10, which holds the second adapter's
        // 198.18.22.1 as its beginning and stands above it in the output.
        auto first = std::make_unique<TestHost>(1, QStringLiteral("198.18.21"));
        auto second = std::make_unique<TestHost>(2, QStringLiteral("198.18.22"));
        QString error;
        QVERIFY2(first->start(&error), qPrintable(error));
        QVERIFY2(second->start(&error), qPrintable(error));
        // Adds the extra address to the first host's local interface, so that adapter lists two
        // addresses; the tool must exit with 0.
        QCOMPARE(testsupport::runTool(QStringLiteral("ip"),
                                      {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("198.18.22.10/24"),
                                       QStringLiteral("dev"), first->localInterface()}),
                 0);

        Window1 main; // its design only: nothing is sent
        // Set before Chk_IP_interfaces; the test expects the combo box's current index to be 0
        // afterwards.
        main.Select_First_Interface = true;
        Window_DiagData* own = Window_DiagData::Instance();
        own->setVisible(false);
        main.Chk_IP_interfaces();

        const QString firstHeading = QStringLiteral("Ethernet adapter %1:").arg(first->localInterface());
        const QString secondHeading = QStringLiteral("Ethernet adapter %1:").arg(second->localInterface());
        QStringList rows;
        for (int i = 0; i < own->Listbox_Own_IP_Interfaces->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = own->Listbox_Own_IP_Interfaces->topLevelItem(i);
            rows.append(row->text(0) + QLatin1Char('|') + row->text(1));
        }
        // The first adapter's two addresses come before the second adapter's, and each carries its
        // own heading.
        QCOMPARE(rows, (QStringList{QStringLiteral("198.18.21.1|") + firstHeading,
                                    QStringLiteral("198.18.22.10|") + firstHeading,
                                    QStringLiteral("198.18.22.1|") + secondHeading}));

        QStringList lines;
        for (int i = 0; i < main.ComboBox_IP_Interfaces->count(); ++i)
            lines.append(main.ComboBox_IP_Interfaces->itemText(i));
        QCOMPARE(lines, (QStringList{QStringLiteral("198.18.21.2...254 ") + firstHeading,
                                     QStringLiteral("198.18.22.2...254 ") + firstHeading,
                                     QStringLiteral("198.18.22.2...254 ") + secondHeading}));
        QCOMPARE(main.ComboBox_IP_Interfaces->currentIndex(), 0);

        // The window returned by Instance() is deleted here so that it does not outlive this test.
        delete own;
    }
};

QTEST_MAIN(TestOwnInterfaces)
#include "tst_own_interfaces.moc"
