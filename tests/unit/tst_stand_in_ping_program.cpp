// Where no ICMP socket can be opened, ping falls back to the system's ping program. These
// tests put a scripted "ping" first in PATH and pin that method.
#include "common/isolation.h"
#include "common/ping_program.h"
#include "common/processes.h"
#include "platform/shell_command_runner.h"
#include "platform/stand_in_system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMultiHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using platform::ShellCommandRunner;
using platform::standin::MostStartedPings;

using testsupport::processGone;
using testsupport::processReaped;

class TestStandInPingProgram : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::PingProgram> m_ping;

    QString argsFile() const { return m_ping->argsFile(); }
    QMultiHash<QString, QString> startedPings() const { return m_ping->started(); }

private Q_SLOTS:
    void initTestCase()
    {
        QUELMAR_REQUIRE_ISOLATION();
        m_ping = std::make_unique<testsupport::PingProgram>();
        QVERIFY(m_ping->ready());
    }

    void cleanupTestCase() { m_ping.reset(); }

    void init() { m_ping->clear(); }

    // No test leaves a ping of this process running for the next.
    void cleanup()
    {
        platform::endDetachedPings();
        QTRY_COMPARE_WITH_TIMEOUT(platform::standin::startedPingsRunning(), 0, 5000);
    }

    void answeredEchoIsReported()
    {
        ShellCommandRunner runner;
        runner.execute(QStringLiteral("ping 198.18.250.2 -n 1 -w 1000"));
        QCOMPARE(runner.errorCode(), 0);
        QCOMPARE(runner.exitStatus(), 0);
        QVERIFY2(runner.result().contains(QLatin1String("Reply from 198.18.250.2: bytes=32 ")), qPrintable(runner.result()));
        QVERIFY(runner.result().contains(QLatin1String("TTL=63\r\n")));
        QVERIFY(runner.result().indexOf(QLatin1String("(0% loss)")) > 0);
        // The address goes to the program as one argument of its own, never through a shell.
        QFile args(argsFile());
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("-n -c 1 -W 1 198.18.250.2\n"));
    }

    void silentEchoIsCutAtTheWait()
    {
        ShellCommandRunner runner;
        QElapsedTimer clock;
        clock.start();
        runner.execute(QStringLiteral("ping 198.18.250.77 -n 1 -w 100"));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(runner.errorCode(), 0);
        QCOMPARE(runner.exitStatus(), 1);
        QVERIFY(runner.result().contains(QLatin1String("Request timed out.")));
        QVERIFY(runner.result().contains(QLatin1String("(100% loss)")));
        QVERIFY2(elapsed >= 95 && elapsed < 2000, qPrintable(QString::number(elapsed)));
    }

    void runLimitCutsTheProgram()
    {
        ShellCommandRunner runner;
        runner.setRunLimit(80);
        QElapsedTimer clock;
        clock.start();
        runner.execute(QStringLiteral("ping 198.18.250.77 -n 1 -w 3000"));
        QVERIFY2(runner.errorCode() == ShellCommandRunner::ErrorTimedOut,
                 qPrintable(QStringLiteral("%1 ms: %2").arg(clock.elapsed()).arg(runner.result())));
        QVERIFY(!runner.result().contains(QLatin1String("(0%")));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    void startPingLaunchesTheProgramWithoutWaiting()
    {
        ShellCommandRunner runner;
        QElapsedTimer clock;
        clock.start();
        runner.execute(QStringLiteral("start /min ping 198.18.250.77 -n 1"));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(runner.exitStatus(), 0);
        const auto recorded = [this] {
            QFile args(argsFile());
            return args.open(QIODevice::ReadOnly) ? args.readAll() : QByteArray();
        };
        QTRY_COMPARE(recorded(), QByteArray("-n -c 1 198.18.250.77\n"));
    }

    // Without any way to send an echo request the ping did not run at all.
    void noPingProgramAtAll_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("ping") << "ping 198.18.250.2 -n 1 -w 100";
        QTest::newRow("start ping") << "start /min ping 198.18.250.2 -n 1";
    }
    void noPingProgramAtAll()
    {
        QFETCH(QString, line);
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toLocal8Bit());
        ShellCommandRunner runner;
        runner.execute(line);
        qputenv("PATH", path);
        QCOMPARE(runner.errorCode(), ShellCommandRunner::ErrorNotStarted);
        QCOMPARE(runner.exitStatus(), 1);
        QVERIFY(!runner.result().contains(QLatin1String("(0%")));
    }

    // Every lookup asks for a background ping. In a process of its own: at most one ping per
    // address runs at a time, their output never reaches ours, and none is left at exit.
    void backgroundPingsOnePerAddressQuietAndEndedAtExit()
    {
        QProcess program;
        program.start(QStringLiteral(QUELMAR_RUN_COMMANDS), {});
        QVERIFY(program.waitForStarted());
        const auto ask = [&program](const char* address) {
            program.write(QByteArray("start /min ping ") + address + " -n 1\n");
        };
        // Two silent addresses (their pings keep running) and one that answers at once.
        ask("198.18.250.77");
        ask("198.18.250.77");
        ask("198.18.250.78");
        ask("198.18.250.77");
        ask("198.18.250.2");
        QTRY_COMPARE(startedPings().size(), 3);
        QTest::qWait(300); // time for a wrongly started second ping to show up
        QMultiHash<QString, QString> pings = startedPings();
        QCOMPARE(pings.count(QStringLiteral("198.18.250.77")), 1);
        QCOMPARE(pings.count(QStringLiteral("198.18.250.78")), 1);
        QCOMPARE(pings.count(QStringLiteral("198.18.250.2")), 1);

        // Once the answered ping has ended, the next request for its address starts another;
        // the silent one still runs, so it gets none.
        QElapsedTimer waiting;
        waiting.start();
        while (startedPings().count(QStringLiteral("198.18.250.2")) < 2 && waiting.elapsed() < 10000) {
            ask("198.18.250.2");
            ask("198.18.250.77");
            QTest::qWait(50);
        }
        pings = startedPings();
        QCOMPARE(pings.count(QStringLiteral("198.18.250.2")), 2);
        QCOMPARE(pings.count(QStringLiteral("198.18.250.77")), 1);

        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        for (const QByteArray& status : program.readAllStandardError().trimmed().split('\n'))
            QCOMPARE(status, QByteArray("0 0"));
        for (const QString& pid : std::as_const(pings))
            QVERIFY2(processGone(pid), qPrintable(pid));
    }
    // A burst of lookups from more addresses than may be pinged at once: MostStartedPings run,
    // the others are not started, and that is no failure; once they have ended, a new one
    // starts again.
    void startedPingsAreBounded()
    {
        const int asked = MostStartedPings + 36;
        ShellCommandRunner runner;
        for (int i = 0; i < asked; ++i) {
            runner.execute(QStringLiteral("start /min ping 198.18.251.%1 -n 1").arg(i + 1));
            QCOMPARE(runner.errorCode(), 0);
            QCOMPARE(runner.exitStatus(), 0);
        }
        // Every start has been made by now; the script notes its run a little later.
        QTRY_COMPARE(startedPings().size(), MostStartedPings);
        const QMultiHash<QString, QString> pings = startedPings();
        for (const QString& pid : pings)
            QVERIFY2(!processGone(pid), qPrintable(pid));
        QCOMPARE(platform::standin::startedPingsRunning(), MostStartedPings);

        platform::endDetachedPings();
        for (const QString& pid : pings)
            QTRY_VERIFY2_WITH_TIMEOUT(processReaped(pid), qPrintable(pid), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(platform::standin::startedPingsRunning(), 0, 5000);
        runner.execute(QStringLiteral("start /min ping 198.18.251.%1 -n 1").arg(asked + 1));
        QTRY_COMPARE(startedPings().size(), MostStartedPings + 1);
    }

    // A ping that has ended is reaped without waiting for the next start: no zombie is left.
    void endedPingIsReaped()
    {
        ShellCommandRunner runner;
        runner.execute(QStringLiteral("start /min ping 198.18.250.2 -n 1"));
        QTRY_COMPARE(startedPings().size(), 1);
        const QString pid = startedPings().value(QStringLiteral("198.18.250.2"));
        QTRY_VERIFY2_WITH_TIMEOUT(processReaped(pid), qPrintable(pid), 5000);
    }

    // The program ended by a signal: its pings end with it, and the signal ends it as before.
    void pingsEndWithTheProgramOnASignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void pingsEndWithTheProgramOnASignal()
    {
        QFETCH(int, signal);
        QProcess program;
        // As a program started from a shell gets them, also where ours ignores one.
        program.setChildProcessModifier([] {
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGHUP, SIG_DFL);
        });
        program.start(QStringLiteral(QUELMAR_RUN_COMMANDS), {});
        QVERIFY(program.waitForStarted());
        for (const char* address : {"198.18.250.77", "198.18.250.78", "198.18.250.79"})
            program.write(QByteArray("start /min ping ") + address + " -n 1\n");
        QTRY_COMPARE(startedPings().size(), 3);
        const QMultiHash<QString, QString> pings = startedPings();
        for (const QString& pid : pings)
            QVERIFY2(!processGone(pid), qPrintable(pid));

        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(program.exitCode(), signal);
        for (const QString& pid : pings)
            QTRY_VERIFY2_WITH_TIMEOUT(processGone(pid), qPrintable(pid), 5000);
    }
};

QTEST_GUILESS_MAIN(TestStandInPingProgram)
#include "tst_stand_in_ping_program.moc"
