#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {
struct VendorTableProbe;
}

namespace discovery {

// The vendor file, looked for in the current working directory.
inline constexpr char VendorFileName[] = "mac-vendors-export-tab.csv";

// The largest vendor file read. The whole IEEE registry as a vendor file (scripts/make-vendor-file)
// is about 1.6 MB, 46,500 rows, and grows by a few percent a year; even as UTF-32 it would stay
// under 7 MB. A larger file is not a vendor file, and at 16 MiB the table (about 140 MB at
// most, for a file of the shortest rows; see VendorTable) and its load (a fraction of a second)
// stay bounded.
inline constexpr qint64 MaxVendorFileBytes = 16 * 1024 * 1024;
// The longest vendor name kept, in characters; a longer one is cut there. The registry's
// longest is about 110; a cut name still names its vendor, and a cell never has to lay out
// megabytes of text.
inline constexpr int MaxVendorNameLength = 256;
// The longest prefix, in bytes: a MAC address's text has 17 characters, so a longer prefix
// could never begin one, and its line gives no row.
inline constexpr int MaxPrefixLength = 32;

// The length of a MAC address's text as the program shows it: "00-80-45-12-34-56".
inline constexpr int MacTextLength = 17;

// Whether some MAC address's text can begin with `prefix`, as the table compares them: the
// text has a hyphen after every second hex digit (00-80-45-12-34-56), and letters are compared
// without regard to case, so a-f stand for A-F. So "00-1B-21", "00-1b-21", "00-1B-2" and
// "00-1B-" can; an empty prefix, one longer than a MAC's text, one written with colons
// ("00:1B:21") or without hyphens ("001B21"), and a heading ("Mac Prefix") cannot.
bool canBeginMacText(QByteArrayView prefix);

struct VendorRow
{
    QString prefix; // compared with the beginning of a MAC address, ASCII letters without regard to case
    QString vendor;
};

// The MAC vendor table: rows in file order, where the first row whose prefix begins a MAC
// address names its vendor.
//
// Compact, as the registry has tens of thousands of rows: all rows' texts lie back to back in
// one UTF-8 block, found through two offsets per row, and lookups go through one open-addressing
// hash of row numbers keyed by the upper-case prefix, which keeps the lowest row of each prefix.
// A lookup probes once per prefix length the table has (the registry has three) instead of
// walking the rows. Besides its text a row costs two offsets (8 bytes) and two to four hash
// slots (8 to 16 bytes): the registry, whose lines are about 35 bytes long, takes about one and
// a half times the file's size, while a file of the shortest lines (3 bytes: a one-character
// prefix, a TAB, a line end) takes up to about eight and a half times its size.
//
// Filled once, then only read (also from other threads; const access needs no lock).
class VendorTable final
{
public:
    void clear();

    // Replaces the rows with those of a vendor file's content: text in the encoding its
    // byte-order mark names (UTF-8, UTF-16 or UTF-32; UTF-8 without one), one record per line
    // (CR LF, LF or CR ends), the prefix, a TAB, the vendor and, after a second TAB, anything
    // that is ignored. A line without a TAB or with an empty prefix gives no row: an empty
    // prefix would name every MAC address. Nor does one whose prefix is longer than
    // MaxPrefixLength; a vendor name longer than MaxVendorNameLength is cut there, so no line
    // adds more than those two bounds to the table.
    // A load can take a second for a file at MaxVendorFileBytes: `stop`, when given, is checked
    // every few thousand lines, and once it is set the load ends with an empty table and false.
    bool load(QByteArrayView fileContent, const std::atomic<bool>* stop = nullptr);

    qsizetype size() const { return qsizetype(m_prefixStart.size()); }

    // Whether some row's prefix can begin a MAC address's text (canBeginMacText). Without one
    // the table names no device's vendor: rows that are a heading, or prefixes written with
    // colons, never match.
    bool namesAnyMac() const { return m_namesAnyMac; }

    // The vendor of the first row whose prefix begins `mac`; empty when none does.
    QString vendorOf(QStringView mac) const;

private:
    // Reads rows and memory use for the tests and benchmarks.
    friend struct testsupport::VendorTableProbe;

    void appendUtf8(QByteArrayView prefix, QByteArrayView vendor);
    void appendRecord(QByteArrayView line);
    QByteArrayView prefixOf(quint32 row) const;
    QByteArrayView vendorBytesOf(quint32 row) const;
    void indexRow(quint32 row);
    bool rebuildIndex(const std::atomic<bool>* stop);
    // The lowest row whose upper-case prefix equals `upperKey`; -1 when none.
    qint64 firstRowWithPrefix(QByteArrayView upperKey) const;

    QByteArray m_text; // row by row: prefix, then vendor (UTF-8)
    std::vector<quint32> m_prefixStart;
    std::vector<quint32> m_vendorStart; // a row's vendor ends where the next row's prefix starts
    std::vector<quint32> m_slots;       // row + 1; 0 marks a free slot
    std::vector<quint32> m_lengths;     // the prefix lengths (bytes) that rows have, ascending
    bool m_namesAnyMac = false;
};

// The vendor table as the program shares it between threads: it is loaded once, on a thread
// of its own, and then published whole; readers take the published table (or none) and keep it
// as long as they use it.
class PublishedVendorTable final
{
public:
    // A load has begun: until publish(), awaitLoaded() waits for it.
    void beginLoading();
    // Makes `table` the table (null: there is none) and ends the load.
    void publish(std::shared_ptr<const VendorTable> table);
    // The table now; null before the first publish and when there is none.
    std::shared_ptr<const VendorTable> current() const;
    // The table once a load under way has ended, waiting at most `timeoutMs` for it. A load
    // that has made one caller wait in vain is taken as stuck: until it ends or another begins,
    // later calls do not wait for it again, so that a caller asking once per device is not
    // held up once per device.
    std::shared_ptr<const VendorTable> awaitLoaded(int timeoutMs) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_loaded;
    bool m_loading = false;
    mutable bool m_overdue = false;
    std::shared_ptr<const VendorTable> m_table;
};

} // namespace discovery
