#pragma once
// What the benchmarks share: percentiles, the registry's vendor file, and a search on one
// test host's link only.

#include "common/test_hosts.h"
#include "discovery/vendor_table.h"
#include "platform/network_interfaces.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <vector>

// The value at fraction `p` (0 = smallest, 1 = largest) of `values`; -1 when there are none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Writes the vendor file made from the registry (scripts/make-vendor-file, ieee-data) into
// `folder` under the name the program looks for.
inline bool makeVendorFile(const QString& folder)
{
    const QString script =
        QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../scripts/make-vendor-file"));
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    make.start(script, {QDir(folder).filePath(QLatin1String(discovery::VendorFileName))});
    return make.waitForFinished(120000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

// The program sees only the IPv4 addresses of `host`'s link as its own interfaces, so that a
// scan covers that link alone (undo with platform::setInterfaceSource(nullptr)).
inline void useOnlyInterfaceOf(const testsupport::TestHost& host)
{
    const QString name = host.localInterface();
    platform::setInterfaceSource([name] {
        QList<platform::InterfaceAddress> list;
        const auto all = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& iface : all) {
            if (iface.name() != name)
                continue;
            for (const QNetworkAddressEntry& e : iface.addressEntries()) {
                if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    list.append({iface, e.ip(), e.netmask()});
            }
        }
        return list;
    });
}
