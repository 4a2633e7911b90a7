#pragma once

#include <QString>

#include <cstdint>

namespace sablewick {

// Room held on a file system for writes that must still land once it is full: the blocks of a
// file without a name in a folder there, which nothing else can take until release() gives them
// back. A file without a name goes with its last descriptor, so a process that dies leaves
// nothing behind.
//
// Threading: one thread at a time.
class DiskReserve {
public:
    // Holds nothing yet.
    explicit DiskReserve(QString folder);
    ~DiskReserve();  // releases
    DiskReserve(const DiskReserve&) = delete;
    DiskReserve& operator=(const DiskReserve&) = delete;

    // Grows the reserve to `bytes` where the file system has the room; false when it holds less.
    // Never shrinks it.
    bool grow(std::int64_t bytes);
    std::int64_t size() const { return m_size; }
    // Gives the room back to the file system.
    void release();

private:
    bool open();

    QString m_folder;
    int m_fd = -1;
    std::int64_t m_size = 0;
};

}  // namespace sablewick
