/*
 * Tests readRegularFile, which returns a whole file's bytes when it is at most a given size and
 * otherwise throws a RegularFileError that carries a kind. failureOf turns that throw into an
 * optional kind, so each case compares one value. The first test rewrites one file with 0, 1 and
 * 204800 bytes and reads each at exactly its size, then one byte below it. The second test feeds
 * pipes, devices, links to them, a directory and missing paths, and expects each to be refused at
 * once.
 */
#include "platform/system/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sablewick {
namespace {

// Gives nullopt when the read succeeds, so a case that expected a failure shows up as a mismatch;
// exceptions of any other type propagate.
std::optional<RegularFileError::Kind> failureOf(const QString& path, qint64 limit)
{
    try {
        readRegularFile(path, limit);
    } catch (const RegularFileError& e) {
        // Every refusal must carry a non-empty message, whatever its kind.
        EXPECT_NE(std::string(e.what()), "");
        return e.kind();
    }
    return std::nullopt;
}

TEST(RegularFileTest, ReadsWholeFilesUpToTheBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("file");
    for (const QByteArray& contents : {QByteArray(), QByteArray("x"), QByteArray(200 * 1024, 'a')}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contents);
        f.close();
        // The bound is inclusive: the 204800-byte file must read in full with a limit of 204800.
        EXPECT_EQ(readRegularFile(path, contents.size()), contents);
        // The empty file is skipped here, since size minus one would give a limit of -1.
        if (!contents.isEmpty()) {
            EXPECT_EQ(failureOf(path, contents.size() - 1), RegularFileError::Kind::tooLarge);
        }
    }
}

// Each of these would block the reader for ever or feed it without end; each is refused at once.
TEST(RegularFileTest, RefusesEverythingButRegularFilesWithoutBlocking)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("link-to-pipe")));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("link-to-zero")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));

    const struct {
        QString path;
        RegularFileError::Kind kind;
    } cases[] = {
        {fifo, RegularFileError::Kind::notRegular},
        {dir.filePath("link-to-pipe"), RegularFileError::Kind::notRegular},
        {dir.filePath("link-to-zero"), RegularFileError::Kind::notRegular},
        {"/dev/zero", RegularFileError::Kind::notRegular},
        {"/dev/null", RegularFileError::Kind::notRegular},
        {dir.path(), RegularFileError::Kind::notRegular},
        {dir.filePath("missing"), RegularFileError::Kind::missing},
        {dir.filePath("dangling"), RegularFileError::Kind::missing},
        {dir.filePath("missing/below"), RegularFileError::Kind::missing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.path, 1 << 20), c.kind) << c.path.toStdString();
}

}  // namespace
}  // namespace sablewick
