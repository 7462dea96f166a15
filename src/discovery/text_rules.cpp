/*
 * ASCII-only upper-casing, bounded decimal parsing, whole-address matching and control-character
 * display for text read from commands and devices. Each function works only on its arguments, with
 * no shared state or call order.
 */
#include "discovery/text_rules.h"

namespace discovery {

QString asciiUpper(QStringView text)
{
    // The result has the input's length because the ASCII case change maps one UTF-16 unit to one,
    // so each unit is written in place.
    QString upper(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(upper.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = asciiUpper(text[i].unicode());
    return upper;
}

std::optional<int> decimalNumber(QStringView text, int low, int high, LeadingZeros leadingZeros)
{
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    // With Refused, "07" fails here while "0" passes because its size is 1.
    if (leadingZeros == LeadingZeros::Refused && text.size() > 1 && text.front() == u'0')
        return std::nullopt;
    int n = 0;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (n < low || n > high)
        return std::nullopt;
    return n;
}

bool containsWholeAddress(QStringView line, QStringView address, LeadingDot leadingDot)
{
    if (address.isEmpty())
        return false;
    // After a rejected hit the search resumes one unit later, so a later whole occurrence is still
    // found.
    for (qsizetype at = line.indexOf(address); at >= 0; at = line.indexOf(address, at + 1)) {
        if (at > 0) {
            const QChar before = line.at(at - 1);
            if (isAsciiDigit(before))
                continue;
            // In "10.192.168.1.1" the hit at 3 has '.' before it and '0' before that, so it is
            // skipped; in ". .192.168.1.1" a blank precedes the dot, so DotLeaderAllowed keeps it.
            if (before == u'.'
                && (leadingDot == LeadingDot::NeverAllowed || (at > 1 && isAsciiDigit(line.at(at - 2)))))
                continue;
        }
        const qsizetype end = at + address.size();
        if (end < line.size()) {
            const QChar after = line.at(end);
            if (isAsciiDigit(after))
                continue;
            // A trailing dot rejects only when a digit follows it, so a sentence's final period
            // still matches.
            if (after == u'.' && end + 1 < line.size() && isAsciiDigit(line.at(end + 1)))
                continue;
        }
        return true;
    }
    return false;
}

namespace {
constexpr bool shownAsPicture(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

constexpr bool shownAsReplacement(char16_t c)
{
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}
} // namespace

QString singleLineForDisplay(const QString& text)
{
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = begin + text.size();
    const char16_t* p = begin;
    // Names are plain text nearly always: find the first control before copying anything.
    while (p != end && !shownAsPicture(*p) && !shownAsReplacement(*p))
        ++p;
    if (p == end)
        return text;
    QString shown = text;
    // Units before p are already known to be plain, so the scan starts at the first control.
    for (qsizetype i = p - begin; i < shown.size(); ++i) {
        const char16_t c = shown.at(i).unicode();
        if (shownAsPicture(c))
            shown[i] = QChar(c == 0x7F ? char16_t(0x2421) : char16_t(0x2400 + c));
        else if (shownAsReplacement(c))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace discovery
