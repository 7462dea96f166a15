#pragma once

#include "common/test_hosts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// The clock the device simulator stamps its lines with; it is the same in every namespace.
qint64 monotonicNs();

// One datagram the simulator received on a search port.
struct Received
{
    int port = 0;
    QString source;
    int sourcePort = 0;
    QString destination;
    int ttl = -1;
    qint64 t = 0;
    QByteArray payload;
};

// An --answer rule of the simulator: `payload` sent when a request arrives on port `on`;
// `more` adds options such as "delay=20,from=198.18.1.7".
QString answerRule(int on, const QByteArray& payload, const QString& more = {});

// One device simulator (tests/simulator) running in a test host.
class Simulator final
{
public:
    static constexpr quint16 SyncPort = 7777;

    // Starts it in `host` with its --answer rules and proves the link. Returns false with a
    // message in `error` on failure.
    bool start(TestHost& host, const QStringList& answers, QString* error);

    // Returns once every datagram sent to the simulator before this call has been recorded:
    // a marker goes to a port that is served after the others.
    bool sync();

    // What the simulator received on the search ports, in order of arrival.
    QList<Received> received();
    // When it sent its answers.
    QList<qint64> sentTimes();
    void clear();

private:
    void read();
    void parse(const QByteArray& line);

    TestHost* m_host = nullptr;
    QProcess* m_process = nullptr;
    QByteArray m_buffer;
    bool m_ready = false;
    int m_syncs = 0;
    QList<QByteArray> m_syncSeen;
    QList<Received> m_received;
    QList<qint64> m_sent;
};

} // namespace testsupport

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
