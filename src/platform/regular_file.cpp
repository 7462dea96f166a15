/*
 * Sends whole-file reads either to a reader that tests have installed or to the system's reader.
 * It also holds the shared chunked loop that fills a growing buffer up to one byte past the limit.
 */
#include "platform/regular_file.h"

#include "platform/test_seam.h"

#include <algorithm>

namespace platform {

namespace {
TestSeam<RegularFileReader>& readerSeam()
{
    static TestSeam<RegularFileReader> seam;
    return seam;
}
} // namespace

FileContent readRegularFile(const QString& path, qint64 maxBytes, const std::atomic<bool>& stop)
{
    if (const RegularFileReader reader = readerSeam().get())
        return reader(path, maxBytes, stop);
    return readRegularFileFromSystem(path, maxBytes, stop);
}

FileContent readToEnd(qint64 sizeHint, qint64 maxBytes, const std::atomic<bool>& stop, const ChunkReader& readChunk)
{
    constexpr qint64 ChunkBytes = 1024 * 1024;
    FileContent content;
    // One byte past the limit tells a file that grew beyond it.
    QByteArray bytes(std::min(std::max<qint64>(sizeHint, 0), maxBytes) + 1, Qt::Uninitialized);
    qint64 got = 0;
    while (true) {
        if (stop.load(std::memory_order_relaxed)) {
            content.status = FileContent::Status::Stopped;
            return content;
        }
        if (got == bytes.size()) {
            if (got > maxBytes) {
                content.status = FileContent::Status::TooLarge;
                return content;
            }
            // Example: with sizeHint 10 and maxBytes 100 the buffer starts at 11 bytes and grows
            // to 22, 44 and 88, then is capped at 101; a file that still fills all 101 bytes ends
            // as TooLarge.
            bytes.resize(std::min(got * 2, maxBytes + 1));
        }
        const qint64 n = readChunk(bytes.data() + got, std::min(ChunkBytes, qint64(bytes.size()) - got));
        if (n < 0) {
            content.status = FileContent::Status::Unreadable;
            return content;
        }
        // A zero-byte read marks the end, so a file that shrank after it was opened yields only
        // the bytes it still has.
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    content.bytes = std::move(bytes);
    content.status = FileContent::Status::Read;
    return content;
}

void setRegularFileReader(RegularFileReader reader)
{
    readerSeam().set(std::move(reader));
}

} // namespace platform
