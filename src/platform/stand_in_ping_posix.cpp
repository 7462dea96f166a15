#include "platform/process_with_limit.h"
#include "platform/stand_in_commands.h"
#include "platform/stand_in_system.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

extern char** environ;

namespace platform::standin {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<EchoMethod> pinnedMethod{EchoMethod::Automatic};
// Raw sockets see every echo reply of the machine; each run takes its own identifier.
std::atomic<quint32> nextIdentifier{quint32(::getpid()) * 7919u};

// What Windows sends as the 32 bytes of data.
const QByteArray payload("abcdefghijklmnopqrstuvwabcdefghi");

quint16 internetChecksum(const uchar* data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size & 1)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

struct Reply
{
    int bytes = 0;
    int ttl = 0;
    Clock::time_point at;
};

// One ICMP echo socket for one run.
class EchoSocket
{
public:
    EchoSocket() = default;
    EchoSocket(const EchoSocket&) = delete;
    EchoSocket& operator=(const EchoSocket&) = delete;
    ~EchoSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(EchoMethod method)
    {
        m_raw = method == EchoMethod::Raw;
        m_fd = ::socket(AF_INET, (m_raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd < 0)
            return false;
        if (m_raw) {
#ifdef ICMP_FILTER
            // Only echo replies reach us; the kernel drops the rest of the machine's ICMP.
            quint32 mask = ~(1u << ICMP_ECHOREPLY);
            ::setsockopt(m_fd, SOL_RAW, ICMP_FILTER, &mask, sizeof mask);
#endif
        } else {
            int on = 1;
            ::setsockopt(m_fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        }
        m_identifier = quint16(nextIdentifier.fetch_add(1));
        return true;
    }

    bool send(quint32 address, quint16 sequence)
    {
        QByteArray packet(int(sizeof(icmphdr)), '\0');
        packet += payload;
        auto* h = reinterpret_cast<icmphdr*>(packet.data());
        h->type = ICMP_ECHO;
        h->code = 0;
        h->un.echo.id = htons(m_identifier);
        h->un.echo.sequence = htons(sequence);
        h->checksum = 0;
        const quint16 sum = internetChecksum(reinterpret_cast<const uchar*>(packet.constData()), size_t(packet.size()));
        h->checksum = htons(sum);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(address);
        const ssize_t n = ::sendto(m_fd, packet.constData(), size_t(packet.size()), 0,
                                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return n == packet.size();
    }

    // Waits until `deadline` for the reply to (`address`, `sequence`); anything else is dropped.
    std::optional<Reply> waitReply(quint32 address, quint16 sequence, Clock::time_point deadline)
    {
        for (;;) {
            const auto now = Clock::now();
            if (now >= deadline)
                return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
            timespec ts{};
            ts.tv_sec = time_t(left.count() / 1000000000);
            ts.tv_nsec = long(left.count() % 1000000000);
            pollfd p{m_fd, POLLIN, 0};
            const int ready = ::ppoll(&p, 1, &ts, nullptr);
            if (ready < 0 && errno != EINTR)
                return std::nullopt;
            if (ready <= 0)
                continue;
            while (auto reply = readOne(address, sequence)) {
                if (reply->bytes >= 0)
                    return reply;
                if (Clock::now() >= deadline)
                    return std::nullopt;
            }
        }
    }

private:
    // nullopt: nothing more to read now; bytes < 0: read something that was not ours.
    std::optional<Reply> readOne(quint32 address, quint16 sequence)
    {
        uchar buffer[1500];
        char control[64];
        sockaddr_in from{};
        iovec iov{buffer, sizeof buffer};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(m_fd, &msg, MSG_DONTWAIT);
        if (n < 0) {
            // A queued ICMP error (host unreachable) is reported once by recvmsg; keep waiting.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return std::nullopt;
            return Reply{-1, 0, {}};
        }
        const auto at = Clock::now();
        const Reply notOurs{-1, 0, {}};
        if (ntohl(from.sin_addr.s_addr) != address)
            return notOurs;
        const uchar* icmp = buffer;
        size_t size = size_t(n);
        int ttl = 0;
        if (m_raw) {
            if (size < 20)
                return notOurs;
            const size_t headerLength = size_t(buffer[0] & 0x0f) * 4;
            if (headerLength < 20 || size < headerLength)
                return notOurs;
            ttl = buffer[8];
            icmp += headerLength;
            size -= headerLength;
        } else {
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                    int value = 0;
                    std::memcpy(&value, CMSG_DATA(c), sizeof value);
                    ttl = value;
                }
            }
        }
        if (size < sizeof(icmphdr))
            return notOurs;
        icmphdr h;
        std::memcpy(&h, icmp, sizeof h);
        if (h.type != ICMP_ECHOREPLY || ntohs(h.un.echo.sequence) != sequence)
            return notOurs;
        // A datagram socket's identifier is the kernel's, which also filters on it for us.
        if (m_raw && ntohs(h.un.echo.id) != m_identifier)
            return notOurs;
        return Reply{int(size - sizeof(icmphdr)), ttl, at};
    }

    int m_fd = -1;
    bool m_raw = false;
    quint16 m_identifier = 0;
};

bool openEchoSocket(EchoSocket& socket, EchoMethod* used)
{
    const EchoMethod pinned = pinnedMethod.load();
    if (pinned == EchoMethod::SystemProgram)
        return false;
    if (pinned == EchoMethod::Automatic || pinned == EchoMethod::Datagram) {
        if (socket.open(EchoMethod::Datagram)) {
            *used = EchoMethod::Datagram;
            return true;
        }
        if (pinned == EchoMethod::Datagram)
            return false;
    }
    if (socket.open(EchoMethod::Raw)) {
        *used = EchoMethod::Raw;
        return true;
    }
    return false;
}

double millisecondsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

QString systemPingProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ping"));
}

// Last resort: one run of the system's ping program per echo request, killed at the wait.
std::optional<Reply> systemProgramEcho(const QString& program, quint32 address, Clock::time_point deadline)
{
    const qint64 waitMs =
        std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    QProcess p;
    p.setProgram(program);
    p.setArguments({QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                    QString::number((waitMs + 999) / 1000), addressText(address)});
    const CommandResult run = runProcessWithLimit(p, int(waitMs));
    if (run.errorCode == ShellCommandRunner::ErrorTimedOut) {
        // The millisecond wait may end a little early; the caller tells a cut run from a lost
        // reply by the clock.
        std::this_thread::sleep_until(deadline);
        return std::nullopt;
    }
    if (run.errorCode != 0 || run.exitStatus != 0)
        return std::nullopt;
    static const QRegularExpression ttlPattern(QStringLiteral("ttl=(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = ttlPattern.match(run.output);
    return Reply{int(payload.size()), m.hasMatch() ? m.captured(1).toInt() : 0, Clock::now()};
}

// The process ids of the system pings that "start /min ping" left running, one slot each (0 =
// free). Atomics with static storage, so that a signal handler may read them at any time, also
// while the program exits.
std::array<std::atomic<pid_t>, MostStartedPings> startedPingIds{};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// The program is ended by a signal: the pings it left running go first, then the signal ends
// it as it would have. Only async-signal-safe calls here.
void endStartedPingsAndDie(int number)
{
    for (const std::atomic<pid_t>& slot : startedPingIds) {
        const pid_t pid = slot.load();
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(number, &standard, nullptr);
    // Blocked while this handler runs; delivered, and deadly, once it returns.
    ::raise(number);
}

// Where a signal that ends the program still does so by default, it ends the pings first.
// A handler or an "ignore" set by someone else is left alone.
void endStartedPingsOnTermination()
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current{};
        if (::sigaction(number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL
            || (current.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction ours{};
        ours.sa_handler = endStartedPingsAndDie;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESTART;
        ::sigaction(number, &ours, nullptr);
    }
}

// The system pings that "start /min ping" leaves running where no ICMP socket can be opened.
// Every lookup asks for one, and a flood of answers makes thousands of lookups; but one ping of
// an address is all it takes to have the system resolve it, so no second one starts while the
// first still runs, and at most MostStartedPings run at once: one asked for beyond that is not
// started. Waiting for a slot would hold up the lookups behind it for as long as a silent
// address's ping lasts (about 10 s), while a dropped one loses little: its address's next
// answer asks again. Their output is not ours to show. A thread of their own reaps them as they
// end, waiting for those ids only (never for any child, which would take QProcess's); and none
// outlives the program: they are ended at its exit, and before a terminating signal ends it.
//
// The parent-death signal (PR_SET_PDEATHSIG) would not do: the kernel clears it when a program
// with file capabilities or set-user-ID starts, and a ping that works without ICMP sockets is
// exactly such a program.
class BackgroundPings final
{
public:
    BackgroundPings() = default;
    Q_DISABLE_COPY_MOVE(BackgroundPings)

    ~BackgroundPings()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quitting = true;
        }
        m_wake.notify_all();
        if (m_reaper.joinable())
            m_reaper.join();
        for (std::atomic<pid_t>& slot : startedPingIds) {
            const pid_t pid = slot.load();
            if (pid <= 0)
                continue;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            slot.store(0);
        }
    }

    enum class Started { Yes, AlreadyRunning, Dropped, Failed };

    Started start(const QString& program, quint32 address)
    {
        const std::lock_guard lock(m_mutex);
        if (m_quitting)
            return Started::Dropped;
        size_t free = startedPingIds.size();
        for (size_t i = 0; i < startedPingIds.size(); ++i) {
            if (startedPingIds[i].load() == 0) {
                if (free == startedPingIds.size())
                    free = i;
            } else if (m_addresses[i] == address) {
                return Started::AlreadyRunning;
            }
        }
        if (free == startedPingIds.size())
            return Started::Dropped;
        if (!m_reaper.joinable()) {
            endStartedPingsOnTermination();
            m_reaper = std::thread([this] { reapAsTheyEnd(); });
        }
        const pid_t pid = spawnQuietly(program, addressText(address));
        if (pid <= 0)
            return Started::Failed;
        m_addresses[free] = address;
        startedPingIds[free].store(pid);
        m_wake.notify_all();
        return Started::Yes;
    }

    // Those still running are killed; the reaper takes them once they have gone.
    void endAll()
    {
        const std::lock_guard lock(m_mutex);
        for (const std::atomic<pid_t>& slot : startedPingIds) {
            const pid_t pid = slot.load();
            if (pid > 0)
                ::kill(pid, SIGKILL);
        }
    }

    int running() const
    {
        const std::lock_guard lock(m_mutex);
        return int(std::count_if(startedPingIds.cbegin(), startedPingIds.cend(),
                                 [](const std::atomic<pid_t>& slot) { return slot.load() != 0; }));
    }

private:
    bool anyRunning() const
    {
        return std::any_of(startedPingIds.cbegin(), startedPingIds.cend(),
                           [](const std::atomic<pid_t>& slot) { return slot.load() != 0; });
    }

    // Looks every ReapInterval while any runs: a ping ends after its one echo, or at its wait.
    void reapAsTheyEnd()
    {
        constexpr auto ReapInterval = std::chrono::milliseconds(50);
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quitting || anyRunning(); });
            if (m_wake.wait_for(lock, ReapInterval, [this] { return m_quitting; }))
                return;
            reapEnded();
        }
    }

