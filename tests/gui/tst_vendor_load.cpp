// The vendor file as the main window opens: read on a thread of its own while the window opens
// and scans, its missing-file message still shown as it opens, and vendors asked for before it
// is loaded filled in once it is. The file is a named pipe where the test decides when its
// content comes.
#include "common/device_answers.h"
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "main_window/mac_cells.h"
#include "main_window/ping_sweep.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "platform/shell_command_runner.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSignalBlocker>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <sys/stat.h>

using testsupport::cpuAnswer;

namespace {

const QByteArray VendorFile = "00-1B-21\tIntel Corporate\n02-AA-BB\tExample Devices\n02-CC-DD\tOther Devices\n";
const QString ArpTable = QStringLiteral("\r\nInterface: 198.18.1.1 --- 0x2\r\n"
                                        "  Internet Address      Physical Address      Type\r\n"
                                        "  198.18.1.2            02-aa-bb-cc-dd-ee     dynamic   \r\n");

// A vendor file whose content the test hands over when it wants: reading it waits until then.
class HeldVendorFile final
{
public:
    explicit HeldVendorFile(const QString& folder)
        : m_path(QDir(folder).filePath(QStringLiteral("mac-vendors-export-tab.csv")))
    {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    }
    ~HeldVendorFile() { handOver({}); } // a reader that still waits must not wait for ever
    Q_DISABLE_COPY_MOVE(HeldVendorFile)

    bool made() const { return m_made; }
    void handOver(const QByteArray& content)
    {
        if (!m_made || m_handedOver)
            return;
        m_handedOver = true;
        QFile pipe(m_path);
        if (pipe.open(QIODevice::WriteOnly)) // waits for the reader to open its end
            pipe.write(content);
    }

private:
    QString m_path;
    bool m_made = false;
    bool m_handedOver = false;
};

} // namespace

class TestVendorLoad : public QObject
{
    Q_OBJECT

private:
    // Ends the main window each test opens through Window1::Instance().
    testsupport::MainWindowFixture m_fixture;
    QStringList m_messages;
    int m_interfaceReads = 0;
    // How many times the interfaces had been read when each message came.
    QList<int> m_interfaceReadsAtMessage;

    void showMacAndVendor(Window1* w)
    {
        const QSignalBlocker b1(w->CheckBox_ShowMAC);
        const QSignalBlocker b2(w->CheckBox_ShowMACvendor);
        w->CheckBox_ShowMAC->setChecked(true);
        w->CheckBox_ShowMACvendor->setChecked(true);
        w->Listbox_IP_List->setColumnCount(5);
    }

private Q_SLOTS:
    void init()
    {
        QUELMAR_REQUIRE_ISOLATION();
        // No vendor file unless the test makes one.
        QVERIFY(m_fixture.enterNewFolder());
        m_messages.clear();
        m_interfaceReadsAtMessage.clear();
        m_interfaceReads = 0;
        platform::ShellCommandRunner::setBackend([](const QString& line, int) {
            platform::CommandResult r;
            if (line == QLatin1String("arp -a"))
                r.output = ArpTable;
            return r;
        });
        // No interface: the scans the opening starts send nothing.
        platform::setInterfaceSource([this] {
            ++m_interfaceReads;
            return QList<platform::InterfaceAddress>{};
        });
        platform::setMessageHook([this](const QString& text) {
            m_messages << text;
            m_interfaceReadsAtMessage << m_interfaceReads;
        });
    }

    void cleanup() { m_fixture.end(); }

