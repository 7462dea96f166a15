/*
 * Reads the vendor file into a shared table, either on the calling thread or, through
 * VendorTableLoader, on a thread of its own that publishes the table to the target, stores the
 * outcome under the mutex and raises finished(). The GUI thread then collects the outcome with
 * acknowledge().
 */
#include "main_window/vendor_table_loader.h"

#include "platform/background_thread.h"

#include <QFile>

VendorFileRead readVendorFile(const QString& path)
{
    VendorFileRead read;
    read.path = path;
    QFile file(path);
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A file that is there but cannot be read (permissions, a folder of that name).
    if (file.error() != QFileDevice::NoError)
        return read;
    auto table = std::make_shared<discovery::VendorTable>();
    table->load(content);
    read.table = std::move(table);
    return read;
}

VendorTableLoader::VendorTableLoader(discovery::PublishedVendorTable& target, QObject* parent)
    : QObject(parent)
    , m_target(target)
{
}

VendorTableLoader::~VendorTableLoader()
{
    wait();
}

void VendorTableLoader::start(const QString& path)
{
    // Assigning to a std::thread that is still joinable calls std::terminate, so an earlier load
    // is joined first.
    wait();
    m_pending = true;
    m_target.beginLoading();
    m_thread = std::thread([this, path] {
        platform::lowerCurrentThreadPriority();
        VendorFileRead read = readVendorFile(path);
        // Published before the outcome is stored, even when the read gave no table.
        m_target.publish(read.table);
        {
            const std::lock_guard lock(m_mutex);
            m_outcome = std::move(read);
        }
        Q_EMIT finished();
    });
}

void VendorTableLoader::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

VendorFileRead VendorTableLoader::acknowledge()
{
    m_pending = false;
    const std::lock_guard lock(m_mutex);
    return m_outcome;
}
