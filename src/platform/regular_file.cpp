#include "platform/regular_file.h"

#include "platform/test_seam.h"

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

void setRegularFileReader(RegularFileReader reader)
{
    readerSeam().set(std::move(reader));
}

} // namespace platform
