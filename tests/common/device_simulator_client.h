#pragma once

#include <QTest>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

namespace testsupport {

class TestHost;

// The clock the device simulator stamps its lines with (CLOCK_MONOTONIC, in nanoseconds); it
// is the same in every network namespace of the machine.
qint64 monotonicNs();

// One --answer rule for the simulator: answer each request on port `on` with `payload`.
// `more` adds further key=value items ("delay=20,from=198.18.1.7").
QString answerRule(int on, const QByteArray& payload, const QString& more = {});

// One device simulator (tests/simulator) running in a test host: it records what reaches the
// search ports and sends the answers it was given. Used by the network tests and the benchmarks.
class DeviceSimulator final
{
public:
    // One datagram the simulator received on a search port.
    struct Received
    {
        int port = 0;
        QString source;
        int sourcePort = 0;
        QString destination;
        int ttl = -1;
        qint64 t = 0; // monotonicNs() at arrival
        QByteArray payload;
    };

    // Before start(): the simulator, not the host's kernel, answers the ARP requests for the
    // host's addresses, `delayMs` after each (-1: never), as a device whose replies come late.
    void setArpReply(int delayMs) { m_arpReplyMs = delayMs; }

    // Starts the simulator in `host` with the given answer rules and proves the link to it.
    // It stops by itself after `exitAfterS` seconds, and at the latest when the host goes away.
    bool start(TestHost& host, const QStringList& answers, QString* error, int exitAfterS = 120);

    // Returns once every datagram sent to the simulator before this call has been recorded:
    // a marker goes to a port that is served after the others.
    bool sync();

    // Waits until the simulator has sent `count` answers since the last clear().
    bool waitForSent(qsizetype count, int timeoutMs);

    // What the simulator received on the search ports, in order of arrival.
    QList<Received> received();
    // When it sent each answer (monotonicNs()), in order.
    QList<qint64> sentTimes();
    // Each answer it sent: the rule's from= address ("listener" when it had none) and when.
    struct Sent
    {
        QString from;
        qint64 t = 0;
    };
    QList<Sent> sent();
    // Forgets what was received and sent so far.
    void clear();

private:
    void read();
    void parse(const QByteArray& line);

    TestHost* m_host = nullptr;
    QProcess* m_process = nullptr;
    QByteArray m_buffer;
    bool m_ready = false;
    int m_syncs = 0;
    std::optional<int> m_arpReplyMs;
    QList<QByteArray> m_syncSeen;
    QList<Received> m_received;
    QList<Sent> m_sent;
};

} // namespace testsupport

// Test steps that start a host or a simulator and fail the test with the reason.
#define START_HOST(host)                                                                                  \
    do {                                                                                                  \
        QString error_;                                                                                   \
        QVERIFY2((host).start(&error_), qPrintable(error_));                                             \
    } while (false)

// The answers are given as a braced list.
#define START_SIMULATOR(sim, host, ...)                                                                   \
    do {                                                                                                  \
        QString error_;                                                                                   \
        const QStringList answers_ __VA_ARGS__;                                                           \
        QVERIFY2((sim).start((host), answers_, &error_), qPrintable(error_));                            \
    } while (false)
