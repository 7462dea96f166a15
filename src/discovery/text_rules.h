#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

// Small text rules the readers of command output and device answers share. Letter case is
// ASCII's only: a non-ASCII letter is never folded to another, so what a rule matches does
// not depend on the locale or on Unicode's tables.
namespace discovery {

constexpr bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// a-z to A-Z; every other character is kept.
constexpr char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

constexpr char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

// `text` with the ASCII letters a-z turned to upper case and every other character kept.
QString asciiUpper(QStringView text);

// Byte for byte, ASCII letters compared without regard to case; any other byte (UTF-8's
// multi-byte sequences too) must be the same.
inline bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    }
    return true;
}

enum class LeadingZeros { Allowed, Refused };

// A decimal number from `low` to `high`, written in ASCII digits only: no sign, no blanks, at
// most nine digits, so that it never overflows. With LeadingZeros::Refused only "0" itself
// may begin with a zero.
std::optional<int> decimalNumber(QStringView text, int low, int high, LeadingZeros leadingZeros);

// Whether a dot right before an address may stand there.
enum class LeadingDot {
    // Only a dot that follows a digit makes the address part of a longer one
    // ("10.192.168.1.1"); a dot leader (". .192.168.1.1") does not.
    DotLeaderAllowed,
    // Any dot right before it makes it part of something longer.
    NeverAllowed,
};

// True when `address` stands in `line` as a whole address: an occurrence counts only when no
// digit stands right before or after it, nor a dot followed by a digit after it, nor a dot
// before it as `leadingDot` says. So 192.168.1.1 is not found in "192.168.1.10" nor in
// "10.192.168.1.1", but is in "192.168.1.1(Preferred)" and "reached 192.168.1.1.". An empty
// address is found nowhere.
bool containsWholeAddress(QStringView line, QStringView address, LeadingDot leadingDot);

// `text` as one line for a list cell, each control character shown instead of obeyed: the C0
// controls and DEL as their control pictures (U+2400..U+2421, so a line feed reads as "␊"),
// the C1 controls and the line and paragraph separators (which have no picture) as U+FFFD.
// Text without any of them comes back as it is.
QString singleLineForDisplay(const QString& text);

} // namespace discovery
