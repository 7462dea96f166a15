// The vendor file as the main window opens: read on a thread of its own while the window opens
// and scans, its missing-file message still shown as it opens, and vendors asked for before it
// is loaded filled in once it is. Where the test decides when the content comes, the file's
// read waits for it. What is not a vendor file (a named pipe, a device, a file too large, a
// folder that may not be searched) is refused and said once, and never holds up the quit.
#include "common/device_answers.h"
#include "common/isolation.h"
#include "common/main_window_fixture.h"
#include "main_window/mac_cells.h"
#include "main_window/ping_sweep.h"
#include "main_window/window1.h"
#include "platform/message_box.h"
#include "platform/network_interfaces.h"
#include "platform/regular_file.h"
#include "platform/shell_command_runner.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSignalBlocker>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::cpuAnswer;

namespace {

const QByteArray VendorFile = "00-1B-21\tIntel Corporate\n02-AA-BB\tExample Devices\n02-CC-DD\tOther Devices\n";
const QString ArpTable = QStringLiteral("\r\nInterface: 198.18.1.1 --- 0x2\r\n"
                                        "  Internet Address      Physical Address      Type\r\n"
                                        "  198.18.1.2            02-aa-bb-cc-dd-ee     dynamic   \r\n");

// A vendor file whose content the test hands over when it wants: its read waits until then, or
// until the program stops it. The file is there (so it is read); its reading goes through the
// platform's seam for file reads.
class HeldVendorFile final
{
public:
    explicit HeldVendorFile(const QString& folder)
    {
        QFile file(QDir(folder).filePath(QStringLiteral("mac-vendors-export-tab.csv")));
        m_made = file.open(QIODevice::WriteOnly);
        platform::setRegularFileReader([held = m_held](const QString&, qint64, const std::atomic<bool>& stop) {
            std::unique_lock lock(held->mutex);
            while (!held->handedOver && !stop)
                held->changed.wait_for(lock, std::chrono::milliseconds(10));
            platform::FileContent content;
            content.status = held->handedOver ? platform::FileContent::Status::Read
                                              : platform::FileContent::Status::Stopped;
            content.bytes = held->content;
            return content;
        });
    }
    ~HeldVendorFile()
    {
        platform::setRegularFileReader(nullptr);
        handOver({}); // a read that still waits must not wait for ever
    }
    Q_DISABLE_COPY_MOVE(HeldVendorFile)

    bool made() const { return m_made; }
    void handOver(const QByteArray& content)
    {
        {
            const std::lock_guard lock(m_held->mutex);
            if (m_held->handedOver)
                return;
            m_held->handedOver = true;
            m_held->content = content;
        }
        m_held->changed.notify_all();
    }

private:
    struct Held
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool handedOver = false;
        QByteArray content;
    };
    // Shared with the reader, which may still run when this object is gone.
    std::shared_ptr<Held> m_held = std::make_shared<Held>();
    bool m_made = false;
};

// A named pipe at `path` that nobody writes. Whoever waits to open it for reading is let go when
// this ends (only a program that opened it would wait: one that did not must not hang the test).
class UnwrittenPipe final
{
public:
    explicit UnwrittenPipe(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    }
    ~UnwrittenPipe() { letReaderGo(); }
    Q_DISABLE_COPY_MOVE(UnwrittenPipe)

