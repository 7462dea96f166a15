#pragma once

#include "platform/stand_in_system.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A scripted "ping" first in PATH, with echo requests pinned to the system's ping program, for
// as long as it lives. It answers for 198.18.250.2 like iputils' ping and ends; for every other
// address it stays silent for 30 s. Each run notes its arguments, its process id and whether it
// was given a wait (-W: a ping that is waited for) or not (a detached one).
class PingProgram final
{
public:
    PingProgram()
        : m_path(qgetenv("PATH"))
    {
        const QByteArray script = "#!/bin/sh\n"
                                  "printf '%s\\n' \"$*\" >> '"
                                  + argsFile().toLocal8Bit()
                                  + "'\n"
                                    "for a in \"$@\"; do target=$a; done\n"
                                    "case \" $* \" in *' -W '*) kind=waited ;; *) kind=detached ;; esac\n"
                                    "echo \"$$ $target $kind\" >> '"
                                  + pidsFile().toLocal8Bit()
                                  + "'\n"
                                    "if [ \"$target\" = 198.18.250.2 ]; then\n"
                                    "  echo '64 bytes from 198.18.250.2: icmp_seq=1 ttl=63 time=0.210 ms'\n"
                                    "  exit 0\n"
                                    "fi\n"
                                    "exec sleep 30\n";
        QFile f(m_dir.filePath(QStringLiteral("ping")));
        m_ready = m_dir.isValid() && f.open(QIODevice::WriteOnly) && f.write(script) == script.size();
        f.close();
        m_ready = m_ready && f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_path);
        platform::standin::setEchoMethod(platform::standin::EchoMethod::SystemProgram);
    }
    ~PingProgram()
    {
        platform::standin::setEchoMethod(platform::standin::EchoMethod::Automatic);
        qputenv("PATH", m_path);
    }
    Q_DISABLE_COPY_MOVE(PingProgram)

    bool ready() const { return m_ready; }
    QString argsFile() const { return m_dir.filePath(QStringLiteral("args")); }
    QString pidsFile() const { return m_dir.filePath(QStringLiteral("pids")); }

    // Forgets the runs so far.
    void clear() const
    {
        QFile::remove(argsFile());
        QFile::remove(pidsFile());
    }

    // The runs that have started: target address -> process id; with `detachedOnly`, only those
    // that were given no wait.
    QMultiHash<QString, QString> started(bool detachedOnly = false) const
    {
        QMultiHash<QString, QString> pings;
        QFile f(pidsFile());
        if (!f.open(QIODevice::ReadOnly))
            return pings;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 3 && (!detachedOnly || fields.at(2) == "detached"))
                pings.insert(QString::fromLatin1(fields.at(1)), QString::fromLatin1(fields.at(0)));
        }
        return pings;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    bool m_ready = false;
};

// Whether the process `pid`, a child of this one, has ended and been reaped: not even a zombie
// is left of it.
inline bool processReaped(const QString& pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/") + pid);
}

} // namespace testsupport
