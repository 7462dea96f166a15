/*
 * Test-side client of the device simulator process. start launches it with its listen ports,
 * answer rules and an exit timeout, waits for its "ready" line, then proves the UDP path with a
 * sync marker. The simulator writes one stdout line per datagram it receives ("rx") or sends
 * ("tx"). read splits the buffered output into lines, and parse files them into the received and
 * sent lists, keeping sync markers apart. Each accessor reads pending output first, so its result
 * includes everything written so far.
 */
#include "common/device_simulator_client.h"

#include "common/test_hosts.h"

#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QUdpSocket>

#include <ctime>

namespace testsupport {

namespace {

// Served after the search ports, so a marker seen here means all before it was recorded.
constexpr quint16 SyncPort = 7777;

} // namespace

qint64 monotonicNs()
{
    // A monotonic clock in nanoseconds, unaffected by wall-clock changes, is used for every
    // deadline below.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

QString answerRule(int on, const QByteArray& payload, const QString& more)
{
    // Example: on 9090 with payload bytes 01 02 and nothing more gives "on=9090,hex=0102".
    QString rule = QStringLiteral("on=%1,hex=%2").arg(on).arg(QString::fromLatin1(payload.toHex()));
    if (!more.isEmpty())
        rule += QLatin1Char(',') + more;
    return rule;
}

bool DeviceSimulator::start(TestHost& host, const QStringList& answers, QString* error, int exitAfterS)
{
    const QString program = QStringLiteral(QUELMAR_DEVICE_SIMULATOR);
    // The program path comes from a build-time macro; a missing binary fails with a message that
    // names it.
    if (!QFileInfo(program).isExecutable()) {
        *error = QStringLiteral("device simulator not built: %1").arg(program);
        return false;
    }
    // Kept so that sync can bind to the host's local address and send to its host address.
    m_host = &host;
    QStringList command{program, QStringLiteral("--listen"), QStringLiteral("9090,8001,991,%1").arg(SyncPort),
                        QStringLiteral("--exit-after"), QString::number(exitAfterS)};
    for (const QString& a : answers)
        command << QStringLiteral("--answer") << a;
    if (m_arpReplyMs)
        command << QStringLiteral("--arp-reply") << host.hostInterface() + QLatin1Char(':') + QString::number(*m_arpReplyMs);
    m_process = host.spawn(command);
    // Each pass waits up to 5 s for output; a process that has ended or stays silent that long
    // fails the start.
    while (!m_ready) {
        if (m_process->state() == QProcess::NotRunning || !m_process->waitForReadyRead(5000)) {
            *error = QStringLiteral("simulator did not start");
            return false;
        }
        read();
    }
    // The link is proven before a test sends anything that must arrive.
    if (!sync()) {
        *error = QStringLiteral("simulator not reachable");
        return false;
    }
    return true;
}

bool DeviceSimulator::sync()
{
    QUdpSocket marker;
    // Port 0 lets the system pick any free local port.
    if (!marker.bind(QHostAddress(m_host->localAddress()), 0))
        return false;
    // The counter makes every tag new, so a marker from an earlier sync cannot satisfy this one.
    const QByteArray tag = "quelmar-sync-" + QByteArray::number(++m_syncs);
    // Up to 50 sends, each given 100 ms in 20 ms waits, about 5 s in all; a lost datagram is
    // simply sent again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        marker.writeDatagram(tag, QHostAddress(m_host->hostAddress()), SyncPort);
        const qint64 until = monotonicNs() + 100'000'000;
        while (monotonicNs() < until) {
            m_process->waitForReadyRead(20);
            read();
            if (m_syncSeen.contains(tag))
                return true;
        }
    }
    return false;
}

bool DeviceSimulator::waitForSent(qsizetype count, int timeoutMs)
{
    const qint64 until = monotonicNs() + qint64(timeoutMs) * 1'000'000;
    read();
    // Polls in 50 ms steps; the final comparison decides the result, so a count already reached
    // returns true at once.
    while (m_sent.size() < count && monotonicNs() < until) {
        m_process->waitForReadyRead(50);
        read();
    }
    return m_sent.size() >= count;
}

QList<DeviceSimulator::Received> DeviceSimulator::received()
{
    read();
    return m_received;
}

QList<qint64> DeviceSimulator::sentTimes()
{
    read();
    QList<qint64> times;
    times.reserve(m_sent.size());
    for (const Sent& s : std::as_const(m_sent))
        times << s.t;
    return times;
}

QList<DeviceSimulator::Sent> DeviceSimulator::sent()
{
    read();
    return m_sent;
}

void DeviceSimulator::clear()
{
    // Output already written is parsed before the lists are emptied, so it cannot turn up after
    // the clear.
    read();
    m_received.clear();
    m_sent.clear();
}

void DeviceSimulator::read()
{
    m_buffer += m_process->readAllStandardOutput();
    qsizetype end;
    // Only complete lines are parsed; a partial trailing line waits in m_buffer for its newline.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        parse(line);
    }
}

void DeviceSimulator::parse(const QByteArray& line)
{
    if (line == "ready") {
        m_ready = true;
        return;
    }
    QHash<QByteArray, QByteArray> fields;
    const QList<QByteArray> parts = line.split(' ');
    for (const QByteArray& part : parts) {
        const qsizetype eq = part.indexOf('=');
        // eq > 0 skips the leading rx or tx word and any part without a name before '='.
        if (eq > 0)
            fields.insert(part.left(eq), part.mid(eq + 1));
    }
    if (parts.value(0) == "tx") {
        // A tx line yields its "from" value and its time t; other fields are ignored.
        m_sent << Sent{QString::fromLatin1(fields.value("from")), fields.value("t").toLongLong()};
        return;
    }
    // Lines other than ready, tx and rx are dropped.
    if (parts.value(0) != "rx")
        return;
    Received r;
    r.port = fields.value("port").toInt();
    const QList<QByteArray> source = fields.value("src").split(':');
    r.source = QString::fromLatin1(source.value(0));
    // src is address:port; with no port, the empty value gives 0.
    r.sourcePort = source.value(1).toInt();
    r.destination = QString::fromLatin1(fields.value("dst"));
    r.ttl = fields.value("ttl").toInt();
    r.t = fields.value("t").toLongLong();
    r.payload = QByteArray::fromHex(fields.value("hex"));
    // Markers are kept apart, so the received list holds only test traffic.
    if (r.port == SyncPort)
        m_syncSeen << r.payload;
    else
        m_received << r;
}

} // namespace testsupport
