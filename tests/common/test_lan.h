#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// A LAN of test hosts on one bridge: this (isolated) namespace has <subnet>.<ownHost>/24 on
// the bridge "qml<n>", and each host is a network namespace of its own with one veth link on
// the bridge, the addresses and the MAC address it is given. A host that does not answer
// ping still answers ARP, as a firewalled device does. Only usable inside an isolated
// namespace; the destructor removes everything it made.
class TestLan final
{
public:
    TestLan(int number, const QString& subnet, int ownHost);
    ~TestLan();
    TestLan(const TestLan&) = delete;
    TestLan& operator=(const TestLan&) = delete;

    // Makes the bridge. Returns false with a message in `error` on failure.
    bool start(QString* error);

    // Adds a host with the host numbers `hosts` of the subnet (the first is its own, the others
    // extra addresses), `mac` ("0a:1b:2c:00:00:05"; empty: the kernel's) and whether it
    // answers ping.
    bool addHost(const QList<int>& hosts, const QString& mac, bool answersPing, QString* error);

    QString bridge() const { return m_bridge; }
    QString subnet() const { return m_subnet; }
    QString ownAddress() const { return m_subnet + QStringLiteral(".%1").arg(m_ownHost); }
    QString address(int host) const { return m_subnet + QStringLiteral(".%1").arg(host); }

private:
    bool ip(const QStringList& args, QString* error);

    int m_number;
    QString m_subnet;
    int m_ownHost;
    QString m_bridge;
    bool m_made = false;
    QStringList m_namespaces;
};

} // namespace testsupport
