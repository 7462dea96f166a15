// The real program ends when its user presses Quit or closes the main window, during the first
// scan (which runs as the main window opens) and after it. The program runs as a process of its
// own on the offscreen platform; a stand-in for the user inside it (tests/test_user) acts.
#include "common/isolation.h"
#include "common/device_simulator_client.h"
#include "common/test_hosts.h"
#include "platform/network_interfaces.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Simulator = testsupport::DeviceSimulator;
using testsupport::TestHost;

namespace {

// An X server of the test's own, for runs that need the window system's own events: the
// offscreen platform has none. It picks a free display number and says which.
class XServer
{
public:
    XServer() = default;
    ~XServer()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }
    Q_DISABLE_COPY_MOVE(XServer)

    bool start()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1280x1024x24")});
        if (!m_server.waitForStarted())
            return false;
        // The number comes once the server takes connections.
        const QDeadlineTimer deadline(20000);
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running && !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        const QByteArray number = m_server.readLine().trimmed();
        m_display = number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
        return !m_display.isEmpty();
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

class TestQuitting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QUELMAR_REQUIRE_ISOLATION(); }

    void quitEndsTheProgram_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("duringFirstScan");
        QTest::newRow("Quit during the first scan") << "quit" << true;
        QTest::newRow("close box during the first scan") << "close" << true;
        QTest::newRow("Quit after the first scan") << "quit" << false;
        QTest::newRow("close box after the first scan") << "close" << false;
    }

    void quitEndsTheProgram()
    {
        QFETCH(QString, action);
        QFETCH(bool, duringFirstScan);

        // Two links, so that the first scan lasts about 300 ms; the simulators show how far it got.
        TestHost host1(1);
        TestHost host2(2);
        START_HOST(host1);
        START_HOST(host2);
        Simulator sim1;
        Simulator sim2;
        START_SIMULATOR(sim1, host1, {});
        START_SIMULATOR(sim2, host2, {});
        const QList<platform::InterfaceAddress> order = platform::ownIPv4Interfaces();
        QCOMPARE(order.size(), 2);
        const bool host1First = order.first().addressText() == host1.localAddress();
        Simulator& first = host1First ? sim1 : sim2;
        Simulator& last = host1First ? sim2 : sim1;

        // A vendor file in the working directory, so that no message box holds up the opening.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile vendors(folder.filePath(QStringLiteral("mac-vendors-export-tab.csv")));
        QVERIFY(vendors.open(QIODevice::WriteOnly));
        vendors.write("02-AA-BB\tTest Vendor\n");
        vendors.close();

        QProcess quelmar;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QUELMAR_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                   QStringLiteral("quelmartestuser:%1@%2").arg(action, duringFirstScan ? "open" : "stdin"));
        env.remove(QStringLiteral("DISPLAY"));
        quelmar.setProcessEnvironment(env);
        quelmar.setWorkingDirectory(folder.path());
        quelmar.setProcessChannelMode(QProcess::MergedChannels);
        quelmar.start(QStringLiteral(QUELMAR_BINARY), QStringList());
        QVERIFY(quelmar.waitForStarted());
        const auto output = [&quelmar] { return QString::fromLocal8Bit(quelmar.readAll()); };

        if (!duringFirstScan) {
            // The first scan has sent its last request; the user acts once it has ended.
            QTRY_COMPARE_WITH_TIMEOUT(last.received().size(), 3, 20000);
            QVERIFY2(quelmar.state() == QProcess::Running, qPrintable(output()));
            quelmar.write("go\n");
        }

        const bool ended = quelmar.waitForFinished(20000);
        const QString said = output();
        if (!ended) {
            quelmar.kill();
            quelmar.waitForFinished();
        }
        QVERIFY2(ended, qPrintable(QStringLiteral("the program did not end: ") + said));
        QVERIFY2(said.contains(QStringLiteral("user: ") + action), qPrintable(said));
        QCOMPARE(quelmar.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quelmar.exitCode(), 0);

        QVERIFY(sim1.sync());
        QVERIFY(sim2.sync());
        if (duringFirstScan) {
            // It quit while the first interface's requests went out: nothing went further.
            QVERIFY(!first.received().isEmpty());
            QCOMPARE(last.received().size(), 0);
        } else {
            QCOMPARE(first.received().size(), 3);
            QCOMPARE(last.received().size(), 3);
        }
    }

    // The window manager's close request for the main window while a modal window blocks it:
    // Qt drops it before the window sees it. One request ends the program all the same,
    // which neither the start-up message box nor the sweep would do by themselves. The
    // program runs on an X server here, so the request comes as the window system's event.
    void closeBoxWhileBlockedEndsTheProgram_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("while the start-up message box is open") << "message";
        QTest::newRow("during a sweep") << "sweep";
    }

    void closeBoxWhileBlockedEndsTheProgram()
    {
        QFETCH(QString, moment);
        XServer x;
        QVERIFY(x.start());
        // A link for the sweep's range: its pings go there, one wait after another.
        TestHost host(1);
        START_HOST(host);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (moment != QLatin1String("message")) {
            QFile vendors(folder.filePath(QStringLiteral("mac-vendors-export-tab.csv")));
            QVERIFY(vendors.open(QIODevice::WriteOnly));
            vendors.write("02-AA-BB\tTest Vendor\n");
        }

        QProcess quelmar;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QUELMAR_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("quelmartestuser:wmclose@") + moment);
        quelmar.setProcessEnvironment(env);
        quelmar.setWorkingDirectory(folder.path());
        quelmar.setProcessChannelMode(QProcess::MergedChannels);
        quelmar.start(QStringLiteral(QUELMAR_BINARY), QStringList());
        QVERIFY(quelmar.waitForStarted());

        QString said;
        const QDeadlineTimer deadline(60000);
        while (!said.contains(QStringLiteral("user: wmclose")) && quelmar.state() == QProcess::Running
               && !deadline.hasExpired()) {
            quelmar.waitForReadyRead(100);
            said += QString::fromLocal8Bit(quelmar.readAll());
        }
        QVERIFY2(said.contains(QStringLiteral("user: wmclose")), qPrintable(said));
        QElapsedTimer sinceClose;
        sinceClose.start();

        // Neither the box nor the window ever goes by itself: an end is the request carried out.
        const bool ended = quelmar.waitForFinished(20000);
        said += QString::fromLocal8Bit(quelmar.readAll());
        if (!ended) {
            quelmar.kill();
            quelmar.waitForFinished();
        }
        QVERIFY2(ended, qPrintable(QStringLiteral("the program did not end: ") + said));
        qInfo("ended %lld ms after the close request", sinceClose.elapsed());
        QVERIFY2(!said.contains(QStringLiteral("no X11 connection")), qPrintable(said));
        QCOMPARE(quelmar.exitStatus(), QProcess::NormalExit);
        QCOMPARE(quelmar.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestQuitting)
#include "tst_quitting.moc"
