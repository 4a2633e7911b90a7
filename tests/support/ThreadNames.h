#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

namespace sablewick::test {

// Whether a thread of this process goes by `name` (what `ps -L` shows: its first 15 bytes).
inline bool threadRunsNamed(const QByteArray& name)
{
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile comm(tasks.next() + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.read(64).trimmed() == name.left(15))
            return true;
    }
    return false;
}

}  // namespace sablewick::test
