#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// Runs `ip` (or any program) and returns its exit code; output goes to `output` when given.
int runTool(const QString& program, const QStringList& args, QString* output = nullptr, int timeoutMs = 10000);

// A test host: a network namespace of its own, joined to this (isolated) namespace by a veth
// pair. This side gets <subnet>.1/24 on the interface "qm<pid>a<n>"; the host gets
// <subnet>.2/24 on "qm<pid>b<n>" (pid: the test process's). Subnets are 198.18.<n>.0/24 (a
// range reserved for tests) unless given.
// Only usable inside an isolated namespace; the destructor removes everything it made.
class TestHost final
{
public:
    explicit TestHost(int number, const QString& subnet = {});
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Makes the namespace and the link. Returns false with a message in `error` on failure.
    bool start(QString* error);

    QString namespaceName() const { return m_ns; }
    QString localInterface() const { return m_localIf; }
    QString hostInterface() const { return m_hostIf; }
    QString localAddress() const { return m_subnet + QStringLiteral(".1"); }
    QString hostAddress() const { return m_subnet + QStringLiteral(".2"); }
    QString subnet() const { return m_subnet; }
    QString localMac() const;
    QString hostMac() const;

    // Adds one more address to the host's side ("198.18.1.7/24").
    bool addHostAddress(const QString& cidr);

    // Runs a program inside the host and waits for it.
    int exec(const QStringList& command, QString* output = nullptr, int timeoutMs = 10000) const;
    // Starts a program inside the host; it is killed when the host goes away.
    QProcess* spawn(const QStringList& command);

private:
    int m_number;
    QString m_subnet;
    QString m_ns;
    QString m_localIf;
    QString m_hostIf;
    bool m_made = false;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace testsupport