    // The window opens and its first scan runs while the file is still being read; a vendor
    // asked for meanwhile comes once the table is there, on the GUI thread (the row's cell)
    // and on another thread (which waits for the load).
    void openingAndScanDoNotWaitForTheFile()
    {
        HeldVendorFile file(m_fixture.folder());
        QVERIFY(file.made());
        Window1* w = Window1::Instance();
        // Opened: the interfaces were read for the own-address list and for the first scan.
        QCOMPARE(m_interfaceReads, 2);
        QCOMPARE(w->MAC_Vendor_Last(), -1);
        QVERIFY(!w->macCells->settled());

        showMacAndVendor(w);
        w->DecodeAnswerString(cpuAnswer("Cpu"), QStringLiteral("198.18.1.2"));
        QTRY_COMPARE(w->Listbox_IP_List->topLevelItem(0)->text(3), QStringLiteral("02-AA-BB-CC-DD-EE"));
        QCOMPARE(w->Listbox_IP_List->topLevelItem(0)->text(4), QString());

        std::atomic<bool> asked = false;
        QString fromThread;
        QThread* other = QThread::create([&] {
            asked = true;
            fromThread = PingSweep::vendorOf(w->macCells->vendorTables(), QStringLiteral("02-CC-DD-00-11-22"));
        });
        other->start();
        QTRY_VERIFY(asked.load());
        // A call that waits shows only as one that has not returned yet.
        QTest::qWait(50);
        QVERIFY(other->isRunning()); // waits for the table

        file.handOver(VendorFile);
        QVERIFY(other->wait(10000));
        delete other;
        QCOMPARE(fromThread, QStringLiteral("Other Devices"));
        QTRY_VERIFY(w->macCells->settled());
        QCOMPARE(w->MAC_Vendor_Last(), 2);
        QCOMPARE(w->Listbox_IP_List->topLevelItem(0)->text(4), QStringLiteral("Example Devices"));
        QCOMPARE(w->MAC_Vendor_Table().size(), qsizetype(3));
        QVERIFY(m_messages.isEmpty());
    }

    // Once loaded, a row gets its vendor with its MAC.
    void vendorAfterTheLoad()
    {
        QFile file(QStringLiteral("mac-vendors-export-tab.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(VendorFile);
        file.close();
        Window1* w = Window1::Instance();
        QTRY_VERIFY(w->macCells->settled());
        QCOMPARE(w->MAC_Vendor_Last(), 2);
        showMacAndVendor(w);
        w->DecodeAnswerString(cpuAnswer("Cpu"), QStringLiteral("198.18.1.2"));
        QTRY_VERIFY(w->macCells->settled());
        QCOMPARE(w->Listbox_IP_List->topLevelItem(0)->text(3), QStringLiteral("02-AA-BB-CC-DD-EE"));
        QCOMPARE(w->Listbox_IP_List->topLevelItem(0)->text(4), QStringLiteral("Example Devices"));
        QVERIFY(m_messages.isEmpty());
    }

    // Without the file, its message comes as the window opens, before the interfaces are
    // read and the first scan goes out, as it always did.
    void missingFileSaidAtOnce()
    {
        Window1* w = Window1::Instance();
        const QString expected = QDir::toNativeSeparators(QDir(m_fixture.folder()).absoluteFilePath(
                                     QStringLiteral("mac-vendors-export-tab.csv")))
                                 + QStringLiteral(" does not exist.");
        QCOMPARE(m_messages, QStringList{expected});
        QCOMPARE(m_interfaceReadsAtMessage, QList<int>{0});
        QCOMPARE(w->MAC_Vendor_Last(), -1);
        QVERIFY(w->macCells->settled());
        QCOMPARE(w->Get_MAC_vendor(QStringLiteral("00-1B-21-00-00-01")), QString());
    }

    // A file that is there but cannot be read is said as soon as its reading fails.
    void unreadableFileSaidOnce()
    {
        QVERIFY(QDir(m_fixture.folder()).mkdir(QStringLiteral("mac-vendors-export-tab.csv")));
        Window1* w = Window1::Instance();
        QTRY_VERIFY(w->macCells->settled());
        const QString expected = QDir::toNativeSeparators(QDir(m_fixture.folder()).absoluteFilePath(
                                     QStringLiteral("mac-vendors-export-tab.csv")))
                                 + QStringLiteral(" cannot be read.");
        QCOMPARE(m_messages, QStringList{expected});
        QCOMPARE(w->MAC_Vendor_Last(), -1);
        QCOMPARE(w->Get_MAC_vendor(QStringLiteral("00-1B-21-00-00-01")), QString());
    }

    // Quitting while the file is still being read waits for the read and ends cleanly.
    void quitWhileLoading()
    {
        HeldVendorFile file(m_fixture.folder());
        QVERIFY(file.made());
        Window1* w = Window1::Instance();
        QVERIFY(!w->macCells->settled());
        // Handed over while the window's end waits for the read (no event marks that moment).
        QThread* handing = QThread::create([&file] {
            QThread::msleep(100);
            file.handOver(VendorFile);
        });
        handing->start();
        delete w;
        QVERIFY(handing->wait(10000));
        delete handing;
        QCoreApplication::processEvents();
        QVERIFY(m_messages.isEmpty());
    }
};

QTEST_MAIN(TestVendorLoad)
#include "tst_vendor_load.moc"
