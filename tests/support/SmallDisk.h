#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace sablewick::test {

// A real file system with little room: a tmpfs of `bytes`, mounted for the object's life over
// `folder` (which must exist), or over a temporary folder of its own. Mounting needs root;
// elsewhere mounted() is false and the caller skips.
class SmallDisk {
public:
    explicit SmallDisk(std::int64_t bytes, const QString& folder = {})
        : m_path(folder.isEmpty() ? m_own.path() : folder)
    {
        if (::geteuid() != 0 || (folder.isEmpty() && !m_own.isValid()))
            return;
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str())
            == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_own;
    QString m_path;
    bool m_mounted = false;
};

}  // namespace sablewick::test