    void reapEnded()
    {
        for (std::atomic<pid_t>& slot : startedPingIds) {
            const pid_t pid = slot.load();
            if (pid <= 0)
                continue;
            // Asked without reaping, so that the slot is free before the id can go to another
            // process (a signal handler would kill whatever holds it).
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
                continue; // still running
            slot.store(0);
            ::waitpid(pid, nullptr, WNOHANG);
        }
    }

    static pid_t spawnQuietly(const QString& program, const QString& address)
    {
        posix_spawn_file_actions_t files;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&files);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        // A thread's blocked signals and an ignored SIGPIPE would be inherited.
        sigset_t none, pipe;
        sigemptyset(&none);
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &pipe);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        QByteArray path = QFile::encodeName(program);
        QByteArray target = address.toLatin1();
        char n[] = "-n", c[] = "-c", one[] = "1";
        char* argv[] = {path.data(), n, c, one, target.data(), nullptr};
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, path.constData(), &files, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        return failed ? 0 : pid;
    }

    // Standard rather than Qt's mutex and wait condition: ThreadSanitizer follows these.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex: the address each slot's ping is for, and the end.
    std::array<quint32, MostStartedPings> m_addresses{};
    bool m_quitting = false;
    std::thread m_reaper;
};

BackgroundPings& backgroundPings()
{
    static BackgroundPings pings;
    return pings;
}

} // namespace

