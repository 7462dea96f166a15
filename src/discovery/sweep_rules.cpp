#include "discovery/sweep_rules.h"

#include <QStringTokenizer>

namespace discovery {

namespace {
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal number 0..max without sign or leading zeros ("0" itself is fine).
std::optional<int> strictNumber(QStringView text, int max)
{
    if (text.isEmpty() || text.size() > 3 || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    int n = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (n > max)
        return std::nullopt;
    return n;
}
} // namespace

std::optional<QString> sweepBase(QStringView rangeText)
{
    QStringList fields;
    for (QStringView field : QStringTokenizer(rangeText, u'.')) {
        if (!strictNumber(field, 255))
            return std::nullopt;
        fields.append(field.toString());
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
    if (line.indexOf(prefix) != ArpAddressStart)
        return std::nullopt;
    const QStringView field = arpAddressField(line);

    // The fourth field: digits right after the prefix, then nothing but filling blanks.
    const QStringView rest = field.sliced(prefix.size());
    qsizetype digits = 0;
    while (digits < rest.size() && isDigit(rest.at(digits)))
        ++digits;
    for (qsizetype i = digits; i < rest.size(); ++i) {
        if (rest.at(i) != u' ')
            return std::nullopt;
    }
    const std::optional<int> host = strictNumber(rest.first(digits), 255);
    if (!host || *host < FirstSweepHost || *host > LastSweepHost)
        return std::nullopt;

    return SweepCandidate{field.toString(), *host, macOfArpEntryLine(line)};
}

QString macOfArpEntryLine(QStringView line)
{
    const qsizetype typeStart = ArpMacStart + ArpMacWidth;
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
    for (QStringView line : QStringTokenizer(pingOutput, u'\n')) {
        if (!line.contains(QLatin1StringView("TTL="), Qt::CaseInsensitive))
            continue;
        for (qsizetype at = line.indexOf(wanted); at >= 0; at = line.indexOf(wanted, at + 1)) {
            // A longer address would go on with a digit, or with a point and a digit.
            const qsizetype end = at + wanted.size();
            const bool wholeBefore = at == 0 || (!isDigit(line.at(at - 1)) && line.at(at - 1) != u'.');
            const bool wholeAfter = end == line.size()
                                    || (!isDigit(line.at(end))
                                        && !(line.at(end) == u'.' && end + 1 < line.size() && isDigit(line.at(end + 1))));
            if (wholeBefore && wholeAfter)
                return true;
        }
    }
    return false;
}

} // namespace discovery
