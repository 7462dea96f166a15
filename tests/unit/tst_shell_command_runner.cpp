/*
 * Exercises platform::ShellCommandRunner, which runs one command line per execute call and then
 * exposes its output, exit status and error code, together with its replaceable backend and the
 * ARP table reader platform::standin::runArpTable. The tests cover a plain shell line, the run
 * limit and what it does to child processes, the refusal of lines that begin like an answered
 * command but do not parse, shells ended by a signal, an unreadable neighbour table, and two
 * runners on two threads. init runs QUELMAR_REQUIRE_ISOLATION and clears the backend before every
 * test. Many checks measure wall time in milliseconds, so their bounds leave a margin.
 */
#include "common/isolation.h"
#include "common/processes.h"
#include "platform/shell_command_runner.h"
#include "platform/stand_in_system.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using platform::CommandResult;
using platform::ShellCommandRunner;

using testsupport::processGone;

class TestShellCommandRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Rejected ping lines must not reach the network even if the parser were wrong.
        QUELMAR_REQUIRE_ISOLATION();
        // Clears a backend an earlier test may have installed, so no test inherits a
        // backendTakesEveryRunWithItsLimit lambda.
        ShellCommandRunner::setBackend(nullptr);
    }

    void shellLineRunsWithItsOutputAndStatus()
    {
        ShellCommandRunner runner;
        // Output from both streams lands in result(); exit 3 shows as exitStatus 3, while
        // errorCode stays 0 because the shell ran to its end.
        runner.execute(QStringLiteral("printf 'out\\n'; printf 'err\\n' >&2; exit 3"));
        QCOMPARE(runner.errorCode(), 0);
        QCOMPARE(runner.exitStatus(), 3);
        QVERIFY(runner.result().contains(QLatin1String("out\n")));
        QVERIFY(runner.result().contains(QLatin1String("err\n")));
    }

    void runLimitStopsWithPartialOutput()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        ShellCommandRunner runner;
        // The limit is in milliseconds, as the timing check below reads it.
        runner.setRunLimit(300);
        QElapsedTimer clock;
        clock.start();
        // The background sleep writes its PID to pidFile so the test can check afterwards that the
        // child ended too; wait keeps the shell alive until the limit cuts it.
        runner.execute(QStringLiteral("printf 'partial\\n'; sleep 5 & echo $! > '%1'; wait; printf 'never\\n'").arg(pidFile));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(runner.errorCode(), ShellCommandRunner::ErrorTimedOut);
        // A timed-out run reports exit status -1 and keeps only what was written before the cut,
        // so "never" must be absent.
        QCOMPARE(runner.exitStatus(), -1);
        QCOMPARE(runner.result(), QStringLiteral("partial\n"));
        // Milliseconds: not cut before 300 ms, and long before the 5 s of the command.
        QVERIFY2(elapsed >= 290 && elapsed < 3000, qPrintable(QString::number(elapsed)));

        // The shell's children end with it.
        QFile f(pidFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString pid = QString::fromLatin1(f.readAll()).trimmed();
        QVERIFY(!pid.isEmpty());
        // Polls for up to 2000 ms, since the child may take a moment to disappear after the shell
        // is ended.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 2000);
    }

    void limitAppliesToLaterRunsOnly()
    {
        ShellCommandRunner runner;
        runner.execute(QStringLiteral("sleep 0.2; echo done"));
        QCOMPARE(runner.errorCode(), 0);
        QCOMPARE(runner.result(), QStringLiteral("done\n"));
        // Set between runs, so it applies only from the next execute on; 100 ms is below the 0.5 s
        // sleep, so that run must time out.
        runner.setRunLimit(100);
        runner.execute(QStringLiteral("sleep 0.5; echo done"));
        QCOMPARE(runner.errorCode(), ShellCommandRunner::ErrorTimedOut);
        // Nothing is echoed before the sleep, so the cut leaves an empty result.
        QCOMPARE(runner.result(), QString());
        // NoRunLimit lifts the limit again, letting the 0.2 s sleep finish.
        runner.setRunLimit(ShellCommandRunner::NoRunLimit);
        runner.execute(QStringLiteral("sleep 0.2; echo done"));
        QCOMPARE(runner.errorCode(), 0);
    }

    // Lines that begin like one of the answered commands but are not exactly one of them
    // are refused and run nothing: the marker file stays absent.
    void hostileLinesRunNothing_data()
    {
        QTest::addColumn<QString>("line");
        // %1 becomes the marker path before the line is run.
        QTest::newRow("command in address") << "ping 198.18.250.2;touch %1 -n 1 -w 40";
        QTest::newRow("substitution as address") << "ping $(touch %1) -n 1 -w 40";
        QTest::newRow("backticks") << "ping `touch %1` -n 1 -w 40";
        QTest::newRow("chained after ping") << "ping 198.18.250.2 -n 1 -w 40;touch %1";
        QTest::newRow("or-chained") << "ping 198.18.250.2 -n 1 -w 40 || touch %1";
        QTest::newRow("newline") << "ping 198.18.250.2 -n 1 -w 40\ntouch %1";
        QTest::newRow("glued") << "ping;touch %1";
        QTest::newRow("glued substitution") << "ping$(touch %1)";
        QTest::newRow("arp chained") << "arp -a;touch %1";
        QTest::newRow("arp with pipe") << "arp -a | touch %1";
        QTest::newRow("ipconfig chained") << "ipconfig && touch %1";
        QTest::newRow("start other program") << "start /min touch %1";
        QTest::newRow("start ping chained") << "start /min ping 198.18.250.2 -n 1 & touch %1";
        // Upper case alone is accepted by the parser, so this row is refused for the chained
        // command, not for the case.
        QTest::newRow("upper case") << "PING 198.18.250.2 -n 1 -w 40 ; touch %1";
    }
    void hostileLinesRunNothing()
    {
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("ran"));
        ShellCommandRunner runner;
        runner.execute(line.arg(marker));
        // A refused line still yields a non-zero exit status and a message beginning "Bad ", never
        // the "(0%" figure of a fully answered ping.
        QVERIFY(runner.exitStatus() != 0);
        QCOMPARE(runner.errorCode(), ShellCommandRunner::ErrorRefused);
        QVERIFY(runner.result().startsWith(QLatin1String("Bad ")));
        QVERIFY(!runner.result().contains(QLatin1String("(0%")));
        QVERIFY(!QFile::exists(marker));

        // The same marker through a plain shell line does appear: the check above can fail.
        runner.execute(QStringLiteral("touch '%1'").arg(marker));
        // This run, after the refused one, proves the marker path is writable, so the absence
        // checked above means something.
        QCOMPARE(runner.exitStatus(), 0);
        QVERIFY(QFile::exists(marker));
    }

    void malformedPingLinesAreRefused_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("count zero") << "ping 198.18.250.2 -n 0 -w 40";
        QTest::newRow("missing wait") << "ping 198.18.250.2 -n 1";
        QTest::newRow("host name") << "ping localhost -n 1 -w 40";
        QTest::newRow("bad field") << "ping 198.18.250.300 -n 1 -w 40";
        // The start /min ping form takes only -n 1, so count 2 is refused rather than run.
        QTest::newRow("start with count 2") << "start /min ping 198.18.250.2 -n 2";
    }
    void malformedPingLinesAreRefused()
    {
        QFETCH(QString, line);
        ShellCommandRunner runner;
        QElapsedTimer clock;
        clock.start();
        runner.execute(line);
        // Refused ping lines report exit status exactly 1.
        QCOMPARE(runner.exitStatus(), 1);
        QCOMPARE(runner.errorCode(), ShellCommandRunner::ErrorRefused);
        QVERIFY2(runner.result().startsWith(QLatin1String("Bad ")), qPrintable(runner.result()));
        // No "Pinging" header: nothing was sent.
        QVERIFY(!runner.result().contains(QLatin1String("Pinging")));
    }

    // Error code 0 means the command ran to its end: a shell that is ended by a signal did not.
    void shellEndedBySignalIsAnError_data()
    {
        QTest::addColumn<QString>("line");
        // $$ is the shell's own PID, so the shell kills itself midway and "after" is never
        // printed.
        QTest::newRow("killed") << "printf 'before\\n'; kill -KILL $$; printf 'after\\n'";
        QTest::newRow("aborted") << "printf 'before\\n'; kill -ABRT $$; printf 'after\\n'";
    }
    void shellEndedBySignalIsAnError()
    {
        QFETCH(QString, line);
        ShellCommandRunner runner;
        runner.execute(line);
        // A shell ended by a signal gives ErrorCrashed and exit status -1 while keeping the output
        // written before the signal.
        QCOMPARE(runner.errorCode(), ShellCommandRunner::ErrorCrashed);
        QCOMPARE(runner.exitStatus(), -1);
        QCOMPARE(runner.result(), QStringLiteral("before\n"));
        // The next run on the same runner starts clean.
        runner.execute(QStringLiteral("exit 0"));
        QCOMPARE(runner.errorCode(), 0);
        QCOMPARE(runner.exitStatus(), 0);
    }

    // "arp -a" that cannot read the neighbour table did not run to its end; an empty table
    // is an answer (exit status 1, as on Windows), not an error.
    void arpTableThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("exitStatus");
        // "missing" names no file in the directory, "folder" is a directory and "empty" holds only
        // a header; the first two are unreadable, and all three exit with status 1.
        QTest::newRow("missing") << "missing" << ShellCommandRunner::ErrorUnreadable << 1;
        QTest::newRow("a folder in its place") << "folder" << ShellCommandRunner::ErrorUnreadable << 1;
        QTest::newRow("empty table") << "empty" << 0 << 1;
    }
    void arpTableThatCannotBeRead()
    {
        QFETCH(QString, name);
        QFETCH(int, errorCode);
        QFETCH(int, exitStatus);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QFile empty(dir.filePath(QStringLiteral("empty")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        // Only the header line of the kernel's ARP table text, with no entry rows beneath it.
        empty.write("IP address       HW type     Flags       HW address            Mask     Device\n");
        empty.close();

        // Called directly with a file path, bypassing the runner.
        const CommandResult r = platform::standin::runArpTable(dir.filePath(name));
        QCOMPARE(r.errorCode, errorCode);
        QCOMPARE(r.exitStatus, exitStatus);
        // Every variant still ends with CRLF and, having no entries, prints no "Interface:" block.
        QVERIFY(r.output.endsWith(QLatin1String("\r\n")));
        QVERIFY(!r.output.contains(QLatin1String("Interface:")));
    }

    void backendTakesEveryRunWithItsLimit()
    {
        QStringList seen;
        // The backend receives each line with the runner's current limit, and its CommandResult is
        // passed on unchanged, including exit status 7 and error code 9.
        ShellCommandRunner::setBackend([&seen](const QString& line, int limit) {
            seen << QStringLiteral("%1@%2").arg(line).arg(limit);
            CommandResult r;
            r.output = QStringLiteral("canned");
            r.exitStatus = 7;
            r.errorCode = 9;
            return r;
        });
        ShellCommandRunner runner;
        runner.setRunLimit(50);
        runner.execute(QStringLiteral("ping 198.18.250.2 -n 1 -w 40"));
        // Cleared before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the lambda installed with a reference to the local list.
        ShellCommandRunner::setBackend(nullptr);
        // "line@50" shows the limit reached the backend exactly as set.
        QCOMPARE(seen, QStringList{QStringLiteral("ping 198.18.250.2 -n 1 -w 40@50")});
        QCOMPARE(runner.result(), QStringLiteral("canned"));
        QCOMPARE(runner.exitStatus(), 7);
        QCOMPARE(runner.errorCode(), 9);
    }

    // Two runners on two threads at once keep their own limits and results.
    void runnersOnTwoThreadsShareNothing()
    {
        // Each thread writes only its own variables, and they are read only after both joins.
        CommandResult slow, quick;
        qint64 slowMs = 0, quickMs = 0;
        QElapsedTimer clock;
        clock.start();
        std::thread a([&] {
            ShellCommandRunner runner;
            // Only thread a has a limit: 400 ms cuts its 5 s sleep, while b runs its 0.6 s to the
            // end.
            runner.setRunLimit(400);
            QElapsedTimer t;
            t.start();
            runner.execute(QStringLiteral("echo slow-begins; sleep 5; echo slow-never"));
            slowMs = t.elapsed();
            slow = {runner.result(), runner.exitStatus(), runner.errorCode()};
        });
        std::thread b([&] {
            ShellCommandRunner runner;
            QElapsedTimer t;
            t.start();
            runner.execute(QStringLiteral("sleep 0.6; echo quick-ends; exit 4"));
            quickMs = t.elapsed();
            quick = {runner.result(), runner.exitStatus(), runner.errorCode()};
        });
        a.join();
        b.join();
        // Run one after the other, the two would take at least 400 + 600 ms, so a total below that
        // shows they overlapped.
        const qint64 total = clock.elapsed();
        QCOMPARE(slow.output, QStringLiteral("slow-begins\n"));
        QCOMPARE(slow.errorCode, ShellCommandRunner::ErrorTimedOut);
        // 590 ms lies above a's 400 ms limit but below b's 600 ms sleep, so a's limit was not
        // stretched to wait for b.
        QVERIFY2(slowMs < 590, qPrintable(QString::number(slowMs)));
        QCOMPARE(quick.output, QStringLiteral("quick-ends\n"));
        QCOMPARE(quick.exitStatus, 4);
        QCOMPARE(quick.errorCode, 0);
        // b's 0.6 s sleep, less a small tolerance.
        QVERIFY(quickMs >= 590);
        // They ran side by side, not one after the other.
        QVERIFY2(total < 400 + 600, qPrintable(QString::number(total)));
    }
};

// Unlike the other test files, this one creates a QCoreApplication.
QTEST_GUILESS_MAIN(TestShellCommandRunner)
#include "tst_shell_command_runner.moc"
