#include "platform/regular_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

FileContent::Status statusOfError(int error)
{
    return error == ENOENT || error == ENOTDIR ? FileContent::Status::Missing : FileContent::Status::Unreadable;
}

FileContent::Status statusOfType(const struct stat& info, qint64 maxBytes)
{
    if (S_ISDIR(info.st_mode))
        return FileContent::Status::Unreadable;
    if (!S_ISREG(info.st_mode))
        return FileContent::Status::NotRegular;
    if (info.st_size > maxBytes)
        return FileContent::Status::TooLarge;
    return FileContent::Status::Read;
}

class Descriptor final
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(Descriptor)
    int get() const { return m_fd; }

private:
    int m_fd;
};
} // namespace

bool fileIsMissing(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) != 0 && statusOfError(errno) == FileContent::Status::Missing;
}

FileContent readRegularFileFromSystem(const QString& path, qint64 maxBytes, const std::atomic<bool>& stop)
{
    FileContent content;
    const QByteArray name = QFile::encodeName(path);
    // What is not a regular file is refused before it is opened: opening a device can have
    // effects of its own.
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        content.status = statusOfError(errno);
        return content;
    }
    if ((content.status = statusOfType(info, maxBytes)) != FileContent::Status::Read)
        return content;

    // The path may name something else by the time it is opened: O_NONBLOCK keeps a named pipe
    // put there from holding the open, and the open file is checked again.
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        content.status = statusOfError(errno);
        return content;
    }
    const Descriptor file(fd);
    if (::fstat(fd, &info) != 0) {
        content.status = FileContent::Status::Unreadable;
        return content;
    }
    if ((content.status = statusOfType(info, maxBytes)) != FileContent::Status::Read)
        return content;

    return readToEnd(qint64(info.st_size), maxBytes, stop, [fd](char* buffer, qint64 most) -> qint64 {
        ssize_t n;
        do
            n = ::read(fd, buffer, size_t(most));
        while (n < 0 && errno == EINTR);
        return n;
    });
}

} // namespace platform
