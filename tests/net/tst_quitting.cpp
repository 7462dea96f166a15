// The real program ends when its user presses Quit or closes the main window, during the first
// scan (which runs as the main window opens) and after it. The program runs as a process of its
// own on the offscreen platform; a stand-in for the user inside it (tests/test_user) acts.
#include "common/isolation.h"
#include "common/device_simulator_client.h"
#include "common/test_hosts.h"
#include "platform/network_interfaces.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Simulator = testsupport::DeviceSimulator;
using testsupport::TestHost;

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
};

QTEST_GUILESS_MAIN(TestQuitting)
#include "tst_quitting.moc"
