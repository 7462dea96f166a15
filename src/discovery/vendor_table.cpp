#include "discovery/vendor_table.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>

namespace discovery {

namespace {
constexpr char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

bool startsWithAsciiCaseless(QStringView text, QStringView prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (asciiUpper(text[i].unicode()) != asciiUpper(prefix[i].unicode()))
            return false;
    }
    return true;
}
} // namespace

QString asciiUpper(QStringView text)
{
    QString upper(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(upper.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = asciiUpper(text[i].unicode());
    return upper;
}

size_t VendorTable::ViewHash::operator()(QStringView text) const noexcept
{
    return qHash(text);
}

void VendorTable::clear()
{
    m_rows.clear();
    m_index.clear();
}

void VendorTable::load(QByteArrayView fileContent)
{
    clear();
    // As Qt reads text: a byte-order mark names the encoding and is dropped; without one the
    // file is UTF-8.
    QStringDecoder decode(QStringConverter::encodingForData(fileContent).value_or(QStringConverter::Utf8));
    const QString text = decode(fileContent);
    m_rows.reserve(std::max(text.count(u'\n'), text.count(u'\r')) + 1);

    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != u'\n' && all[i] != u'\r')
            continue;
        appendRecord(all.sliced(start, i - start));
        // CR LF, LF and a lone CR each end a line.
        if (i + 1 < all.size() && all[i] == u'\r' && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

void VendorTable::appendRecord(QStringView line)
{
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0)
        return;
    QStringView vendor = line.sliced(tab + 1);
    const qsizetype secondTab = vendor.indexOf(u'\t');
    if (secondTab >= 0)
        vendor.truncate(secondTab);
    append(line.first(tab).toString(), vendor.toString());
}

void VendorTable::append(const QString& prefix, const QString& vendor)
{
    if (prefix.isEmpty())
        return;
    const qsizetype row = m_rows.size();
    m_rows.append({prefix, vendor});

    auto slot = std::lower_bound(m_index.begin(), m_index.end(), prefix.size(),
                                 [](const LengthIndex& index, qsizetype length) { return index.length < length; });
    if (slot == m_index.end() || slot->length != prefix.size()) {
        slot = m_index.insert(slot, LengthIndex{});
        slot->length = prefix.size();
    }
    // An earlier row of the same prefix keeps its place: the first row in file order wins.
    slot->firstRow.try_emplace(asciiUpper(prefix), row);
}

QString VendorTable::vendorOf(QStringView mac) const
{
    if (m_index.empty() || mac.isEmpty())
        return {};
    const qsizetype usable = std::min(mac.size(), m_index.back().length);
    QVarLengthArray<char16_t, 64> upper(usable);
    for (qsizetype i = 0; i < usable; ++i)
        upper[i] = asciiUpper(mac[i].unicode());

    // Every matching prefix length offers its lowest row; the lowest of them is the first
    // match in file order.
    qsizetype best = -1;
    for (const LengthIndex& index : m_index) {
        if (index.length > usable)
            break;
        const auto found = index.firstRow.find(QStringView(upper.data(), index.length));
        if (found != index.firstRow.end() && (best < 0 || found->second < best))
            best = found->second;
    }
    return best < 0 ? QString() : m_rows.at(best).vendor;
}

QString VendorTable::vendorOfByScan(QStringView mac) const
{
    for (const VendorRow& row : m_rows) {
        if (startsWithAsciiCaseless(mac, row.prefix))
            return row.vendor;
    }
    return {};
}

} // namespace discovery
