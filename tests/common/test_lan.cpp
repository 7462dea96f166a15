/*
 * Builds a simulated LAN: a bridge in this namespace carrying this side's own address, plus one
 * namespace per added machine. Each machine's veth pair has one end attached to the bridge.
 * Everything is done by running the ip tool, and start must succeed before addHost, which needs
 * the bridge. The destructor deletes the machines' namespaces, which takes their veth pairs with
 * them, then the bridge.
 */
#include "common/test_lan.h"
#include "common/isolation.h"
#include "common/test_hosts.h"

#include <QCoreApplication>

namespace testsupport {

TestLan::TestLan(int number, const QString& subnet, int ownHost)
    : m_number(number)
    , m_subnet(subnet)
    , m_ownHost(ownHost)
    , m_bridge(QStringLiteral("qml%1").arg(number))
{
}

TestLan::~TestLan()
{
    for (const QString& ns : std::as_const(m_namespaces))
        runTool(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), ns});
    if (m_made)
        runTool(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), m_bridge});
}

// On failure `error` (not null) gets the command and its merged output.
bool TestLan::ip(const QStringList& args, QString* error)
{
    QString out;
    if (runTool(QStringLiteral("ip"), args, &out) == 0)
        return true;
    *error = QStringLiteral("ip %1 failed: %2").arg(args.join(QLatin1Char(' ')), out.trimmed());
    return false;
}

bool TestLan::start(QString* error)
{
    if (const QString problem = isolationProblem(); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    if (!ip({QStringLiteral("link"), QStringLiteral("add"), m_bridge, QStringLiteral("type"), QStringLiteral("bridge")},
            error))
        return false;
    // Set as soon as the bridge exists, so the destructor removes it even if the address step or
    // the up step fails.
    m_made = true;
    return ip({QStringLiteral("addr"), QStringLiteral("add"), ownAddress() + QStringLiteral("/24"), QStringLiteral("brd"),
               QStringLiteral("+"), QStringLiteral("dev"), m_bridge},
              error)
           && ip({QStringLiteral("link"), QStringLiteral("set"), m_bridge, QStringLiteral("up")}, error);
}

bool TestLan::addHost(const QList<int>& hosts, const QString& mac, bool answersPing, QString* error)
{
    if (hosts.isEmpty()) {
        *error = QStringLiteral("a host needs an address");
        return false;
    }
    const int first = hosts.constFirst();
    // Names come from the LAN number and the first address number. A second host with the same
    // first number fails at netns add, since that namespace already exists.
    const QString ns = QStringLiteral("qm%1l%2h%3").arg(QCoreApplication::applicationPid()).arg(m_number).arg(first);
    const QString port = QStringLiteral("qml%1h%2").arg(m_number).arg(first);
    const QString peer = QStringLiteral("qml%1p%2").arg(m_number).arg(first);
    if (!ip({QStringLiteral("netns"), QStringLiteral("add"), ns}, error))
        return false;
    // Recorded straight away so the destructor deletes the namespace even when a later step fails.
    m_namespaces << ns;
    QList<QStringList> steps{
        {QStringLiteral("link"), QStringLiteral("add"), port, QStringLiteral("type"), QStringLiteral("veth"),
         QStringLiteral("peer"), QStringLiteral("name"), peer},
        {QStringLiteral("link"), QStringLiteral("set"), peer, QStringLiteral("netns"), ns},
        {QStringLiteral("link"), QStringLiteral("set"), port, QStringLiteral("master"), m_bridge},
        {QStringLiteral("link"), QStringLiteral("set"), port, QStringLiteral("up")},
    };
    if (!mac.isEmpty())
        steps.append({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), peer,
                      QStringLiteral("address"), mac});
    // Every number adds one more address on the same interface, so {5, 9} makes one machine with
    // two addresses.
    for (int host : hosts)
        steps.append({QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"),
                      address(host) + QStringLiteral("/24"), QStringLiteral("dev"), peer});
    steps.append({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), peer, QStringLiteral("up")});
    steps.append({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                  QStringLiteral("up")});
    for (const QStringList& step : std::as_const(steps)) {
        if (!ip(step, error))
            return false;
    }
    // The setting is per namespace, so only this machine stops answering echo requests.
    if (!answersPing) {
        QString out;
        if (runTool(QStringLiteral("ip"),
                    {QStringLiteral("netns"), QStringLiteral("exec"), ns, QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all")},
                    &out)
            != 0) {
            *error = QStringLiteral("cannot silence %1: %2").arg(ns, out.trimmed());
            return false;
        }
    }
    return true;
}

} // namespace testsupport
