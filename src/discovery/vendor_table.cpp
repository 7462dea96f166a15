#include "discovery/vendor_table.h"

#include "discovery/text_rules.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <chrono>
#include <limits>

namespace discovery {

namespace {
size_t hashOf(QByteArrayView upperKey)
{
    return qHashBits(upperKey.data(), size_t(upperKey.size()), 0x5bd1e995u);
}

// A MAC text as the table compares it: UTF-8, ASCII letters in upper case. The rows' texts are
// UTF-8 too, and since UTF-8 keeps code points whole and ASCII letters apart, "begins with" and
// equality come out as they do between the texts themselves.
QByteArray upperUtf8(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    for (char& c : bytes)
        c = asciiUpper(c);
    return bytes;
}

// The file's content as valid UTF-8: as Qt reads text, a byte-order mark names the encoding
// and is dropped, and without one the file is UTF-8. Bytes that are not UTF-8 come out as
// U+FFFD, as decoding them would give. Plain UTF-8 is taken as it stands, without a copy.
QByteArrayView asUtf8(QByteArrayView content, QByteArray& converted)
{
    const auto encoding = QStringConverter::encodingForData(content).value_or(QStringConverter::Utf8);
    if (encoding == QStringConverter::Utf8) {
        if (content.startsWith("\xEF\xBB\xBF"))
            content = content.sliced(3);
        if (content.isValidUtf8())
            return content;
    }
    QStringDecoder decode(encoding);
    converted = QString(decode(content)).toUtf8();
    return converted;
}

// The first `count` characters (code points) of valid UTF-8 text: a cut never splits one.
QByteArrayView firstCharacters(QByteArrayView utf8, qsizetype count)
{
    if (utf8.size() <= count)
        return utf8;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // A byte that starts a code point (not a 10xxxxxx continuation byte).
        if ((uchar(utf8[i]) & 0xC0) != 0x80 && characters++ == count)
            return utf8.first(i);
    }
    return utf8;
}

constexpr size_t MinimumSlots = 16;

constexpr bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
} // namespace

bool canBeginMacText(QByteArrayView prefix)
{
    if (prefix.isEmpty() || prefix.size() > MacTextLength)
        return false;
    // Two hex digits, a hyphen, two hex digits, ...: every third character is the hyphen.
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (i % 3 == 2 ? prefix[i] != '-' : !isHexDigit(prefix[i]))
            return false;
    }
    return true;
}

void VendorTable::clear()
{
    m_text.clear();
    m_prefixStart.clear();
    m_vendorStart.clear();
    m_slots.clear();
    m_lengths.clear();
    m_namesAnyMac = false;
}

namespace {
// Lines or rows between two looks at a stop flag.
constexpr qsizetype StopCheckInterval = 4096;

bool stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}
} // namespace

bool VendorTable::load(QByteArrayView fileContent, const std::atomic<bool>* stop)
{
    clear();
    QByteArray converted;
    const QByteArrayView text = asUtf8(fileContent, converted);

    // Room for every line at once: the texts take the file's bytes less the TABs and line ends.
    m_text.reserve(text.size());
    const qsizetype lineEnds = std::max(text.count('\n'), text.count('\r'));
    m_prefixStart.reserve(size_t(lineEnds) + 1);
    m_vendorStart.reserve(size_t(lineEnds) + 1);

    qsizetype start = 0;
    qsizetype lines = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r')
            continue;
        if (++lines % StopCheckInterval == 0 && stopped(stop)) {
            clear();
            return false;
        }
        appendRecord(text.sliced(start, i - start));
        // CR LF, LF and a lone CR each end a line.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    m_text.squeeze();
    m_prefixStart.shrink_to_fit();
    m_vendorStart.shrink_to_fit();
    // Nearly every row of a vendor file can begin a MAC address's text, so this look usually
    // ends at the first row; only a file without one has all its rows looked at.
    for (quint32 row = 0; row < m_prefixStart.size() && !m_namesAnyMac; ++row)
        m_namesAnyMac = canBeginMacText(prefixOf(row));
    if (!rebuildIndex(stop)) {
        clear();
        return false;
    }
    return true;
}

void VendorTable::appendRecord(QByteArrayView line)
{
    // The TAB is looked for only where a prefix can end: a long line without one is not searched.
    const qsizetype tab = line.first(std::min(line.size(), qsizetype(MaxPrefixLength) + 1)).indexOf('\t');
    if (tab < 0)
        return;
    // At most four bytes a character: the name's bound never needs more of the line.
    QByteArrayView vendor = line.sliced(tab + 1);
    vendor = vendor.first(std::min(vendor.size(), qsizetype(4) * MaxVendorNameLength));
    const qsizetype secondTab = vendor.indexOf('\t');
    if (secondTab >= 0)
        vendor.truncate(secondTab);
    appendUtf8(line.first(tab), firstCharacters(vendor, MaxVendorNameLength));
}

