/*
 * Parses command lines against the few Windows commands the program uses and prints their answers
 * in the Windows layouts with CR LF line ends. parseCommandLine splits a line on blanks and tabs
 * and hands the ping forms to a strict argument check. The formatters turn gathered data into "arp
 * -a", "ipconfig" and "ping" text. Two parsers read the kernel's ARP and route tables under
 * /proc/net.
 */
#include "platform/stand_in_commands.h"

#include "discovery/text_rules.h"

#include <QHostAddress>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace platform::standin {

namespace {

const QString crlf = QStringLiteral("\r\n");

// Only ASCII letters, digits and the underscore are word characters, so the first word ends at any
// other character. "ping;ls" yields "ping" and is then refused as a whole token.
bool isWordChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || discovery::isAsciiDigit(c) || c == u'_';
}

// A dotted quad of decimal numbers 0..255. Leading zeros are refused: some programs read
// "010" as octal, and the tables we print never have them.
std::optional<quint32> parseIPv4(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        const auto n = discovery::decimalNumber(part, 0, 255, discovery::LeadingZeros::Refused);
        if (!n)
            return std::nullopt;
        value = (value << 8) | quint32(*n);
    }
    return value;
}

// The records of one of the kernel's tables under /proc/net: a heading line, then one record
// per line with its fields separated by white space. Lines with fewer fields are left out.
QList<QList<QByteArray>> kernelTableRows(const QByteArray& text, qsizetype minimumFields)
{
    QList<QList<QByteArray>> rows;
    const QList<QByteArray> lines = text.split('\n');
    // The loop starts at 1 to skip the heading line. simplified() folds runs of blanks so padded
    // columns split into single fields, and the empty line after the last newline has too few
    // fields to be kept.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() >= minimumFields)
            rows.append(std::move(fields));
    }
    return rows;
}

ParsedCommand rejected(const QString& problem)
{
    ParsedCommand r;
    r.kind = CommandKind::Rejected;
    r.problem = problem;
    return r;
}

bool sameWord(const QString& token, QLatin1StringView word)
{
    return token.compare(word, Qt::CaseInsensitive) == 0;
}

// The tokens after "ping": A -n N [-w T]. `needWait` says whether -w T must follow.
ParsedCommand parsePingArguments(const QStringList& args, bool needWait, CommandKind kind)
{
    const QString usage = needWait ? QStringLiteral("usage: ping <IPv4 address> -n <count> -w <milliseconds>")
                                   : QStringLiteral("usage: start /min ping <IPv4 address> -n 1");
    // Five tokens are needed for "A -n N -w T" and three for "A -n 1" after "start /min ping"; any
    // other count is refused before the fields are checked.
    const int expected = needWait ? 5 : 3;
    if (args.size() != expected)
        return rejected(QStringLiteral("Bad ping command: wrong number of arguments; %1.").arg(usage));
    const auto address = parseIPv4(args.at(0));
    if (!address)
        return rejected(QStringLiteral("Bad ping command: the target is not a dotted IPv4 address; %1.").arg(usage));
    if (!sameWord(args.at(1), QLatin1StringView("-n")))
        return rejected(QStringLiteral("Bad ping command: -n expected after the address; %1.").arg(usage));
    // The detached form's count range is 1 to 1, so only a count of exactly 1 passes.
    const auto count =
        discovery::decimalNumber(args.at(2), 1, needWait ? MaxPingCount : 1, discovery::LeadingZeros::Allowed);
    if (!count)
        return rejected(QStringLiteral("Bad ping command: the count must be a whole number from 1 to %1; %2.")
                            .arg(needWait ? MaxPingCount : 1)
                            .arg(usage));
    ParsedCommand r;
    r.kind = kind;
    r.address = *address;
    r.count = *count;
    if (needWait) {
        if (!sameWord(args.at(3), QLatin1StringView("-w")))
            return rejected(QStringLiteral("Bad ping command: -w expected after the count; %1.").arg(usage));
        const auto wait =
            discovery::decimalNumber(args.at(4), 1, MaxPingWaitMs, discovery::LeadingZeros::Allowed);
        if (!wait)
            return rejected(
                QStringLiteral("Bad ping command: the wait must be a whole number of milliseconds from 1 to %1; %2.")
                    .arg(MaxPingWaitMs)
                    .arg(usage));
        r.waitMs = *wait;
    }
    return r;
}

} // namespace

// QHostAddress reads the number in host order, so 0xC0A80102 prints as 192.168.1.2.
QString addressText(quint32 address)
{
    return QHostAddress(address).toString();
}

