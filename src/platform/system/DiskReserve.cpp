/*
 * Holds free space on a file system by giving blocks to a file with no name in a given folder.
 * grow() opens that file on first use and extends it with posix_fallocate, and release() closes
 * it, which returns the blocks.
 */
#include "platform/system/DiskReserve.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace sablewick {

DiskReserve::DiskReserve(QString folder)
    : m_folder(std::move(folder))
{
}

DiskReserve::~DiskReserve()
{
    release();
}

bool DiskReserve::open()
{
    const QByteArray folder = QFile::encodeName(m_folder);
    // The call fails where the file system has no O_TMPFILE, and the code then falls back to a
    // named file.
    m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return true;
    // A file system without unnamed files: a named one, unlinked at once, serves the same.
    QByteArray name = folder + "/.sablewick-reserve-XXXXXX";
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return false;
    ::unlink(name.constData());
    return true;
}

bool DiskReserve::grow(std::int64_t bytes)
{
    if (bytes <= m_size)
        return true;
    if (m_fd < 0 && !open())
        return false;
    int result = 0;
    do {
        // posix_fallocate returns its error instead of setting errno. On failure m_size keeps its
        // old value.
        result = ::posix_fallocate(m_fd, 0, bytes);
    } while (result == EINTR);
    if (result != 0)
        return false;
    m_size = bytes;
    return true;
}

void DiskReserve::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

}  // namespace sablewick