    bool made() const { return m_made; }
    // Opening the writing end lets an open for reading return; the close then ends its read.
    void letReaderGo() const
    {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray m_path;
    bool m_made = false;
};

QString vendorFileIn(const QString& folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("mac-vendors-export-tab.csv"));
}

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

    // What is not a vendor file is refused without waiting for it, and said once in plain
    // words, as is a file none of whose lines can name a device's vendor (its rows, if any,
    // stay the table's); a link to a regular file is read as that file, and a file with one
    // vendor line among lines that are not is read without a word.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content"); // what kind "file" writes
        QTest::addColumn<QString>("said"); // after the path; empty: read, nothing said
        QTest::addColumn<int>("last");     // MAC_Vendor_Last() once it is read
        const QByteArray none;
        QTest::newRow("named pipe nobody writes") << "pipe" << none << " is not a regular file." << -1;
        QTest::newRow("link to /dev/zero") << "zero" << none << " is not a regular file." << -1;
        QTest::newRow("larger than the limit") << "large" << none << " is larger than 16 MB and was not read." << -1;
        QTest::newRow("as large as the limit") << "limit" << none << "" << 2;
        QTest::newRow("link to a regular file") << "link" << none << "" << 2;
        const QString noVendor = QStringLiteral(
            " names no vendor. Each line needs a MAC prefix such as 00-1B-21, a TAB and the vendor name.");
        QTest::newRow("comma-separated") << "file" << QByteArray(VendorFile).replace('\t', ',') << noVendor << -1;
        QTest::newRow("empty") << "file" << QByteArray() << noVendor << -1;
        QTest::newRow("TABs, but no prefix")
            << "file" << QByteArray("\tIntel Corporate\r\n\tExample Devices\r\n") << noVendor << -1;
        // Rows that no MAC address's text (00-1B-21-3A-4B-5C) can begin with.
        QTest::newRow("prefixes written with colons")
            << "file" << QByteArray(VendorFile).replace('-', ':') << noVendor << 2;
        QTest::newRow("only a heading") << "file" << QByteArray("Mac Prefix\tVendor Name\r\n") << noVendor << 0;
        QTest::newRow("prefixes without hyphens")
            << "file" << QByteArray("001B21\tIntel Corporate\n02AABB\tExample Devices\n") << noVendor << 1;
        QTest::newRow("hyphens in the wrong places")
            << "file" << QByteArray("0-01B-21\tIntel Corporate\n001-B21\tIntel Corporate\n") << noVendor << 1;
        QTest::newRow("prefixes longer than a MAC address")
            << "file" << QByteArray("00-1B-21-3A-4B-5C-00\tIntel Corporate\n") << noVendor << 0;
        // The table compares letters without regard to case: lower-case prefixes name vendors.
        QTest::newRow("lower-case prefixes")
            << "file" << QByteArray("00-1b-21\tIntel Corporate\n02-aa-bb\tExample Devices\n02-cc-dd\tOther\n")
            << "" << 2;
        QTest::newRow("one vendor line among lines that are not")
            << "file"
            << QByteArray("Mac Prefix\tVendor Name\n00,1B,21,Intel Corporate\n0A:1B:2C\tColons\n"
                          "00-1B-21\tIntel Corporate\n001B22\tNo Hyphens\n")
            << "" << 3;
    }

    void refusedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        QFETCH(int, last);
        const QString path = vendorFileIn(m_fixture.folder());
        std::unique_ptr<UnwrittenPipe> pipe;
        if (kind == QLatin1String("pipe")) {
            pipe = std::make_unique<UnwrittenPipe>(path);
            QVERIFY(pipe->made());
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("large") || kind == QLatin1String("limit")) {
            // The vendor rows, then NUL bytes up to the size (sparse where the system can).
            QVERIFY(m_fixture.writeVendorFile(VendorFile));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(discovery::MaxVendorFileBytes + (kind == QLatin1String("large") ? 1 : 0)));
        } else if (kind == QLatin1String("file")) {
            QVERIFY(m_fixture.writeVendorFile(content));
        } else {
            QFile file(QDir(m_fixture.folder()).filePath(QStringLiteral("vendors.csv")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(VendorFile);
            file.close();
            QVERIFY(QFile::link(file.fileName(), path));
        }
        Window1* w = Window1::Instance();
        QTRY_VERIFY(w->macCells->settled());
        QCOMPARE(w->MAC_Vendor_Last(), last);
        if (said.isEmpty()) {
            QVERIFY(m_messages.isEmpty());
            QCOMPARE(w->Get_MAC_vendor(QStringLiteral("00-1B-21-00-00-01")), QStringLiteral("Intel Corporate"));
        } else {
            QCOMPARE(m_messages, QStringList{QDir::toNativeSeparators(path) + said});
            QCOMPARE(w->Get_MAC_vendor(QStringLiteral("00-1B-21-00-00-01")), QString());
        }
    }

    // Quitting with a named pipe that nobody writes as the vendor file ends at once. (Were the
    // pipe opened, the quit would wait until the watchdog lets it go.)
    void quitWithUnwrittenPipe()
    {
        UnwrittenPipe pipe(vendorFileIn(m_fixture.folder()));
        QVERIFY(pipe.made());
        Window1* w = Window1::Instance();
        QSemaphore quit;
        std::unique_ptr<QThread> watchdog(QThread::create([&] {
            if (!quit.tryAcquire(1, 20000))
                pipe.letReaderGo();
        }));
        watchdog->start();
        QElapsedTimer timer;
        timer.start();
        delete w;
        const qint64 took = timer.elapsed();
        quit.release();
        QVERIFY(watchdog->wait(60000));
        QVERIFY2(took < 5000, qPrintable(QStringLiteral("%1 ms").arg(took)));
    }

    // Quitting while a long table is being made from the file's content ends the read at once,
    // well before the table would be made. The content handed over is several times what a file
    // may hold, so that making its table alone takes a while.
    void quitWhileTheTableIsMade()
    {
        QVERIFY(m_fixture.writeVendorFile(VendorFile));
        // Rows of random prefixes, as many as in four files at the limit.
        QRandomGenerator random(7);
        QByteArray content;
        content.reserve(4 * discovery::MaxVendorFileBytes + 100);
        while (content.size() < 4 * discovery::MaxVendorFileBytes)
            content += QByteArray::number(random.bounded(1u << 24) | (1u << 24), 16).sliced(1).toUpper()
                       + "\tVendor Industrial Co., Ltd\r\n";
        QSemaphore handedOver;
        platform::setRegularFileReader([&](const QString&, qint64, const std::atomic<bool>&) {
            platform::FileContent file;
            file.status = platform::FileContent::Status::Read;
            file.bytes = content;
            handedOver.release();
            return file;
        });
        const auto systemReader = qScopeGuard([] { platform::setRegularFileReader(nullptr); });
        Window1* w = Window1::Instance();
        QVERIFY(handedOver.tryAcquire(1, 60000));
        QElapsedTimer timer;
        timer.start();
        delete w;
        const qint64 took = timer.elapsed();
        // Against the time the same table takes to make here (sanitizers slow both alike).
        timer.restart();
        discovery::VendorTable table;
        QVERIFY(table.load(content));
        const qint64 making = timer.elapsed();
        QVERIFY2(took < making / 2, qPrintable(QStringLiteral("quit %1 ms, table %2 ms").arg(took).arg(making)));
        QCoreApplication::processEvents();
        QVERIFY(m_messages.isEmpty());
    }

    // A working folder that was deleted is said as the window opens; nothing is read.
    void workingFolderGone()
    {
        QVERIFY(m_fixture.writeVendorFile(VendorFile));
        QVERIFY(QDir(m_fixture.folder()).removeRecursively());
        Window1* w = Window1::Instance();
        QCOMPARE(m_messages, QStringList{QStringLiteral(
                                 "The working folder no longer exists, so mac-vendors-export-tab.csv could not be read.")});
        QCOMPARE(m_interfaceReadsAtMessage, QList<int>{0});
        QVERIFY(w->macCells->settled());
        QCOMPARE(w->MAC_Vendor_Last(), -1);
    }

    // A vendor file in a working folder that this user may not search is there: it cannot be
    // read, and is not said to be missing. Root's privilege searches every folder: ctest runs
    // this once more with every capability dropped.
    void unsearchableFolder()
    {
        QVERIFY(m_fixture.writeVendorFile(VendorFile));
        const QByteArray folder = QFile::encodeName(m_fixture.folder());
        QCOMPARE(::chmod(folder.constData(), 0600), 0);
        const auto searchableAgain = qScopeGuard([&folder] { ::chmod(folder.constData(), 0700); });
        struct stat seen;
        if (::stat(QFile::encodeName(vendorFileIn(m_fixture.folder())).constData(), &seen) == 0)
            QSKIP("this process searches every folder (root's privilege); the run without capabilities covers it");
        Window1* w = Window1::Instance();
        QTRY_VERIFY(w->macCells->settled());
        QCOMPARE(m_messages, QStringList{QDir::toNativeSeparators(vendorFileIn(m_fixture.folder()))
                                         + QStringLiteral(" cannot be read.")});
        QCOMPARE(w->MAC_Vendor_Last(), -1);
    }

    // Quitting while the file is still being read stops the read and ends cleanly.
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
