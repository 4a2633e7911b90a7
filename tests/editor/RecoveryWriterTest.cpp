// The recovery copy written on workers: newest wins, nothing older lands after something newer.
#include "EditorTestSupport.h"
#include "support/CapturedWarnings.h"

#include "document/Project.h"
#include "editor/RecoveryWriter.h"

namespace sablewick::test {
namespace {

// A project that differs from the others only in its zoom strength, so reading that one value back
// tells which copy was written.
FocusProject withZoom(double strength)
{
    FocusProject project;
    project.movieURL = QUrl::fromLocalFile("/tmp/movie.mp4");
    project.settings.zoomStrength = strength;
    return project;
}

// Reads the written file back through ProjectFile::readProject and keeps only its zoom strength.
double zoomIn(const QString& path) { return ProjectFile::readProject(path).settings.zoomStrength; }

TEST(RecoveryWriterTest, ABurstEndsWithTheNewestCopyAndReportsOnlyWhatWasWritten)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("state/Session.sablewick.json");
    RecoveryWriter writer;
    std::vector<double> reported;
    // Zoom runs 1.1, 1.2 … 3.0; the twentieth write gives 1 + 20 / 10.0 = 3.0, the value expected
    // back.
    for (int i = 1; i <= 20; ++i)
        writer.write(path, withZoom(1 + i / 10.0), [&reported, i](bool written) {
            EXPECT_TRUE(written);
            reported.push_back(1 + i / 10.0);
        });
    writer.finish();
    EXPECT_EQ(zoomIn(path), 3.0) << "the folder is made and the last copy is the one kept";
    QCoreApplication::processEvents();
    // Copies replaced before their turn need not be reported, so only the last value and the order
    // are checked.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 3.0);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end())) << "copies land in the order asked";
}

TEST(RecoveryWriterTest, AWriteNowIsNeverOverwrittenByAnOlderBackgroundCopy)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("Session.sablewick.json");
    RecoveryWriter writer;
    for (int round = 0; round < 20; ++round) {
        // Two older background copies are queued before each writeNow; after finish() they must
        // not have replaced its 4.
        writer.write(path, withZoom(2), [](bool) {});
        writer.write(path, withZoom(2.5), [](bool) {});
        ASSERT_TRUE(writer.writeNow(path, withZoom(4)));
        EXPECT_EQ(zoomIn(path), 4.0);
        writer.finish();
        EXPECT_EQ(zoomIn(path), 4.0) << "round " << round;
    }
}

TEST(RecoveryWriterTest, AFailedWriteIsReported)
{
    QTemporaryDir dir;
    // An ordinary file named blocker stands where a folder must be made, so every write below it
    // fails.
    QFile blocker(QDir(dir.path()).filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = QDir(dir.path()).filePath("blocker/state/Session.sablewick.json");
    RecoveryWriter writer;
    std::optional<bool> outcome;
    test::CapturedWarnings warnings("sablewick.editor");
    writer.write(path, withZoom(2), [&outcome](bool written) { outcome = written; });
    // The background outcome arrives later, so the test waits for it rather than reading it at
    // once.
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    EXPECT_FALSE(writer.writeNow(path, withZoom(2)));
    // The user hears only that the copy failed; the log says where and why, once for each.
    const std::vector<QString> lines = warnings.lines();
    // One warning from the background write and one from writeNow.
    ASSERT_EQ(lines.size(), 2u);
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(path) && line.contains(QStringLiteral("cannot be made"))) << line.toStdString();
}

}  // namespace
}  // namespace sablewick::test