void VendorTable::appendUtf8(QByteArrayView prefix, QByteArrayView vendor)
{
    if (prefix.isEmpty())
        return;
    // Offsets are 32 bits: a file beyond 4 GB loads its first 4 GB of rows.
    if (quint64(m_text.size()) + quint64(prefix.size()) + quint64(vendor.size())
        > std::numeric_limits<quint32>::max())
        return;
    m_prefixStart.push_back(quint32(m_text.size()));
    m_text.append(prefix.data(), prefix.size());
    m_vendorStart.push_back(quint32(m_text.size()));
    m_text.append(vendor.data(), vendor.size());
}

QByteArrayView VendorTable::prefixOf(quint32 row) const
{
    return QByteArrayView(m_text).sliced(m_prefixStart[row], m_vendorStart[row] - m_prefixStart[row]);
}

QByteArrayView VendorTable::vendorBytesOf(quint32 row) const
{
    const quint32 end = row + 1 < m_prefixStart.size() ? m_prefixStart[row + 1] : quint32(m_text.size());
    return QByteArrayView(m_text).sliced(m_vendorStart[row], end - m_vendorStart[row]);
}

bool VendorTable::rebuildIndex(const std::atomic<bool>* stop)
{
    // At most half full, so that a probe ends soon at a free slot.
    size_t wanted = MinimumSlots;
    while (wanted < 2 * m_prefixStart.size())
        wanted *= 2;
    m_slots.assign(wanted, 0);
    m_lengths.clear();
    for (size_t row = 0; row < m_prefixStart.size(); ++row) {
        if ((row + 1) % StopCheckInterval == 0 && stopped(stop))
            return false;
        indexRow(quint32(row));
    }
    return true;
}

void VendorTable::indexRow(quint32 row)
{
    const QByteArrayView prefix = prefixOf(row);
    QVarLengthArray<char, 32> upper(prefix.size());
    for (qsizetype i = 0; i < prefix.size(); ++i)
        upper[i] = asciiUpper(prefix[i]);
    const QByteArrayView key(upper.data(), upper.size());

    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
        const quint32 held = m_slots[slot];
        if (held == 0) {
            m_slots[slot] = row + 1;
            break;
        }
        // An earlier row of the same prefix keeps its place: the first row in file order wins.
        if (equalsIgnoringAsciiCase(prefixOf(held - 1), key))
            return;
    }
    const quint32 length = quint32(prefix.size());
    const auto at = std::lower_bound(m_lengths.begin(), m_lengths.end(), length);
    if (at == m_lengths.end() || *at != length)
        m_lengths.insert(at, length);
}

qint64 VendorTable::firstRowWithPrefix(QByteArrayView upperKey) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hashOf(upperKey) & mask;; slot = (slot + 1) & mask) {
        const quint32 held = m_slots[slot];
        if (held == 0)
            return -1;
        if (equalsIgnoringAsciiCase(prefixOf(held - 1), upperKey))
            return held - 1;
    }
}

QString VendorTable::vendorOf(QStringView mac) const
{
    if (m_slots.empty() || mac.isEmpty())
        return {};
    const QByteArray upper = upperUtf8(mac);
    // Every matching prefix length offers its lowest row; the lowest of them is the first
    // match in file order.
    qint64 best = -1;
    for (const quint32 length : m_lengths) {
        if (length > quint32(upper.size()))
            break;
        const qint64 row = firstRowWithPrefix(QByteArrayView(upper).first(length));
        if (row >= 0 && (best < 0 || row < best))
            best = row;
    }
    return best < 0 ? QString() : QString::fromUtf8(vendorBytesOf(quint32(best)));
}

void PublishedVendorTable::beginLoading()
{
    const std::lock_guard lock(m_mutex);
    m_loading = true;
    m_overdue = false;
}

void PublishedVendorTable::publish(std::shared_ptr<const VendorTable> table)
{
    {
        const std::lock_guard lock(m_mutex);
        m_table = std::move(table);
        m_loading = false;
        m_overdue = false;
    }
    m_loaded.notify_all();
}

std::shared_ptr<const VendorTable> PublishedVendorTable::current() const
{
    const std::lock_guard lock(m_mutex);
    return m_table;
}

std::shared_ptr<const VendorTable> PublishedVendorTable::awaitLoaded(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    if (m_loading && !m_overdue
        && !m_loaded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_loading; }))
        m_overdue = true;
    return m_table;
}

} // namespace discovery