ParsedCommand parseCommandLine(const QString& line)
{
    qsizetype start = 0;
    // Leading white space is skipped only to find the first word, whose case is ignored.
    while (start < line.size() && line.at(start).isSpace())
        ++start;
    qsizetype end = start;
    while (end < line.size() && isWordChar(line.at(end)))
        ++end;
    const QString first = line.mid(start, end - start).toLower();
    // When the first word is none of these four, a default ParsedCommand is returned and no token
    // is examined.
    if (first != QLatin1String("ping") && first != QLatin1String("arp") && first != QLatin1String("ipconfig")
        && first != QLatin1String("start"))
        return {};

    // cmd.exe separates arguments by blanks; anything else stays inside its token and must
    // then pass the strict checks below. A padded address field leaves several blanks.
    QStringList tokens;
    QString current;
    for (qsizetype i = start; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t') {
            if (!current.isEmpty())
                tokens << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        tokens << current;

    const QString word = tokens.value(0);
    if (sameWord(word, QLatin1StringView("ping")))
        return parsePingArguments(tokens.mid(1), true, CommandKind::Ping);
    if (sameWord(word, QLatin1StringView("arp"))) {
        // Only a lower-case "-a" is accepted, whereas the command word and the -n and -w switches
        // match in any case.
        if (tokens.size() == 2 && tokens.at(1) == QLatin1String("-a"))
            return ParsedCommand{CommandKind::ArpTable, 0, 0, 0, {}};
        return rejected(QStringLiteral("Bad arp command: only \"arp -a\" is supported."));
    }
    if (sameWord(word, QLatin1StringView("ipconfig"))) {
        if (tokens.size() == 1)
            return ParsedCommand{CommandKind::Ipconfig, 0, 0, 0, {}};
        return rejected(QStringLiteral("Bad ipconfig command: no arguments are supported."));
    }
    // A start line counts as a detached ping only when "/min" and "ping" follow in that order, in
    // any case; every other start line is refused below.
    if (sameWord(word, QLatin1StringView("start")) && tokens.size() >= 3
        && sameWord(tokens.at(1), QLatin1StringView("/min")) && sameWord(tokens.at(2), QLatin1StringView("ping")))
        return parsePingArguments(tokens.mid(3), false, CommandKind::StartPing);
    if (sameWord(word, QLatin1StringView("start")))
        return rejected(QStringLiteral("Bad start command: only \"start /min ping <IPv4 address> -n 1\" is supported."));
    // The first word only began with one of ours ("ping;...", "arp$(...)").
    return rejected(QStringLiteral("Bad command: \"%1\" must be followed by a blank and its arguments.").arg(first));
}

// ---- arp ----

QString formatArpEntryLine(const ArpNeighbour& neighbour)
{
    // The MAC prints as lower-case hex pairs joined by dashes, as in 00-1a-2b-3c-4d-5e, and the
    // address and the MAC are each padded to 22 columns.
    const QString mac = QString::fromLatin1(neighbour.mac.toHex('-'));
    return QStringLiteral("  ") + addressText(neighbour.address).leftJustified(22) + mac.leftJustified(22)
           + (neighbour.permanent ? QStringLiteral("static") : QStringLiteral("dynamic"));
}

QString formatArpTable(const QList<ArpInterface>& interfaces)
{
    QString out;
    for (const ArpInterface& iface : interfaces) {
        // An interface without neighbours prints no block; when none has any, the whole table is
        // the single "No ARP Entries Found." line.
        if (iface.neighbours.isEmpty())
            continue;
        out += crlf;
        // The interface index is printed in hex, so index 26 appears as 0x1a.
        out += QStringLiteral("Interface: %1 --- 0x%2").arg(addressText(iface.address)).arg(iface.index, 0, 16) + crlf;
        out += QStringLiteral("  Internet Address      Physical Address      Type") + crlf;
        for (const ArpNeighbour& n : iface.neighbours)
            out += formatArpEntryLine(n) + crlf;
    }
    if (out.isEmpty())
        out = QStringLiteral("No ARP Entries Found.") + crlf;
    return out;
}

QList<KernelArpEntry> parseProcNetArp(const QByteArray& text)
{
    // IP address       HW type     Flags       HW address            Mask     Device
    // 198.18.1.2       0x1         0x2         62:1f:...             *        qm1a
    QList<KernelArpEntry> result;
    for (const QList<QByteArray>& f : kernelTableRows(text, 6)) {
        const auto address = parseIPv4(QString::fromLatin1(f.at(0)));
        bool flagsOk = false;
        // Base 0 lets toInt read the kernel's "0x2" style flags as hex.
        const int flags = f.at(2).toInt(&flagsOk, 0);
        const QByteArray mac = QByteArray::fromHex(f.at(3));
        // A row is kept only with a valid address, readable flags and a MAC of exactly six bytes;
        // any other row is skipped without notice.
        if (!address || !flagsOk || mac.size() != 6)
            continue;
        result.append({*address, mac, flags, QString::fromLatin1(f.at(5))});
    }
    return result;
}

// ---- ipconfig ----

namespace {
QString setting(const char* label, const QString& value)
{
    // Windows pads every label with " ." pairs to one column; the labels here are pre-padded.
    return QStringLiteral("   ") + QLatin1String(label) + QStringLiteral(" : ") + value + crlf;
}
} // namespace

QString formatIpconfig(const QList<IpconfigAdapter>& adapters)
{
    // The output opens with a blank line, the heading and two more line ends, and each adapter
    // block begins with a blank line of its own.
    QString out = crlf + QStringLiteral("Windows IP Configuration") + crlf + crlf;
    for (const IpconfigAdapter& a : adapters) {
        out += crlf;
        out += QStringLiteral("%1 adapter %2:").arg(a.typeWord, a.name) + crlf;
        out += crlf;
        out += setting("Connection-specific DNS Suffix  .", a.dnsSuffix);
        // Each address gets its own pair of address and mask lines, while the DNS suffix and the
        // gateway appear once per adapter.
        for (const IpconfigAddress& ip : a.addresses) {
            out += setting("IPv4 Address. . . . . . . . . . .", addressText(ip.address));
            out += setting("Subnet Mask . . . . . . . . . . .", addressText(ip.netmask));
        }
        out += setting("Default Gateway . . . . . . . . .", a.gateway ? addressText(a.gateway) : QString());
    }
    return out;
}

QList<DefaultGateway> parseDefaultGateways(const QByteArray& routeText)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT; the addresses are
    // the kernel's network-order words printed as native hex numbers.
    QList<DefaultGateway> result;
    for (const QList<QByteArray>& f : kernelTableRows(routeText, 8)) {
        bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
        const quint32 destination = f.at(1).toUInt(&ok1, 16);
        const quint32 gatewayWord = f.at(2).toUInt(&ok2, 16);
        const int flags = f.at(3).toInt(&ok3, 16);
        const quint32 mask = f.at(7).toUInt(&ok4, 16);
        constexpr int routeUp = 0x1, routeGateway = 0x2;
        // Only default routes are kept: destination and mask must both be zero, and the flags must
        // have both the up bit (0x1) and the gateway bit (0x2) set, as in 0003.
        if (!ok1 || !ok2 || !ok3 || !ok4 || destination != 0 || mask != 0 || (flags & (routeUp | routeGateway)) != 3)
            continue;
        // The word's bytes in memory order are the address bytes in network order.
        uchar b[4];
        std::memcpy(b, &gatewayWord, 4);
        const quint32 gateway = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
        result.append({QString::fromLatin1(f.at(0)), gateway});
    }
    return result;
}

