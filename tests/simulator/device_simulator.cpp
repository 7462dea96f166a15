// A stand-in for the devices on a test host's link: it listens for the search requests,
// prints one line per datagram it receives, and sends the answers it was given.
//
// Usage: quelmar_device_simulator [--listen PORT,PORT,...] [--answer RULE]... [--exit-after SECONDS]
//                                 [--arp-reply IF:MS]
//   --listen       ports to receive on (bound to 0.0.0.0, broadcasts included); default 9090,8001,991
//   --answer RULE  comma-separated key=value list:
//                    on=PORT     the request port that triggers it (required)
//                    hex=HEX     the payload (may be empty: an empty datagram)
//                    delay=MS    wait this long after the request (default 0)
//                    from=IP     send from this address of the host (default: the listening socket)
//                    to=PORT     send to this port instead of the request's source port
//                    dst=IP      send to this address instead of the request's source address
//                                (255.255.255.255 for a device that can only answer by broadcast)
//                  Every request on the port triggers each of its answers once more.
//   --exit-after   stop by itself after this many seconds (default 120)
//   --arp-reply IF:MS
//                  answer the ARP requests for this host's addresses on interface IF from here,
//                  MS milliseconds after each (-1: never), instead of the kernel, which is told
//                  to stay silent on IF: a device whose ARP replies come late
//
// Output, one line each, flushed at once (times are CLOCK_MONOTONIC nanoseconds, shared by
// every network namespace of the machine):
//   ready
//   rx port=P src=A:P dst=A ttl=T t=NS len=N hex=HEX
//   tx from=A to=A:P t=NS len=N
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ifaddrs.h>
#include <map>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct AnswerRule
{
    int onPort = -1;
    std::vector<unsigned char> payload;
    long delayMs = 0;
    std::string from;
    int toPort = -1;
    bool hasToAddress = false;
    in_addr toAddress{};
};

struct Pending
{
    long long dueNs;
    const AnswerRule* rule;
    sockaddr_in destination;
    int listeningSocket;
};

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "quelmar_device_simulator: %s\n", message.c_str());
    std::exit(2);
}

std::vector<unsigned char> parseHex(const std::string& hex)
{
    if (hex.size() % 2 != 0)
        fail("odd number of hex digits");
    std::vector<unsigned char> bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        char* end = nullptr;
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2)
            fail("bad hex digits: " + pair);
        bytes.push_back(static_cast<unsigned char>(v));
    }
    return bytes;
}

std::string toHex(const unsigned char* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 0xF];
    }
    return s;
}

long parseNumber(const std::string& text, const char* what)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0)
        fail(std::string("bad ") + what + ": " + text);
    return v;
}

AnswerRule parseAnswer(const std::string& text)
{
    AnswerRule rule;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        if (item.empty())
            continue;
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            fail("answer item without '=': " + item);
        const std::string key = item.substr(0, eq);
        const std::string value = item.substr(eq + 1);
        if (key == "on")
            rule.onPort = int(parseNumber(value, "port"));
        else if (key == "hex")
            rule.payload = parseHex(value);
        else if (key == "delay")
            rule.delayMs = parseNumber(value, "delay");
        else if (key == "from")
            rule.from = value;
        else if (key == "to")
            rule.toPort = int(parseNumber(value, "port"));
        else if (key == "dst") {
            if (::inet_pton(AF_INET, value.c_str(), &rule.toAddress) != 1)
                fail("bad address: " + value);
            rule.hasToAddress = true;
        }
        else
            fail("unknown answer item: " + key);
    }
    if (rule.onPort < 0)
        fail("answer without on=PORT");
    return rule;
}

int openSocket(const std::string& address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        fail("socket: " + std::string(std::strerror(errno)));
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
    ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &one, sizeof(one));
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof(one));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
        fail("bad address: " + address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
        fail("bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno));
    return fd;
}

// Whether `a` is an address of this host: a broadcast answer of ours comes back to our own
// listeners, and is no request.
bool isOwnAddress(const in_addr& a)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool own = false;
    for (const ifaddrs* i = list; i && !own; i = i->ifa_next) {
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
            own = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == a.s_addr;
    }
    ::freeifaddrs(list);
    return own;
}

