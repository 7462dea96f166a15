// Where no ICMP socket can be opened, ping falls back to the system's ping program. These
// tests put a scripted "ping" first in PATH and pin that method.
#include "common/isolation.h"
#include "common/processes.h"
#include "platform/shell_command_runner.h"
#include "platform/stand_in_system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMultiHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using platform::ShellCommandRunner;
using platform::standin::EchoMethod;

using testsupport::processGone;

class TestStandInPingProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_path;

    QString argsFile() const { return m_dir.filePath(QStringLiteral("args")); }
    QString pidsFile() const { return m_dir.filePath(QStringLiteral("pids")); }

    // The pings the script has seen start: target address -> process id.
    QMultiHash<QString, QString> startedPings() const
    {
        QMultiHash<QString, QString> pings;
        QFile f(pidsFile());
        if (!f.open(QIODevice::ReadOnly))
            return pings;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                pings.insert(QString::fromLatin1(fields.at(1)), QString::fromLatin1(fields.at(0)));
        }
        return pings;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUELMAR_REQUIRE_ISOLATION();
        QVERIFY(m_dir.isValid());
        // Answers for 198.18.250.2 like iputils' ping, stays silent for every other address.
        const QByteArray script = "#!/bin/sh\n"
                                  "printf '%s\\n' \"$*\" >> '"
                                  + argsFile().toLocal8Bit()
                                  + "'\n"
                                    "for a in \"$@\"; do target=$a; done\n"
                                    "echo \"$$ $target\" >> '"
                                  + pidsFile().toLocal8Bit()
                                  + "'\n"
                                    "if [ \"$target\" = 198.18.250.2 ]; then\n"
                                    "  echo '64 bytes from 198.18.250.2: icmp_seq=1 ttl=63 time=0.210 ms'\n"
                                    "  exit 0\n"
                                    "fi\n"
                                    "exec sleep 30\n";
        QFile f(m_dir.filePath(QStringLiteral("ping")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(script);
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_path = qgetenv("PATH");
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_path);
        platform::standin::setEchoMethod(EchoMethod::SystemProgram);
    }

    void cleanupTestCase()
    {
        platform::standin::setEchoMethod(EchoMethod::Automatic);
        qputenv("PATH", m_path);
    }

    void init()
    {
        QFile::remove(argsFile());
        QFile::remove(pidsFile());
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
};

QTEST_GUILESS_MAIN(TestStandInPingProgram)
#include "tst_stand_in_ping_program.moc"
