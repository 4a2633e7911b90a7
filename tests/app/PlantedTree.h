#pragma once

// A small source tree of one file per case, for the checks that read the sources' text: each case
// names its file, its text, and what the check should find in it (null: nothing).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sablewick::test {

template <typename Case>
void plantTree(const QString& root, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const QString path = QDir(root).filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
    }
}

// Each planted file against what the check found in it: nothing in a sound one, else exactly the
// one thing expected. `all` describes every finding, for the message.
template <typename Case>
void expectPlanted(const std::vector<Case>& cases, const char* Case::*expected,
                   const std::function<std::vector<QString>(const QString& file)>& foundIn, const std::string& all)
{
    for (const Case& c : cases) {
        const std::vector<QString> found = foundIn(QString::fromLatin1(c.file));
        if (!(c.*expected)) {
            EXPECT_TRUE(found.empty()) << c.file << "\n" << all;
        } else {
            ASSERT_EQ(found.size(), 1u) << c.file << "\n" << all;
            EXPECT_EQ(found.front(), QString::fromLatin1(c.*expected)) << c.file;
        }
    }
}

}  // namespace sablewick::test
