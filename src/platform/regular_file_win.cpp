#include "platform/regular_file.h"

#include <QDir>

#include <algorithm>

#include <windows.h>

namespace platform {

namespace {
constexpr qint64 ChunkBytes = 1024 * 1024;

FileContent::Status statusOfError(DWORD error)
{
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
    if (size.QuadPart > maxBytes) {
        content.status = FileContent::Status::TooLarge;
        return content;
    }

    // One byte past the limit tells a file that grew beyond it.
    QByteArray bytes(std::min<qint64>(size.QuadPart, maxBytes) + 1, Qt::Uninitialized);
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
            bytes.resize(std::min(got * 2, maxBytes + 1));
        }
        const DWORD wanted = DWORD(std::min(ChunkBytes, qint64(bytes.size()) - got));
        DWORD n = 0;
        if (!::ReadFile(file.get(), bytes.data() + got, wanted, &n, nullptr)) {
            content.status = FileContent::Status::Unreadable;
            return content;
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    content.bytes = std::move(bytes);
    content.status = FileContent::Status::Read;
    return content;
}

} // namespace platform
