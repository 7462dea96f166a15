#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <unordered_map>
#include <vector>

namespace discovery {

// The vendor file, looked for in the current working directory.
inline constexpr char VendorFileName[] = "mac-vendors-export-tab.csv";

struct VendorRow
{
    QString prefix; // compared with the beginning of a MAC address, ASCII letters without regard to case
    QString vendor;
};

// The MAC vendor table: rows in file order, where the first row whose prefix begins a MAC
// address names its vendor. Lookups go through an index, one hash per prefix length that
// keeps the lowest row of each prefix, so a lookup costs one probe per length instead of a
// walk over tens of thousands of rows. Filled once, then only read (also from the sweep
// thread; const access needs no lock).
class VendorTable final
{
public:
    void clear();

    // Replaces the rows with those of a vendor file's content: text in the encoding its
    // byte-order mark names (UTF-8, UTF-16 or UTF-32; UTF-8 without one), one record per line
    // (CR LF, LF or CR ends), the prefix, a TAB, the vendor and, after a second TAB, anything
    // that is ignored. A line without a TAB or with an empty prefix gives no row: an empty
    // prefix would name every MAC address.
    void load(QByteArrayView fileContent);

    // Adds one row at the end; a row with an empty prefix is left out (see load).
    void append(const QString& prefix, const QString& vendor);

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const VendorRow& row(qsizetype i) const { return m_rows.at(i); }

    // The vendor of the first row whose prefix begins `mac`; empty when none does.
    QString vendorOf(QStringView mac) const;

    // The same answer by walking the rows in order: the yardstick for vendorOf.
    QString vendorOfByScan(QStringView mac) const;

private:
    void appendRecord(QStringView line);

    struct ViewHash
    {
        using is_transparent = void;
        size_t operator()(QStringView text) const noexcept;
    };
    struct ViewEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    // Upper-case prefixes of one length -> their lowest row.
    struct LengthIndex
    {
        qsizetype length = 0;
        std::unordered_map<QString, qsizetype, ViewHash, ViewEqual> firstRow;
    };

    QList<VendorRow> m_rows;
    std::vector<LengthIndex> m_index; // ascending by length
};

// `text` with the ASCII letters a-z turned to upper case and every other character kept.
QString asciiUpper(QStringView text);

} // namespace discovery
