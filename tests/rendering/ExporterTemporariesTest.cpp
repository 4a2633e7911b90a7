// The names of an export's temporary files and the rules by which a launch removes the ones an
// ended process left behind, over real files, links, pipes and processes.
#include "rendering/ExporterTemporaries.h"

#include "support/TemporaryEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace sablewick {
namespace {

using namespace ExporterTemporaries;

// A process that waits for its input: alive until the test closes it.
class WaitingProcess {
public:
    // Starts `cat` with no arguments, which reads its standard input until that closes, so the
    // child stays alive for as long as the write channel is open. The id is read only after the
    // start was awaited; if the start failed, the EXPECT records it and `pid` holds whatever Qt
    // reports for a process that is not running.
    WaitingProcess()
    {
        m_process.start(QStringLiteral("cat"), {});
        EXPECT_TRUE(m_process.waitForStarted(10000));
        pid = m_process.processId();
    }
    // Ending in the destructor means no child outlives a test, even one that stops at a failed
    // assertion.
    ~WaitingProcess() { end(); }
    // Ends it and reaps it: its id then names no process.
    void end()
    {
        // Makes `end()` safe to call twice. `ended.end()` followed by the destructor does exactly
        // that.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Closing the write channel gives `cat` the end of its input, so it exits by itself.
        // Without this, `waitForFinished` would wait the full 10 s and fail.
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(10000));
    }

    // Public so that tests can build owner names from it; `qint64` matches what
    // `QProcess::processId` returns.
    qint64 pid = 0;

private:
    QProcess m_process;
};

// Upper case without braces. The removal table's "a lower-case identifier" row applies `toLower`
// to the whole name and expects it to be kept.
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Builds prefix + tag + '-' + pid + '-' + UUID + suffix. For example, tag "0123abcd", pid "4711"
// and suffix ".mp4" give the prefix, then "0123abcd-4711-", then the UUID, then ".mp4". The table
// varies one part at a time from this shape.
QString ownedName(QLatin1String prefix, const QString& tag, const QString& pid, const QString& suffix)
{
    return prefix + tag + QLatin1Char('-') + pid + QLatin1Char('-') + uuid() + suffix;
}

// Two calls must give different names, and `owner()` must read back this computer's tag and this
// process's id from either kind of temporary.
TEST(ExporterTemporariesTest, ANewNameTellsItsComputerAndProcess)
{
    const QString first = name(moviePrefix, QStringLiteral(".mp4"));
    EXPECT_NE(first, name(moviePrefix, QStringLiteral(".mp4")));
    EXPECT_TRUE(first.startsWith(QStringLiteral(".sablewick-export-"))) << first.toStdString();
    for (const QString& file : {first, name(soundtrackPrefix, QStringLiteral(".wav"))}) {
        const std::optional<Owner> maker = owner(file);
        ASSERT_TRUE(maker) << file.toStdString();
        EXPECT_EQ(maker->computer, computer());
        EXPECT_EQ(maker->processId, ::getpid());
        EXPECT_FALSE(hasEnded(*maker)) << "this process lives";
    }
    EXPECT_EQ(computer().size(), 8);
}

