/*
 * Implements the sweep's rules on text. sweepBase vets the typed range, and sweepHostAddress and
 * sweepPingCommand build what gets pinged. sweepCandidate, macOfArpEntryLine and pingAnswered then
 * judge the ARP and ping output that comes back.
 */
#include "discovery/sweep_rules.h"

#include "discovery/text_rules.h"

#include <QStringTokenizer>

namespace discovery {

namespace {
// One of an address's four numbers: 0 to 255 without leading zeros.
std::optional<int> octet(QStringView text)
{
    return decimalNumber(text, 0, 255, LeadingZeros::Refused);
}
} // namespace

std::optional<QString> sweepBase(QStringView rangeText)
{
    QStringList fields;
    for (QStringView field : QStringTokenizer(rangeText, u'.')) {
        if (!octet(field))
            return std::nullopt;
        fields.append(field.toString());
        // Returning at the third field leaves the rest unread: in "192.168.1.2...254 X", the
        // "2...254 X" is never parsed.
        if (fields.size() == 3)
            return fields.join(u'.');
    }
    return std::nullopt;
}

QString sweepHostAddress(QStringView base, int host)
{
    return base.toString() + u'.' + QString::number(host);
}

QString sweepPingCommand(QStringView address)
{
    QString line = QStringLiteral("ping ");
    line += address;
    line += QStringLiteral(" -n 1 -w 40");
    return line;
}

std::optional<SweepCandidate> sweepCandidate(QStringView line, QStringView base)
{
    if (base.isEmpty())
        return std::nullopt;
    const QString prefix = base.toString() + u'.';
    // The first occurrence of the prefix must sit at character 3; a line where it stands earlier,
    // or only later, is refused.
    if (line.indexOf(prefix) != ArpAddressStart)
        return std::nullopt;
    const QStringView field = arpAddressField(line);

    // The fourth field: digits right after the prefix, then nothing but filling blanks.
    const QStringView rest = field.sliced(prefix.size());
    qsizetype digits = 0;
    while (digits < rest.size() && isAsciiDigit(rest.at(digits)))
        ++digits;
    for (qsizetype i = digits; i < rest.size(); ++i) {
        if (rest.at(i) != u' ')
            return std::nullopt;
    }
    const std::optional<int> host = octet(rest.first(digits));
    if (!host || *host < FirstSweepHost || *host > LastSweepHost)
        return std::nullopt;

    return SweepCandidate{field.toString(), *host, macOfArpEntryLine(line)};
}

QString macOfArpEntryLine(QStringView line)
{
    const qsizetype typeStart = ArpMacStart + ArpMacWidth;
    // The type column follows the MAC field. A line that ends there has no type and falls through
    // to arpLineMac.
    const QStringView type = line.size() > typeStart ? line.sliced(typeStart).trimmed() : QStringView();
    if (type.startsWith(QLatin1StringView("invalid"), Qt::CaseInsensitive))
        return {};
    return arpLineMac(line);
}

bool pingAnswered(QStringView pingOutput, QStringView address)
{
    const QStringView wanted = address.trimmed();
    if (wanted.isEmpty())
        return false;
    // Each LF-separated line is judged alone, so the address and "TTL=" must share one line.
    for (QStringView line : QStringTokenizer(pingOutput, u'\n')) {
        if (!line.contains(QLatin1StringView("TTL="), Qt::CaseInsensitive))
            continue;
        // Any dot right before the address refuses it: ping output has no dot leaders.
        if (containsWholeAddress(line, wanted, LeadingDot::NeverAllowed))
            return true;
    }
    return false;
}

} // namespace discovery
