// Where no ICMP socket can be opened, ping falls back to the system's ping program. These
// tests put a scripted "ping" first in PATH and pin that method.
#include "common/isolation.h"
#include "platform/shell_command_runner.h"
#include "platform/stand_in_system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::ShellCommandRunner;
using platform::standin::EchoMethod;

class TestStandInPingProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_path;

    QString argsFile() const { return m_dir.filePath(QStringLiteral("args")); }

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
                                    "if [ \"$target\" = 198.18.250.2 ]; then\n"
                                    "  echo '64 bytes from 198.18.250.2: icmp_seq=1 ttl=63 time=0.210 ms'\n"
                                    "  exit 0\n"
                                    "fi\n"
                                    "exec sleep 5\n";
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

    void init() { QFile::remove(argsFile()); }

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
};

QTEST_GUILESS_MAIN(TestStandInPingProgram)
#include "tst_stand_in_ping_program.moc"
