/*
 * Builds and tears down test hosts: each one is a network namespace reached from this one over a
 * veth pair, set up by running the ip tool step by step. runTool runs every external command; exec
 * and spawn run commands inside the host through ip netns exec. start must have succeeded before
 * exec, spawn or the MAC queries can reach the host.
 */
#include "common/test_hosts.h"
#include "common/isolation.h"

#include <QCoreApplication>
#include <QFile>

namespace testsupport {

// Returns the exit code on a normal end, -1 when the program never started, -2 when it ran past
// timeoutMs and was killed, and -3 when it crashed. `output` gets stdout and stderr merged, and is
// filled only once the program has finished, crashed or not.
int runTool(const QString& program, const QStringList& args, QString* output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -2;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

TestHost::TestHost(int number, const QString& subnet)
    : m_number(number)
    , m_subnet(subnet.isEmpty() ? QStringLiteral("198.18.%1").arg(number) : subnet)
    , m_ns(QStringLiteral("qm%1h%2").arg(QCoreApplication::applicationPid()).arg(number))
    // The process id keeps the names of test processes that run side by side, or that a killed
    // process left behind, apart; at most 13 of the 15 characters a link name may have.
    , m_localIf(QStringLiteral("qm%1a%2").arg(QCoreApplication::applicationPid()).arg(number))
    , m_hostIf(QStringLiteral("qm%1b%2").arg(QCoreApplication::applicationPid()).arg(number))
{
}

TestHost::~TestHost()
{
    // Spawned programs are stopped first, so that none of them keeps the namespace alive once its
    // name is deleted.
    for (auto& p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    m_processes.clear();
    if (m_made) {
        // Deleting this end of the veth pair removes the host's end too; the results of both
        // commands are not checked.
        runTool(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), m_localIf});
        runTool(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), m_ns});
    }
}

bool TestHost::start(QString* error)
{
    // `error` must not be null: every failure path writes to it.
    if (const QString problem = isolationProblem(); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    const QString ip = QStringLiteral("ip");
    const QList<QStringList> steps{
        {QStringLiteral("netns"), QStringLiteral("add"), m_ns},
        {QStringLiteral("link"), QStringLiteral("add"), m_localIf, QStringLiteral("type"), QStringLiteral("veth"),
         QStringLiteral("peer"), QStringLiteral("name"), m_hostIf},
        {QStringLiteral("link"), QStringLiteral("set"), m_hostIf, QStringLiteral("netns"), m_ns},
        {QStringLiteral("addr"), QStringLiteral("add"), localAddress() + QStringLiteral("/24"),
         QStringLiteral("brd"), QStringLiteral("+"), QStringLiteral("dev"), m_localIf},
        {QStringLiteral("link"), QStringLiteral("set"), m_localIf, QStringLiteral("up")},
        {QStringLiteral("-n"), m_ns, QStringLiteral("addr"), QStringLiteral("add"),
         hostAddress() + QStringLiteral("/24"), QStringLiteral("brd"), QStringLiteral("+"), QStringLiteral("dev"),
         m_hostIf},
        {QStringLiteral("-n"), m_ns, QStringLiteral("link"), QStringLiteral("set"), m_hostIf, QStringLiteral("up")},
        {QStringLiteral("-n"), m_ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
         QStringLiteral("up")},
    };
    for (const QStringList& args : steps) {
        QString out;
        if (runTool(ip, args, &out) != 0) {
            *error = QStringLiteral("ip %1 failed: %2").arg(args.join(QLatin1Char(' ')), out.trimmed());
            return false;
        }
        // Set after the first step succeeds, so the destructor also cleans up a host whose later
        // steps failed.
        m_made = true;
    }
    return true;
}

QString TestHost::localMac() const
{
    // Not from /sys/class/net: the /sys this process sees may belong to another namespace.
    QString out;
    runTool(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"),
                                   QStringLiteral("dev"), m_localIf},
            &out);
    // Takes the first word after "link/ether " in the one-line output; the result is empty when
    // the link is missing or has no Ethernet address.
    return out.section(QStringLiteral("link/ether "), 1).section(QLatin1Char(' '), 0, 0).trimmed();
}

QString TestHost::hostMac() const
{
    QString out;
    // Runs cat inside the host, where ip netns exec gives it a /sys for the host's namespace.
    exec({QStringLiteral("cat"), QStringLiteral("/sys/class/net/%1/address").arg(m_hostIf)}, &out);
    return out.trimmed();
}

bool TestHost::addHostAddress(const QString& cidr)
{
    return runTool(QStringLiteral("ip"), {QStringLiteral("-n"), m_ns, QStringLiteral("addr"), QStringLiteral("add"),
                                          cidr, QStringLiteral("dev"), m_hostIf})
           == 0;
}

int TestHost::exec(const QStringList& command, QString* output, int timeoutMs) const
{
    return runTool(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_ns} + command,
                   output, timeoutMs);
}

QProcess* TestHost::spawn(const QStringList& command)
{
    auto p = std::make_unique<QProcess>();
    // Standard output stays readable through the returned QProcess; standard error goes to the
    // test's own.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_ns} + command);
    p->waitForStarted();
    // The host owns the process, and the returned pointer lives until the host is destroyed.
    m_processes.push_back(std::move(p));
    return m_processes.back().get();
}

} // namespace testsupport