// Answers ARP requests for the host's addresses on one interface, late or never.
class LateArp
{
public:
    void open(const std::string& interfaceName, long delayMs)
    {
        m_delayNs = delayMs < 0 ? -1 : delayMs * 1000000LL;
        const unsigned index = ::if_nametoindex(interfaceName.c_str());
        if (index == 0)
            fail("no interface " + interfaceName);
        // The kernel replies to no ARP request on the interface from now on.
        const std::string knob = "/proc/sys/net/ipv4/conf/" + interfaceName + "/arp_ignore";
        FILE* f = std::fopen(knob.c_str(), "w");
        if (!f || std::fputs("8", f) < 0 || std::fclose(f) != 0)
            fail("cannot write " + knob);
        m_fd = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ARP));
        if (m_fd < 0)
            fail("packet socket: " + std::string(std::strerror(errno)));
        sockaddr_ll local{};
        local.sll_family = AF_PACKET;
        local.sll_protocol = htons(ETH_P_ARP);
        local.sll_ifindex = int(index);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
            fail("bind packet socket: " + std::string(std::strerror(errno)));
        ifreq request{};
        std::strncpy(request.ifr_name, interfaceName.c_str(), IFNAMSIZ - 1);
        if (::ioctl(m_fd, SIOCGIFHWADDR, &request) != 0)
            fail("no MAC address on " + interfaceName);
        std::memcpy(m_mac, request.ifr_hwaddr.sa_data, 6);
        m_index = int(index);
        m_interface = interfaceName;
    }

    int fd() const { return m_fd; }

    // Reads one frame; a request for one of our addresses is answered once it is due.
    void receive(long long now)
    {
        unsigned char frame[128];
        sockaddr_ll from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t n = ::recvfrom(m_fd, frame, sizeof(frame), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 42 || from.sll_pkttype == PACKET_OUTGOING || m_delayNs < 0)
            return;
        const unsigned char* arp = frame + 14;
        // Ethernet, IPv4, a request.
        if (arp[0] != 0 || arp[1] != 1 || arp[2] != 8 || arp[3] != 0 || arp[4] != 6 || arp[5] != 4 || arp[6] != 0
            || arp[7] != 1)
            return;
        in_addr target{};
        std::memcpy(&target, arp + 24, 4);
        if (!isAddressOfOurs(target))
            return;
        Reply reply{now + m_delayNs, {}};
        unsigned char* out = reply.frame;
        std::memcpy(out, arp + 8, 6); // to the asker
        std::memcpy(out + 6, m_mac, 6);
        out[12] = 0x08;
        out[13] = 0x06;
        unsigned char* answer = out + 14;
        std::memcpy(answer, arp, 6);
        answer[6] = 0;
        answer[7] = 2; // reply
        std::memcpy(answer + 8, m_mac, 6);
        std::memcpy(answer + 14, arp + 24, 4);
        std::memcpy(answer + 18, arp + 8, 10); // the asker's MAC and address
        m_replies.push_back(reply);
    }

    // Sends the replies that are due; the time of the next one (or `later`).
    long long sendDue(long long now, long long later)
    {
        for (size_t k = 0; k < m_replies.size();) {
            if (m_replies[k].dueNs > now) {
                later = std::min(later, m_replies[k].dueNs);
                ++k;
                continue;
            }
            sockaddr_ll to{};
            to.sll_family = AF_PACKET;
            to.sll_ifindex = m_index;
            to.sll_halen = 6;
            std::memcpy(to.sll_addr, m_replies[k].frame, 6);
            if (::sendto(m_fd, m_replies[k].frame, sizeof(m_replies[k].frame), 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof(to))
                < 0)
                std::fprintf(stderr, "quelmar_device_simulator: ARP reply: %s\n", std::strerror(errno));
            m_replies.erase(m_replies.begin() + long(k));
        }
        return later;
    }

private:
    struct Reply
    {
        long long dueNs;
        unsigned char frame[42];
    };

    bool isAddressOfOurs(const in_addr& a) const
    {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) != 0)
            return false;
        bool ours = false;
        for (const ifaddrs* i = list; i && !ours; i = i->ifa_next) {
            ours = i->ifa_addr && i->ifa_addr->sa_family == AF_INET && m_interface == i->ifa_name
                   && reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == a.s_addr;
        }
        ::freeifaddrs(list);
        return ours;
    }

    int m_fd = -1;
    int m_index = 0;
    long long m_delayNs = 0;
    unsigned char m_mac[6] = {};
    std::string m_interface;
    std::vector<Reply> m_replies;
};

std::string addressText(const in_addr& a)
{
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, buf, sizeof(buf));
    return buf;
}

} // namespace