void setEchoMethod(EchoMethod method)
{
    pinnedMethod.store(method);
}

EchoMethod availableEchoMethod()
{
    EchoSocket socket;
    EchoMethod used = EchoMethod::SystemProgram;
    return openEchoSocket(socket, &used) ? used : EchoMethod::SystemProgram;
}

CommandResult runPing(quint32 address, int count, int waitMs, int runLimitMs)
{
    const auto start = Clock::now();
    const auto runDeadline = runLimitMs > 0 ? start + std::chrono::milliseconds(runLimitMs) : Clock::time_point::max();
    CommandResult r;
    r.output = formatPingHeader(address, int(payload.size()));

    EchoSocket socket;
    EchoMethod method = EchoMethod::SystemProgram;
    const bool haveSocket = openEchoSocket(socket, &method);
    const QString program = haveSocket ? QString() : systemPingProgram();
    if (!haveSocket && program.isEmpty()) {
        r.output += QStringLiteral("PING: transmit failed. No ICMP socket can be opened and no ping program was found.\r\n");
        r.exitStatus = 1;
        r.errorCode = ShellCommandRunner::ErrorNotStarted;
        return r;
    }

    auto stopAtLimit = [&] {
        r.errorCode = ShellCommandRunner::ErrorTimedOut;
        r.exitStatus = -1;
        return r;
    };

    QList<double> roundTrips;
    Clock::time_point lastSend;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // Like Windows, one request a second.
            const auto next = lastSend + std::chrono::seconds(1);
            std::this_thread::sleep_until(std::min(next, runDeadline));
        }
        if (Clock::now() >= runDeadline)
            return stopAtLimit();
        const auto sequence = quint16(i + 1);
        lastSend = Clock::now();
        const auto echoDeadline = lastSend + std::chrono::milliseconds(waitMs);
        const auto deadline = std::min(echoDeadline, runDeadline);
        std::optional<Reply> reply;
        if (haveSocket) {
            if (!socket.send(address, sequence)) {
                r.output += QStringLiteral("PING: transmit failed. General failure.\r\n");
                continue;
            }
            reply = socket.waitReply(address, sequence, deadline);
        } else {
            reply = systemProgramEcho(program, address, deadline);
        }
        if (reply) {
            const double rtt = millisecondsBetween(lastSend, reply->at);
            roundTrips.append(rtt);
            r.output += formatPingReply(address, reply->bytes, rtt, reply->ttl);
        } else if (runDeadline < echoDeadline && Clock::now() >= runDeadline) {
            return stopAtLimit();
        } else {
            r.output += formatPingTimedOut();
        }
    }
    r.output += formatPingStatistics(address, count, roundTrips);
    r.exitStatus = roundTrips.isEmpty() ? 1 : 0;
    return r;
}

CommandResult runStartPing(quint32 address)
{
    CommandResult r;
    EchoSocket socket;
    EchoMethod method = EchoMethod::SystemProgram;
    if (openEchoSocket(socket, &method)) {
        // The request stays queued in the kernel while the address is resolved, also after
        // the socket is closed; that resolution is all the caller wants.
        socket.send(address, 1);
        return r;
    }
    const QString program = systemPingProgram();
    // One not started because as many run already is no failure: the caller never learns
    // whether a detached ping got an answer, and the address's next lookup asks again.
    if (program.isEmpty() || backgroundPings().start(program, address) == BackgroundPings::Started::Failed) {
        r.output = QStringLiteral("The system cannot find the file ping.\r\n");
        r.exitStatus = 1;
        r.errorCode = ShellCommandRunner::ErrorNotStarted;
    }
    return r;
}

void endStartedPings()
{
    backgroundPings().endAll();
}

int startedPingsRunning()
{
    return backgroundPings().running();
}

} // namespace platform::standin
