/*
 * Reads a whole regular file on Windows. The path is first checked by its attributes, then opened
 * with sharing that lets others keep writing or deleting it. The file is refused unless its handle
 * is a disk file, checked against the limit by its size, and then read in chunks by the shared
 * loop. The same attribute lookup tells a missing path from one that exists or cannot be examined.
 */
#include "platform/regular_file.h"

#include <QDir>

#include <windows.h>

namespace platform {

namespace {

FileContent::Status statusOfError(DWORD error)
{
    // Only a not-found error for the file or for a folder on its path counts as Missing; every
    // other error, such as access denied, is Unreadable.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileContent::Status::Missing
                                                                          : FileContent::Status::Unreadable;
}

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

class Handle final
{
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    Q_DISABLE_COPY_MOVE(Handle)
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};
} // namespace

bool fileIsMissing(const QString& path)
{
    if (::GetFileAttributesW(nativePath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    // A failed attribute lookup counts as missing only for a not-found error; any other error
    // leaves the answer false.
    return statusOfError(::GetLastError()) == FileContent::Status::Missing;
}

FileContent readRegularFileFromSystem(const QString& path, qint64 maxBytes, const std::atomic<bool>& stop)
{
    FileContent content;
    const std::wstring name = nativePath(path);
    // A folder cannot be opened as a file; a device name or a pipe is refused once open, by
    // its type, before anything is read.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        content.status = statusOfError(::GetLastError());
        return content;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        content.status = FileContent::Status::Unreadable;
        return content;
    }
    const Handle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        content.status = statusOfError(::GetLastError());
        return content;
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        content.status = FileContent::Status::NotRegular;
        return content;
    }
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size)) {
        content.status = FileContent::Status::Unreadable;
        return content;
    }
    // The size at open only decides TooLarge early; readToEnd still stops one byte past maxBytes
    // if the file grows meanwhile.
    if (size.QuadPart > maxBytes) {
        content.status = FileContent::Status::TooLarge;
        return content;
    }

    HANDLE handle = file.get();
    return readToEnd(size.QuadPart, maxBytes, stop, [handle](char* buffer, qint64 most) -> qint64 {
        DWORD n = 0;
        // ReadFile takes a DWORD count, and readToEnd never asks for more than one chunk of a
        // megabyte, so the cast cannot cut the count.
        if (!::ReadFile(handle, buffer, DWORD(most), &n, nullptr))
            return -1;
        return qint64(n);
    });
}

} // namespace platform