int main(int argc, char** argv)
{
    // It answers by broadcast too: only ever inside the isolated namespace's test hosts.
    const char* isolated = std::getenv("QUELMAR_ISOLATED");
    if (!isolated || std::strcmp(isolated, "1") != 0) {
        std::fprintf(stderr, "device simulator: run only inside an isolated namespace (scripts/isolated)\n");
        return 2;
    }
    std::vector<int> ports{9090, 8001, 991};
    std::vector<AnswerRule> answers;
    long exitAfterS = 120;
    LateArp lateArp;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--listen") {
            ports.clear();
            const std::string list = value();
            size_t start = 0;
            while (start < list.size()) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos)
                    comma = list.size();
                ports.push_back(int(parseNumber(list.substr(start, comma - start), "port")));
                start = comma + 1;
            }
        } else if (arg == "--answer") {
            answers.push_back(parseAnswer(value()));
        } else if (arg == "--exit-after") {
            exitAfterS = parseNumber(value(), "time");
        } else if (arg == "--arp-reply") {
            const std::string interfaceAndDelay = value();
            const size_t colon = interfaceAndDelay.rfind(':');
            if (colon == std::string::npos)
                fail("--arp-reply wants IF:MS");
            const std::string delay = interfaceAndDelay.substr(colon + 1);
            lateArp.open(interfaceAndDelay.substr(0, colon), delay == "-1" ? -1 : parseNumber(delay, "delay"));
        } else {
            fail("unknown argument: " + arg);
        }
    }

    std::map<int, int> listenerByPort; // port -> socket
    std::vector<pollfd> pollSet;
    for (int port : ports) {
        const int fd = openSocket("0.0.0.0", port);
        listenerByPort[port] = fd;
        pollSet.push_back({fd, POLLIN, 0});
    }
    // The ARP socket, when there is one, is polled last.
    if (lateArp.fd() >= 0)
        pollSet.push_back({lateArp.fd(), POLLIN, 0});
    std::map<std::string, int> senderByAddress;
    for (const AnswerRule& a : answers) {
        if (!a.from.empty() && !senderByAddress.count(a.from))
            senderByAddress[a.from] = openSocket(a.from, 0);
    }

    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<Pending> pending;
    const long long endNs = nowNs() + exitAfterS * 1000000000LL;
    std::vector<unsigned char> buffer(65536);

    for (;;) {
        long long now = nowNs();
        if (now >= endNs)
            break;

        // Send what is due, in order of due time.
        for (;;) {
            size_t best = pending.size();
            for (size_t k = 0; k < pending.size(); ++k) {
                if (pending[k].dueNs <= now && (best == pending.size() || pending[k].dueNs < pending[best].dueNs))
                    best = k;
            }
            if (best == pending.size())
                break;
            const Pending p = pending[best];
            pending.erase(pending.begin() + long(best));
            const int fd = p.rule->from.empty() ? p.listeningSocket : senderByAddress[p.rule->from];
            const long long t = nowNs();
            const ssize_t sent = ::sendto(fd, p.rule->payload.data(), p.rule->payload.size(), 0,
                                          reinterpret_cast<const sockaddr*>(&p.destination), sizeof(p.destination));
            if (sent < 0)
                std::fprintf(stderr, "quelmar_device_simulator: sendto: %s\n", std::strerror(errno));
            std::printf("tx from=%s to=%s:%d t=%lld len=%zu\n",
                        p.rule->from.empty() ? "listener" : p.rule->from.c_str(),
                        addressText(p.destination.sin_addr).c_str(), ntohs(p.destination.sin_port), t,
                        p.rule->payload.size());
            std::fflush(stdout);
            now = nowNs();
        }

        long long waitNs = lateArp.fd() >= 0 ? lateArp.sendDue(now, endNs) - now : endNs - now;
        for (const Pending& p : pending)
            waitNs = std::min(waitNs, p.dueNs - now);
        const int timeoutMs = waitNs <= 0 ? 0 : int((waitNs + 999999) / 1000000);
        const int ready = ::poll(pollSet.data(), pollSet.size(), timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            fail("poll: " + std::string(std::strerror(errno)));
        }
        for (size_t k = 0; k < pollSet.size(); ++k) {
            if (!(pollSet[k].revents & POLLIN))
                continue;
            const int fd = pollSet[k].fd;
            if (k >= ports.size()) {
                lateArp.receive(nowNs());
                continue;
            }
            const int port = ports[k];
            sockaddr_in source{};
            iovec iov{buffer.data(), buffer.size()};
            alignas(cmsghdr) unsigned char control[256];
            msghdr msg{};
            msg.msg_name = &source;
            msg.msg_namelen = sizeof(source);
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof(control);
            const ssize_t n = ::recvmsg(fd, &msg, 0);
            const long long t = nowNs();
            if (n < 0 || isOwnAddress(source.sin_addr))
                continue;
            int ttl = -1;
            std::string destination = "?";
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                    std::memcpy(&ttl, CMSG_DATA(c), sizeof(ttl));
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info{};
                    std::memcpy(&info, CMSG_DATA(c), sizeof(info));
                    destination = addressText(info.ipi_addr);
                }
            }
            std::printf("rx port=%d src=%s:%d dst=%s ttl=%d t=%lld len=%zd hex=%s\n", port,
                        addressText(source.sin_addr).c_str(), ntohs(source.sin_port), destination.c_str(), ttl, t,
                        n, toHex(buffer.data(), size_t(n)).c_str());
            std::fflush(stdout);

            for (const AnswerRule& a : answers) {
                if (a.onPort != port)
                    continue;
                Pending p{t + a.delayMs * 1000000LL, &a, source, fd};
                if (a.toPort >= 0)
                    p.destination.sin_port = htons(static_cast<uint16_t>(a.toPort));
                if (a.hasToAddress)
                    p.destination.sin_addr = a.toAddress;
                pending.push_back(p);
            }
        }
    }
    return 0;
}
