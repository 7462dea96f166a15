#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "main_window/mac_cells.h"
#include "main_window/ping_sweep.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/shell_command_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using platform::CommandResult;
using platform::ShellCommandRunner;

namespace {
// "arp -a" output in the Windows layout: the address at character 3, the MAC at 25.
const QString ArpTable = QStringLiteral(
    "\r\n"
    "Interface: 192.168.1.10 --- 0x3\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  192.168.1.50          0a-1b-2c-3d-4e-50     dynamic   \r\n"
    "  192.168.1.5           0a-1b-2c-3d-4e-5f     dynamic   \r\n"
    "  192.168.1.255         ff-ff-ff-ff-ff-ff     static    \r\n"
    "  192.168.1.77          00-00-00-00-00-00     invalid   \r\n");

struct Run
{
    QString line;
    int limit;
};

// Records every command line and message; answers "arp -a" with a canned table.
struct Script
{
    QMutex mutex;
    QList<Run> runs;
    QStringList messages;
    QList<QThread*> messageThreads;
    CommandResult arp{ArpTable, 0, 0};
    CommandResult other{QString(), 0, 0};

    void install()
    {
        ShellCommandRunner::setBackend([this](const QString& line, int limit) {
            QMutexLocker lock(&mutex);
            runs.append({line, limit});
            return line == QLatin1String("arp -a") ? arp : other;
        });
        platform::setMessageHook([this](const QString& text) {
            QMutexLocker lock(&mutex);
            messages.append(text);
            messageThreads.append(QThread::currentThread());
        });
    }
};
} // namespace

// The lookups of the main window: MAC of an address from the ARP table, vendor from the
// vendor file in the working directory.
class TestMacLookup : public QObject
{
    Q_OBJECT

private:
    testsupport::MainWindowFixture m_window;
    std::unique_ptr<Script> m_script;

private Q_SLOTS:
    void initTestCase() { QUELMAR_REQUIRE_ISOLATION(); }

    void init()
    {
        m_script = std::make_unique<Script>();
        m_script->install();
        m_window.build();
    }

    void cleanup()
    {
        m_window.end(); // also back to the working folder the tests change
        m_script.reset();
    }

