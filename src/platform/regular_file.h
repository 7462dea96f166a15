#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace platform {

// What reading a file whole gave.
struct FileContent
{
    enum class Status {
        Read,       // bytes holds the whole file
        Missing,    // nothing at the path (nor a folder on the way to it)
        Unreadable, // there, but not for us: no permission, a folder, an error while reading
        NotRegular, // a named pipe, a device, a socket: never opened
        TooLarge,   // more bytes than allowed
        Stopped,    // the reader was asked to stop
    };
    Status status = Status::Unreadable;
    QByteArray bytes;
};

// Whether nothing is at `path`: false when something is, and also when that cannot be told (a
// folder on the way that may not be searched).
bool fileIsMissing(const QString& path);

// Reads the regular file at `path` (links followed) when it holds at most `maxBytes`. Nothing
// else is read: no open that could wait (a named pipe nobody writes), no read without end (a
// device), and never more than maxBytes + 1 bytes, also from a file that grows meanwhile.
// `stop` is checked between chunks; once set, the read ends with Stopped. Any thread.
FileContent readRegularFile(const QString& path, qint64 maxBytes, const std::atomic<bool>& stop);

// Tests put a reader of their own in place of the system's here (one that waits until the
// test hands its content over, say); nullptr restores the system's.
using RegularFileReader = std::function<FileContent(const QString& path, qint64 maxBytes, const std::atomic<bool>& stop)>;
void setRegularFileReader(RegularFileReader reader);

// Reads an open file to its end with `readChunk` (bytes read into the buffer, at most the
// count given; 0 at the end; negative on an error), in chunks, never more than maxBytes + 1
// bytes, checking `stop` between chunks. `sizeHint` is the size the file had when opened.
using ChunkReader = std::function<qint64(char* buffer, qint64 most)>;
FileContent readToEnd(qint64 sizeHint, qint64 maxBytes, const std::atomic<bool>& stop, const ChunkReader& readChunk);

// The system's reader (regular_file_posix.cpp / regular_file_win.cpp).
FileContent readRegularFileFromSystem(const QString& path, qint64 maxBytes, const std::atomic<bool>& stop);

} // namespace platform