// ---- ping ----

QString formatPingHeader(quint32 address, int payloadBytes)
{
    return crlf + QStringLiteral("Pinging %1 with %2 bytes of data:").arg(addressText(address)).arg(payloadBytes) + crlf;
}

QString formatPingReply(quint32 address, int bytes, double roundTripMs, int ttl)
{
    // A round trip under one millisecond prints as "time<1ms"; longer ones are cut down, so 12.7
    // ms prints as "time=12ms".
    const QString time = roundTripMs < 1.0 ? QStringLiteral("time<1ms")
                                           : QStringLiteral("time=%1ms").arg(qint64(std::floor(roundTripMs)));
    return QStringLiteral("Reply from %1: bytes=%2 %3 TTL=%4").arg(addressText(address)).arg(bytes).arg(time).arg(ttl)
           + crlf;
}

QString formatPingTimedOut()
{
    return QStringLiteral("Request timed out.") + crlf;
}

int lossPercent(int sent, int received)
{
    if (sent <= 0)
        return 0;
    const int lost = sent - received;
    // Example: with 3 sent and 1 received, 2 are lost, and 200/3 gives 66 percent by integer
    // division.
    int percent = int((qint64(lost) * 100) / sent);
    // Rounding must never turn a lost reply into "0%" nor a received one into "100%".
    if (lost > 0 && percent == 0)
        percent = 1;
    if (received > 0 && percent == 100)
        percent = 99;
    return percent;
}

QString formatPingStatistics(quint32 address, int sent, const QList<double>& roundTripsMs)
{
    const int received = int(roundTripsMs.size());
    QString out = crlf + QStringLiteral("Ping statistics for %1:").arg(addressText(address)) + crlf;
    out += QStringLiteral("    Packets: Sent = %1, Received = %2, Lost = %3 (%4% loss),")
               .arg(sent)
               .arg(received)
               .arg(sent - received)
               .arg(lossPercent(sent, received))
           + crlf;
    // The timing block appears only when a reply came. Minimum, maximum and average are each cut
    // down to whole milliseconds, so trips of 1.5 and 2.9 give Minimum 1, Maximum 2 and Average 2.
    if (received > 0) {
        double sum = 0;
        for (double t : roundTripsMs)
            sum += t;
        const auto [lo, hi] = std::minmax_element(roundTripsMs.begin(), roundTripsMs.end());
        out += QStringLiteral("Approximate round trip times in milli-seconds:") + crlf;
        out += QStringLiteral("    Minimum = %1ms, Maximum = %2ms, Average = %3ms")
                   .arg(qint64(std::floor(*lo)))
                   .arg(qint64(std::floor(*hi)))
                   .arg(qint64(std::floor(sum / received)))
               + crlf;
    }
    return out;
}

} // namespace platform::standin
