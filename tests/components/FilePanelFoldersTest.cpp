// Where the application's file panels open: the user's own folder for their kind at first, then
// the folder last chosen in a panel of that kind, never the working folder.
#include "FilePanelAnswer.h"

#include "components/StudioDialogs.h"
#include "support/TemporaryEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace sablewick::test {
namespace {

class FilePanelFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(workingFolder.isValid());
        env.set("HOME", home.path().toStdString());
        env.unset("XDG_CONFIG_HOME");
        for (const char* name : {"Videos", "Pictures", "Music", "Elsewhere", "Projects"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(name)));
        // The program may start anywhere; the panels must not open there.
        previousWorkingFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));
    }
    void TearDown() override { QDir::setCurrent(previousWorkingFolder); }

    QString folder(const char* name) const { return QDir(home.path()).filePath(QString::fromLatin1(name)); }
    QString file(const char* folderName, const char* name) const
    {
        const QString path = QDir(folder(folderName)).filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    // Writes a file anew, as the atomic writes of exports and projects do: a new file renamed
    // over the old one.
    static void write(const QString& path)
    {
        const QString temporary = path + QStringLiteral(".new");
        QFile f(temporary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("written");
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
    }
    FilePanelSeen open(FilePanelKind kind, const QString& choose = {})
    {
        FilePanelSeen seen;
        answerNextFilePanel(seen, choose);
        const std::optional<QUrl> chosen = dialogs.runOpenPanel({QStringLiteral("Open"), {}, kind});
        EXPECT_EQ(chosen.has_value(), !choose.isEmpty());
        if (chosen) {
            EXPECT_EQ(chosen->toLocalFile(), choose);
        }
        return seen;
    }
    FilePanelSeen save(FilePanelKind kind, const QString& choose = {}, const QString& folderOfFile = {})
    {
        FilePanelSeen seen;
        answerNextFilePanel(seen, choose);
        const std::optional<QUrl> chosen = dialogs.runSavePanel(
            {QStringLiteral("Save"), {}, QStringLiteral("Proposed.json"), QString(), kind, folderOfFile});
        EXPECT_EQ(chosen.has_value(), !choose.isEmpty());
        return seen;
    }

    QTemporaryDir home;
    QTemporaryDir workingFolder;
    QString previousWorkingFolder;
    ScopedEnvironment env;
    FilePanelFolders folders;
    QtStudioDialogs dialogs{nullptr, folders};
};

TEST_F(FilePanelFoldersTest, EachKindStartsInTheUsersFolderThenWhereItWasLastLeft)
{
    // At first: the folder of each kind, whatever the working folder.
    EXPECT_EQ(open(FilePanelKind::movies).folder, folder("Videos"));
    EXPECT_EQ(open(FilePanelKind::images).folder, folder("Pictures"));
    EXPECT_EQ(open(FilePanelKind::audio).folder, folder("Music"));
    const FilePanelSeen firstSave = save(FilePanelKind::movies);
    EXPECT_EQ(firstSave.folder, folder("Videos"));
    EXPECT_EQ(firstSave.proposedName, "Proposed.json");

    // A cancelled panel leaves nothing to remember.
    EXPECT_EQ(open(FilePanelKind::movies).folder, folder("Videos"));

    // A movie chosen elsewhere: the next movie panel, open or save, starts there; pictures and
    // sound keep their own folders.
    open(FilePanelKind::movies, file("Elsewhere", "clip.mp4"));
    EXPECT_EQ(open(FilePanelKind::movies).folder, folder("Elsewhere"));
    EXPECT_EQ(save(FilePanelKind::movies).folder, folder("Elsewhere"));
    EXPECT_EQ(open(FilePanelKind::images).folder, folder("Pictures"));
    EXPECT_EQ(open(FilePanelKind::audio).folder, folder("Music"));

    // A save counts too, once its file is written.
    const QString demo = QDir(folder("Projects")).filePath("Demo.sablewick.json");
    save(FilePanelKind::movies, demo);
    EXPECT_EQ(open(FilePanelKind::movies).folder, folder("Elsewhere"));
    write(demo);
    EXPECT_EQ(open(FilePanelKind::movies).folder, folder("Projects"));
}

// An export into a folder that refused it leaves the next panel where the last good one was:
// only a file that was written, or written anew, makes its folder the next start.
TEST_F(FilePanelFoldersTest, AFolderCountsOnlyOnceAWriteThereSucceeded)
{
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Locked")));
    ASSERT_TRUE(QFile::setPermissions(folder("Locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString exported = QDir(folder("Elsewhere")).filePath("Export.mp4");
    save(FilePanelKind::movies, exported);
    write(exported);

    // The export into the read-only folder failed: nothing there was written.
    save(FilePanelKind::movies, QDir(folder("Locked")).filePath("Export.mp4"));
    EXPECT_EQ(save(FilePanelKind::movies).folder, folder("Elsewhere"));

    // A file that was already there counts once it is replaced, not before. (The panel asks
    // before replacing it, so the choice is noted here directly.)
    const QString existing = file("Projects", "Demo.sablewick.json");
    folders.rememberOnceWritten(FilePanelKind::movies, QUrl::fromLocalFile(existing));
    EXPECT_EQ(save(FilePanelKind::movies).folder, folder("Elsewhere"));
    write(existing);
    EXPECT_EQ(save(FilePanelKind::movies).folder, folder("Projects"));

    // A caller that writes under a corrected name tells the panels which file it writes.
    const QString corrected = QDir(folder("Videos")).filePath("Export.gif");
    save(FilePanelKind::movies, QDir(folder("Videos")).filePath("Export.mp4"));
    dialogs.willWrite(FilePanelKind::movies, QUrl::fromLocalFile(corrected));
    EXPECT_EQ(save(FilePanelKind::movies).folder, folder("Projects"));
    write(corrected);
    EXPECT_EQ(save(FilePanelKind::movies).folder, folder("Videos"));
    QFile::setPermissions(folder("Locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FilePanelFoldersTest, AFilesOwnFolderWinsAndFoldersThatHaveGoneGiveWay)
{
    open(FilePanelKind::images, file("Elsewhere", "shot.png"));
    // Saving a project again under a new name starts where it already lies.
    EXPECT_EQ(save(FilePanelKind::images, {}, folder("Projects")).folder, folder("Projects"));
    EXPECT_EQ(save(FilePanelKind::images, {}, folder("Gone")).folder, folder("Elsewhere"));

    // The remembered folder removed: the kind's folder; that removed too: home.
    ASSERT_TRUE(QDir(folder("Elsewhere")).removeRecursively());
    EXPECT_EQ(open(FilePanelKind::images).folder, folder("Pictures"));
    ASSERT_TRUE(QDir(folder("Pictures")).removeRecursively());
    EXPECT_EQ(open(FilePanelKind::images).folder, home.path());
}

}  // namespace
}  // namespace sablewick::test