    void getSingleMac_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mac");
        QTest::newRow("bare address") << "192.168.1.5" << "0A-1B-2C-3D-4E-5F";
        QTest::newRow("padded address field") << "192.168.1.5    " << "0A-1B-2C-3D-4E-5F";
        QTest::newRow("not in the table") << "192.168.1.7" << "";
        QTest::newRow("listed but not resolved") << "192.168.1.77" << "";
    }

    // Two runs on one runner without a run limit: the ping that is not waited for, then
    // "arp -a"; no message when the table was read.
    void getSingleMac()
    {
        QFETCH(QString, address);
        QFETCH(QString, mac);
        QCOMPARE(m_window->GetSingleMAC(address), mac);
        QCOMPARE(m_script->runs.size(), 2);
        QCOMPARE(m_script->runs.at(0).line, QStringLiteral("start /min ping ") + address + QStringLiteral(" -n 1"));
        QCOMPARE(m_script->runs.at(1).line, QStringLiteral("arp -a"));
        QCOMPARE(m_script->runs.at(0).limit, ShellCommandRunner::NoRunLimit);
        QCOMPARE(m_script->runs.at(1).limit, ShellCommandRunner::NoRunLimit);
        QCOMPARE(m_script->messages, QStringList());
    }

    // An error code of "arp -a" is shown, and the lookup goes on with what output there is;
    // the first run's result is never looked at.
    void arpErrorShownThenSearched()
    {
        m_script->arp.errorCode = ShellCommandRunner::ErrorTimedOut;
        m_script->other = CommandResult{QStringLiteral("boom"), 1, ShellCommandRunner::ErrorNotStarted};
        QCOMPARE(m_window->GetSingleMAC(QStringLiteral("192.168.1.50")), QStringLiteral("0A-1B-2C-3D-4E-50"));
        QCOMPARE(m_script->messages, QStringList{QStringLiteral("Error in shell_cmd = 'arp -a '2")});
    }

    void firstRunErrorIgnored()
    {
        m_script->other = CommandResult{QString(), 1, ShellCommandRunner::ErrorNotStarted};
        QCOMPARE(m_window->GetSingleMAC(QStringLiteral("192.168.1.5")), QStringLiteral("0A-1B-2C-3D-4E-5F"));
        QCOMPARE(m_script->messages, QStringList());
    }

    // On the sweep thread the lookup's message box is shown by the GUI thread, and the
    // lookup waits for it to be closed.
    void messageFromWorkerThreadShownByGuiThread()
    {
        m_script->arp.errorCode = 7;
        QString found;
        std::unique_ptr<QThread> worker(
            QThread::create([&found] { found = lookUpSingleMac(QStringLiteral("192.168.1.5")); }));
        worker->start();
        QTRY_VERIFY(worker->isFinished());
        worker->wait();
        QCOMPARE(found, QStringLiteral("0A-1B-2C-3D-4E-5F"));
        QCOMPARE(m_script->messages, QStringList{QStringLiteral("Error in shell_cmd = 'arp -a '7")});
        QCOMPARE(m_script->messageThreads.at(0), QCoreApplication::instance()->thread());
    }

    // Both lookups from the GUI thread and a worker at the same time: own runners, shared
    // read-only vendor table.
    void lookupsOnTwoThreadsAtOnce()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QFile file(QStringLiteral("mac-vendors-export-tab.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0A-1B-2C\tAcme\r\n");
        file.close();
        m_window->get_MAC_CSV_file();

        std::atomic<int> wrong{0};
        // The worker looks up as the sweep's worker does; the GUI thread through the window.
        const discovery::PublishedVendorTable& vendors = m_window->macCells->vendorTables();
        std::unique_ptr<QThread> worker(QThread::create([&vendors, &wrong] {
            for (int i = 0; i < 300; ++i) {
                if (PingSweep::vendorOf(vendors, lookUpSingleMac(QStringLiteral("192.168.1.5"))) != QLatin1String("Acme"))
                    ++wrong;
            }
        }));
        worker->start();
        for (int i = 0; i < 300; ++i) {
            if (m_window->Get_MAC_vendor(m_window->GetSingleMAC(QStringLiteral("192.168.1.5"))) != QLatin1String("Acme"))
                ++wrong;
        }
        QVERIFY(worker->wait(30000));
        QCOMPARE(wrong.load(), 0);
    }

    // An entry without a resolved MAC names no vendor, although all-zero prefixes are
    // registered.
    void unresolvedEntryHasNoVendor()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QFile file(QStringLiteral("mac-vendors-export-tab.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("00-00-00\tXEROX CORPORATION\r\n0A-1B-2C\tAcme\r\n");
        file.close();
        m_window->get_MAC_CSV_file();
        QCOMPARE(m_window->Get_MAC_vendor(m_window->GetSingleMAC(QStringLiteral("192.168.1.77"))), QString());
        QCOMPARE(m_window->Get_MAC_vendor(m_window->GetSingleMAC(QStringLiteral("192.168.1.5"))),
                 QStringLiteral("Acme"));
        QCOMPARE(m_script->messages, QStringList());
    }

    // The vendor file is read from the current working directory.
    void vendorFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("vendor");
        QTest::newRow("heading and two rows")
            << QByteArray("Mac Prefix\tVendor Name\r\n00-1B-21\tIntel Corporate\r\n00-0E-8C\tSiemens AG\r\n") << 2
            << "00-0E-8C-01-02-03" << "Siemens AG";
        QTest::newRow("empty MAC") << QByteArray("00-1B-21\tIntel Corporate\n") << 0 << "" << "";
        // Gives no row, and says so (below).
        QTest::newRow("empty file") << QByteArray() << -1 << "00-1B-21-3A-4B-5C" << "";
    }

    void vendorFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, last);
        QFETCH(QString, mac);
        QFETCH(QString, vendor);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QFile file(QStringLiteral("mac-vendors-export-tab.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        m_window->get_MAC_CSV_file();
        QCOMPARE(m_window->MAC_Vendor_Last(), last);
        QCOMPARE(m_window->MAC_Vendor_Table().size(), qsizetype(last + 1));
        QCOMPARE(m_window->Get_MAC_vendor(mac), vendor);
        if (last >= 0) {
            QCOMPARE(m_script->messages, QStringList());
        } else {
            QCOMPARE(m_script->messages.size(), 1);
            QVERIFY2(m_script->messages.first().endsWith(QLatin1String("mac-vendors-export-tab.csv names no vendor. Each "
                                                                       "line needs a MAC prefix such as 00-1B-21, a TAB "
                                                                       "and the vendor name.")),
                     qPrintable(m_script->messages.first()));
        }
    }

    void missingVendorFile()
    {
        // A vendor file in the folder above the working directory is not looked at.
        QTemporaryDir dir;
        QFile above(dir.filePath(QStringLiteral("mac-vendors-export-tab.csv")));
        QVERIFY(above.open(QIODevice::WriteOnly));
        above.write("00-1B-21\tIntel Corporate\n");
        above.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("work dir")));
        QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("work dir"))));
        const QString canonical = QDir(dir.filePath(QStringLiteral("work dir"))).canonicalPath();
        m_window->get_MAC_CSV_file();
        QCOMPARE(m_script->messages,
                 QStringList{QDir::toNativeSeparators(canonical + QStringLiteral("/mac-vendors-export-tab.csv"))
                             + QStringLiteral(" does not exist.")});
        QCOMPARE(m_window->MAC_Vendor_Last(), -1);
        QCOMPARE(m_window->Get_MAC_vendor(QStringLiteral("00-1B-21-3A-4B-5C")), QString());
    }

    // A vendor file that is there but cannot be read: nothing loaded, and one message like
    // that of a missing file.
    void unreadableVendorFile_data()
    {
        QTest::addColumn<bool>("folder"); // else a file its owner may not read
        QTest::newRow("a folder in its place") << true;
        QTest::newRow("no read permission") << false;
    }

    void unreadableVendorFile()
    {
        QFETCH(bool, folder);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString name = QStringLiteral("mac-vendors-export-tab.csv");
        if (folder) {
            QVERIFY(QDir().mkdir(name));
        } else {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("00-1B-21\tIntel Corporate\n");
            file.close();
            QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
            if (QFile(name).open(QIODevice::ReadOnly))
                QSKIP("this process reads every file (root's privilege); the run without capabilities covers it");
        }
        m_window->get_MAC_CSV_file();
        const QString path = QDir(dir.path()).canonicalPath() + QLatin1Char('/') + name;
        QCOMPARE(m_script->messages, QStringList{QDir::toNativeSeparators(path) + QStringLiteral(" cannot be read.")});
        QCOMPARE(m_window->MAC_Vendor_Last(), -1);
        QCOMPARE(m_window->Get_MAC_vendor(QStringLiteral("00-1B-21-3A-4B-5C")), QString());
    }

    // A second load replaces the first; a failed one leaves nothing of it.
    void reloadReplaces()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QFile file(QStringLiteral("mac-vendors-export-tab.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("00-1B-21\tIntel Corporate\n");
        file.close();
        m_window->get_MAC_CSV_file();
        QCOMPARE(m_window->Get_MAC_vendor(QStringLiteral("00-1B-21-3A-4B-5C")), QStringLiteral("Intel Corporate"));
        QVERIFY(file.remove());
        m_window->get_MAC_CSV_file();
        QCOMPARE(m_window->Get_MAC_vendor(QStringLiteral("00-1B-21-3A-4B-5C")), QString());
        QCOMPARE(m_script->messages.size(), 1);
    }

    void startsEmpty()
    {
        QCOMPARE(m_window->MAC_Vendor_Last(), 0);
        QCOMPARE(m_window->MAC_Vendor_Table().size(), qsizetype(0));
        QCOMPARE(m_window->Get_MAC_vendor(QStringLiteral("00-1B-21-3A-4B-5C")), QString());
    }
};

QTEST_MAIN(TestMacLookup)
#include "tst_mac_lookup.moc"
