#pragma once

#include <QFile>
#include <QString>

namespace testsupport {

// Whether the process `pid` has ended: gone, or a zombie waiting for its new parent to reap it.
inline bool processGone(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || text.at(close + 2) == 'Z' || text.at(close + 2) == 'X';
}

} // namespace testsupport
