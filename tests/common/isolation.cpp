/*
 * Decides whether the tests are sealed off from real networks. The QUELMAR_ISOLATED marker must be
 * "1", and every interface must be loopback, one the tests made, or idle.
 */
#include "common/isolation.h"

#include <QNetworkInterface>

namespace testsupport {

QString isolationProblem()
{
    if (qEnvironmentVariable("QUELMAR_ISOLATED") != QLatin1String("1"))
        return QStringLiteral("Not isolated: run through scripts/isolated (scripts/test and scripts/bench do), "
                              "so that no datagram or ping can reach a real network.");
    QStringList foreign;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if (iface.name().startsWith(QLatin1String("qm")))
            continue;
        // An interface that is down and has no address cannot carry traffic, so it is skipped. A
        // down one that still has an address, or an up one without an address, still counts as
        // foreign.
        if (!iface.flags().testFlag(QNetworkInterface::IsUp) && iface.addressEntries().isEmpty())
            continue;
        foreign << iface.name();
    }
    if (!foreign.isEmpty())
        return QStringLiteral("Not isolated: this network namespace has interfaces the tests did not make (%1). "
                              "Run through scripts/isolated.")
            .arg(foreign.join(QLatin1String(", ")));
    return {};
}

} // namespace testsupport