TEST(ExporterTemporariesTest, OnlyOwnRegularFilesOfEndedProcessesOfThisComputerAreRemoved)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // One process still running (its id must protect its files) and one already ended and reaped
    // (its files are leftovers).
    WaitingProcess living;
    WaitingProcess ended;
    ended.end();
    const QString here = computer();
    const QString dead = QString::number(ended.pid);
    const QString alive = QString::number(living.pid);
    const QString self = QString::number(::getpid());
    // Chooses a foreign tag that differs from this computer's, whichever of the two candidates
    // `computer()` happens to return.
    const QString otherComputer = here == QStringLiteral("0123abcd") ? QStringLiteral("4567cdef")
                                                                     : QStringLiteral("0123abcd");

    enum class Kind { file, link, pipe, folder };
    struct Row {
        const char* what;
        QString name;
        Kind kind;
        bool removed;
    };
    // Only the first three rows are removed. They have their own prefix with a suffix that belongs
    // to it, this computer, a process that has ended, and a regular file. Every other row breaks
    // exactly one of these conditions.
    const std::vector<Row> rows{
        {"a movie of an ended process", ownedName(moviePrefix, here, dead, ".mp4"), Kind::file, true},
        {"a GIF of an ended process", ownedName(moviePrefix, here, dead, ".gif"), Kind::file, true},
        {"a soundtrack of an ended process", ownedName(soundtrackPrefix, here, dead, ".wav"), Kind::file, true},
        {"a movie of this process", ownedName(moviePrefix, here, self, ".mov"), Kind::file, false},
        {"a soundtrack of another living process", ownedName(soundtrackPrefix, here, alive, ".wav"), Kind::file, false},
        {"a movie of another computer", ownedName(moviePrefix, otherComputer, dead, ".mp4"), Kind::file, false},
        {"a soundtrack named without its process", "Sablewick-interactions-" + uuid() + ".wav", Kind::file, false},
        {"a movie prefix with another suffix", ownedName(moviePrefix, here, dead, ".txt"), Kind::file, false},
        {"a soundtrack prefix with a movie suffix", ownedName(soundtrackPrefix, here, dead, ".mp4"), Kind::file, false},
        {"more after the suffix", ownedName(moviePrefix, here, dead, ".mp4.part"), Kind::file, false},
        {"a lower-case identifier", ownedName(moviePrefix, here, dead, ".mp4").toLower(), Kind::file, false},
        {"a process id with a leading zero", ownedName(moviePrefix, here, "0" + dead, ".mp4"), Kind::file, false},
        {"someone else's file", "notes.mp4", Kind::file, false},
        {"a link with our name", ownedName(moviePrefix, here, dead, ".mp4"), Kind::link, false},
        {"a pipe with our name", ownedName(soundtrackPrefix, here, dead, ".wav"), Kind::pipe, false},
        {"a folder with our name", ownedName(moviePrefix, here, dead, ".mov"), Kind::folder, false},
    };
    // What the link points at: a file of the user's, which must survive too.
    const QString target = QDir(elsewhere.path()).filePath("keep.mp4");
    {
        // The target holds "the user's movie", 16 bytes; the size check at the end proves nothing
        // wrote through the link.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's movie");
    }
    std::set<QString> expected;
    for (const Row& row : rows) {
        const QString path = QDir(folder.path()).filePath(row.name);
        // `symlink` and `mkfifo` take native bytes, so the path is encoded the way Qt encodes file
        // names.
        const QByteArray native = QFile::encodeName(path);
        switch (row.kind) {
        case Kind::file: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << row.what;
            file.write("frames");
            break;
        }
        case Kind::link:
            // A link that carries an owned name. Removal must keep both the link and the file it
            // points at.
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), native.constData()), 0) << row.what;
            break;
        case Kind::pipe:
            // A named pipe with an owned name. It is not a regular file, so it must stay.
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0) << row.what;
            break;
        case Kind::folder:
            ASSERT_TRUE(QDir().mkdir(path)) << row.what;
            break;
        }
        if (row.removed)
            expected.insert(row.name);
    }

    // `removeLeftovers` returns the bare names it removed. They are compared as sets, because the
    // order of a directory listing is not fixed.
    const QStringList removed = removeLeftovers(folder.path());
    EXPECT_EQ(std::set<QString>(removed.begin(), removed.end()), expected);
    for (const Row& row : rows) {
        const QFileInfo entry(QDir(folder.path()).filePath(row.name));
        // `exists()` follows a link, so a link is also counted as present through `isSymLink()`.
        EXPECT_EQ(entry.exists() || entry.isSymLink(), !row.removed) << row.what;
    }
    EXPECT_TRUE(QFileInfo(target).isFile()) << "the link was followed";
    EXPECT_EQ(QFileInfo(target).size(), 16);
}

// The quit stops a removal under way: it ends before its next file, whichever it was at.
TEST(ExporterTemporariesTest, ARemovalToldToStopEndsBeforeItsNextFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WaitingProcess ended;
    ended.end();
    // Twenty leftovers, all of one ended process on this computer.
    constexpr int leftovers = 20;
    for (int i = 0; i < leftovers; ++i) {
        QFile file(QDir(folder.path()).filePath(ownedName(moviePrefix, computer(), QString::number(ended.pid), ".mp4")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Counts files including hidden ones, because the owned names begin with a dot.
    const auto left = [&] { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(); };

    // The stop check is made before the first file, so a check that is already true removes
    // nothing.
    EXPECT_TRUE(removeLeftovers(folder.path(), [] { return true; }).isEmpty());
    EXPECT_EQ(left(), leftovers) << "stopped before it began";

    // Told to stop as soon as one file has gone.
    const QStringList removed = removeLeftovers(folder.path(), [&] { return left() < leftovers; });
    // The check runs again before each file. Once the first removal drops the count to 19, the
    // check is true and the removal stops with exactly one name.
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(left(), leftovers - 1);

    // A check that never says stop removes the remaining 19.
    EXPECT_EQ(removeLeftovers(folder.path(), [] { return false; }).size(), leftovers - 1);
    EXPECT_EQ(left(), 0);
}

// The folder is `XDG_CACHE_HOME/Sablewick` when that variable is absolute.
TEST(ExporterTemporariesTest, SoundtracksLiveInTheProgramsCacheFolder)
{
    test::ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", "/var/cache-of-test");
    EXPECT_EQ(soundtrackFolder(), QStringLiteral("/var/cache-of-test/Sablewick"));
    environment.set("HOME", "/home/someone");
    // A relative `XDG_CACHE_HOME` is ignored in favour of `HOME/.cache`, as the expected path
    // shows.
    environment.set("XDG_CACHE_HOME", "relative");
    EXPECT_EQ(soundtrackFolder(), QStringLiteral("/home/someone/.cache/Sablewick"));
}

}  // namespace
}  // namespace sablewick
