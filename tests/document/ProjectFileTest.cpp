/*
 * Tests ProjectFile, which turns a FocusProject or a FocusSidecar into JSON text, writes it to
 * disk and reads such files back within limits on file kind and size. Saved projects are indented
 * with sorted keys and leave out savedProjectURL, while recovery copies keep it and are compact,
 * as sidecars are. A failed write must leave an existing file and the folder unchanged. A failed
 * read must throw a DocumentError whose kind tells an input/output failure from malformed or
 * oversized content, and sidecarForMovie turns each of these into an empty result. A fuzz test
 * feeds truncated and randomly edited project text to the parser.
 */
#include "DocumentSamples.h"
#include "WriteFile.h"

#include "document/Project.h"
#include "support/CapturedWarnings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <sys/stat.h>
#include <random>

namespace sablewick {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Reads a whole file; a file that cannot be opened gives an empty array instead of an error.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using test::put;

// True when every object's keys, at any depth, appear in sorted order.
bool keysSorted(const ordered_json& value)
{
    // Compares each key with the one before it in text order. ordered_json keeps the order of the
    // text, while plain json sorts keys when it parses and would always pass.
    if (value.is_object()) {
        std::string previous;
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first && key < previous)
                return false;
            previous = key;
            first = false;
            if (!keysSorted(item))
                return false;
        }
    }
    // Arrays are not ordered themselves, but objects inside them are checked.
    if (value.is_array()) {
        for (const auto& item : value) {
            if (!keysSorted(item))
                return false;
        }
    }
    return true;
}

// Each test gets its own temporary folder. entries lists hidden files too, so a temporary file
// left by a failed write would show up.
class ProjectFileTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return QDir(m_dir.path()).filePath(QString::fromLatin1(name)); }
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
};

TEST_F(ProjectFileTest, SavedProjectIsPrettySortedAndForgetsItsOwnLocation)
{
    const FocusProject project = test::fullProject();
    const QString path = file("Demo.sablewick.json");
    ProjectFile::writeProject(path, project);

    const QByteArray text = contents(path);
    EXPECT_TRUE(text.contains("\n  \"events\": ["));
    EXPECT_FALSE(text.contains("savedProjectURL"));
    EXPECT_TRUE(keysSorted(ordered_json::parse(text.toStdString())));

    // The written text never holds savedProjectURL, so reading back gives the project without it.
    FocusProject expected = project;
    expected.savedProjectURL.reset();
    EXPECT_EQ(ProjectFile::readProject(path), expected);
}

TEST_F(ProjectFileTest, RecoveryCopyIsCompactAndKeepsTheProjectLocation)
{
    const FocusProject project = test::fullProject();
    const QString path = file("Session.sablewick.json");
    ProjectFile::writeRecovery(path, project);

    const QByteArray text = contents(path);
    EXPECT_FALSE(text.contains('\n'));
    // No colon followed by a space anywhere shows the separators are not padded.
    EXPECT_FALSE(text.contains(": "));
    EXPECT_TRUE(text.contains(R"("savedProjectURL":"file:///home/user/Demo.sablewick.json")"));
    EXPECT_EQ(ProjectFile::readProject(path), project);
}

TEST_F(ProjectFileTest, FailedWritesLeaveTheOldFileAlone)
{
    const QString path = file("Demo.sablewick.json");
    put(path, "old contents");

    FocusProject broken = test::fullProject();
    // NaN cannot be written as JSON. Both writers throw, and the file keeps its old contents.
    broken.settings.zoomStrength = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(ProjectFile::writeProject(path, broken), DocumentError);
    EXPECT_THROW(ProjectFile::writeRecovery(path, broken), DocumentError);
    EXPECT_EQ(contents(path), "old contents");
    EXPECT_EQ(entries(), QStringList{"Demo.sablewick.json"});  // no temporary file left behind

    // A folder that does not exist is an input/output error, not a crash.
    try {
        ProjectFile::writeProject(file("missing/Demo.sablewick.json"), test::fullProject());
        FAIL();
    } catch (const DocumentError& error) {
        EXPECT_EQ(error.kind(), DocumentError::Kind::io);
    }
}

TEST_F(ProjectFileTest, UnreadableFilesAreRefusedAndLeftAsTheyWere)
{
    const QString project = file("Broken.sablewick.json");
    // Cutting the saved text at 300 bytes ends it mid-value. That is reported as malformed, not
    // io, and the file is left as it was.
    const QByteArray truncated = QByteArray::fromStdString(ProjectFile::projectText(test::fullProject())).left(300);
    put(project, truncated);
    try {
        ProjectFile::readProject(project);
        FAIL();
    } catch (const DocumentError& error) {
        EXPECT_EQ(error.kind(), DocumentError::Kind::malformed);
        EXPECT_THAT(error.what(), ::testing::StartsWith("The file is not valid JSON"));
    }
    EXPECT_EQ(contents(project), truncated);

    try {
        ProjectFile::readProject(file("Absent.sablewick.json"));
        FAIL();
    } catch (const DocumentError& error) {
        EXPECT_EQ(error.kind(), DocumentError::Kind::io);
    }
    try {
        // A directory in place of a file is an io error.
        ProjectFile::readProject(m_dir.path());
        FAIL();
    } catch (const DocumentError& error) {
        EXPECT_EQ(error.kind(), DocumentError::Kind::io) << error.what();
    }
    // Neither failed read created or changed anything in the folder.
    EXPECT_EQ(entries(), QStringList{"Broken.sablewick.json"});
}

// A named pipe would block the reader until some writer came; each is refused at once, as a file
// that cannot be read. A file beyond the largest size is refused before it is read.
TEST_F(ProjectFileTest, SpecialFilesAreRefusedAtOnce)
{
    const QString pipe = file("Pipe.sablewick.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A symbolic link to the pipe is refused the same way, with io.
    ASSERT_TRUE(QFile::link(pipe, file("Link.sablewick.json")));
    {
        QFile huge(file("Huge.sablewick.json"));  // sparse: takes no room
        // One byte over largestFileSize must give tooLarge. The file is only resized, so it is
        // refused without its contents being read.
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(ProjectFile::largestFileSize + 1));
    }
    const struct {
        QString path;
        DocumentError::Kind kind;
    } cases[] = {
        {pipe, DocumentError::Kind::io},
        {file("Link.sablewick.json"), DocumentError::Kind::io},
        {file("Huge.sablewick.json"), DocumentError::Kind::tooLarge},
    };
    for (const auto& c : cases) {
        // Both readers refuse each case with the same kind, and each message starts with Could not
        // read and the path.
        for (const auto& read : {+[](const QString& p) { ProjectFile::readProject(p); },
                                 +[](const QString& p) { ProjectFile::readSidecar(p); }}) {
            try {
                read(c.path);
                ADD_FAILURE() << "read " << c.path.toStdString();
            } catch (const DocumentError& error) {
                EXPECT_EQ(error.kind(), c.kind);
                EXPECT_THAT(error.what(), ::testing::StartsWith("Could not read " + c.path.toStdString() + ": "));
            }
        }
    }
    // Under the sidecar name of Movie.mov, the pipe must make sidecarForMovie give nothing at once
    // rather than block.
    ASSERT_TRUE(QFile::rename(pipe, file("Movie.sablewick.json")));
    EXPECT_FALSE(ProjectFile::sidecarForMovie(file("Movie.mov")));
}

TEST_F(ProjectFileTest, SidecarLiesBesideTheMovie)
{
    // Only the last extension of the file name is replaced. A dot in a folder name or a hidden
    // file's leading dot does not count as one, and a name with no extension just gains the
    // suffix.
    const struct {
        const char* movie;
        const char* sidecar;
    } cases[] = {
        {"/videos/Demo.mov", "/videos/Demo.sablewick.json"},
        {"/videos/Demo.final.mp4", "/videos/Demo.final.sablewick.json"},
        {"/videos/Demo", "/videos/Demo.sablewick.json"},
        {"/my.videos/Demo", "/my.videos/Demo.sablewick.json"},
        {"/videos/.hidden", "/videos/.hidden.sablewick.json"},
        {"Demo.mov", "Demo.sablewick.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FocusSidecar::pathFor(QString::fromLatin1(c.movie)), QString::fromLatin1(c.sidecar)) << c.movie;
}

// Any movie may be opened without a sidecar: only one that is there and cannot be read is logged.
TEST_F(ProjectFileTest, AMissingOrUnreadableSidecarCountsAsNone)
{
    const QString movie = file("Recording.mp4");
    {
        // CapturedWarnings collects what the sablewick.document category logs while it exists; a
        // sidecar that is absent must log nothing.
        test::CapturedWarnings warnings("sablewick.document");
        EXPECT_FALSE(ProjectFile::sidecarForMovie(movie));
        EXPECT_TRUE(warnings.lines().empty()) << warnings.lines().front().toStdString();
    }

    put(file("Recording.sablewick.json"), "{\"events\": [");
    {
        test::CapturedWarnings warnings("sablewick.document");
        EXPECT_FALSE(ProjectFile::sidecarForMovie(movie));
        // A sidecar that is there but broken gives no result and exactly one warning, and the
        // warning names the movie.
        ASSERT_EQ(warnings.lines().size(), 1u);
        EXPECT_TRUE(warnings.lines().front().contains("Recording.mp4")) << warnings.lines().front().toStdString();
    }

    // Every field is filled, with one pointer sample, so the round trip covers more than the
    // events.
    FocusSidecar sidecar{test::fullProject().events, std::vector<PointerSample>{{0.5, 0.25, 0.75, true}}, true,
                         true, false};
    ProjectFile::writeSidecar(file("Recording.sablewick.json"), sidecar);
    // Sidecars are written compact, like recovery copies.
    EXPECT_FALSE(contents(file("Recording.sablewick.json")).contains('\n'));
    EXPECT_EQ(ProjectFile::sidecarForMovie(movie), sidecar);
}

TEST_F(ProjectFileTest, AMissingSidecarGivesWayToTheProvisionalCopy)
{
    const QString movie = file("Cut.mov");
    // The provisional copy's name puts .partial before .json.
    EXPECT_EQ(FocusSidecar::provisionalPathFor(movie), file("Cut.sablewick.partial.json"));
    const FocusSidecar partial{test::fullProject().events, std::vector<PointerSample>{{0.5, 0.25, 0.75, true}},
                               true, true, false};
    ProjectFile::writeSidecar(FocusSidecar::provisionalPathFor(movie), partial);
    EXPECT_EQ(ProjectFile::sidecarForMovie(movie), partial);

    // A finished sidecar wins over the copy, even one that cannot be read.
    const FocusSidecar finished{{}, std::nullopt, false, std::nullopt, std::nullopt};
    ProjectFile::writeSidecar(FocusSidecar::pathFor(movie), finished);
    EXPECT_EQ(ProjectFile::sidecarForMovie(movie), finished);
    // With the finished file present but broken, sidecarForMovie gives nothing. It does not fall
    // back to the provisional copy.
    put(FocusSidecar::pathFor(movie), "{\"events\": [");
    EXPECT_FALSE(ProjectFile::sidecarForMovie(movie));
}

// Truncated and mutated projects must be refused with a DocumentError or read as a project that
// writes and reads back unchanged; anything else (a crash, another exception) is a fault.
// Returns whether the text was read.
bool expectRefusedOrStable(const std::string& text)
{
    FocusProject read;
    // A DocumentError is an allowed refusal; any other exception fails the test but still counts
    // as not read.
    try {
        read = ProjectFile::parseProject(text);
    } catch (const DocumentError&) {
        return false;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected exception " << error.what() << " for: " << text;
        return false;
    }
    try {
        // An accepted project is written as recovery text and parsed again, and must equal what
        // was first read. So the reader never accepts a value the writer refuses or changes.
        EXPECT_EQ(ProjectFile::parseProject(ProjectFile::recoveryText(read)), read) << text;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "a project that was read could not be written back: " << error.what() << " for: " << text;
    }
    return true;
}

TEST(ProjectFileFuzz, TruncatedAndMutatedProjectsNeverCrashTheReader)
{
    const std::string valid = ProjectFile::recoveryText(test::fullProject());
    // Every proper prefix of valid recovery text, from empty to one byte short, must be refused or
    // read stably.
    for (std::size_t length = 0; length < valid.size(); ++length)
        expectRefusedOrStable(valid.substr(0, length));

    const std::vector<std::string> tokens = {
        "\"", "{", "}", "[", "]", ",", ":", "null", "true", "0", "-1", "1e999", "-1e999", "4294967296",
        "18446744073709551616", "1.5", "\"jazz\"", "\"\"", "\"\\u0000\"", "\"\\ud800\"", "\xff", "\xc3", "{}", "[]"};
    int accepted = 0;
    // A fixed seed makes each run apply the same edits, so a failure can be reproduced.
    std::mt19937 random(20261210);
    // Gives a uniform value from 0 to n - 1; n must be above zero, which the loop guards by
    // stopping on empty text.
    const auto below = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 3000; ++round) {
        std::string text = valid;
        // One to three edits per round. Each picks a position and one of four edits: overwrite a
        // byte, insert a token, erase bytes, or replace a value.
        const int edits = 1 + static_cast<int>(below(3));
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = below(text.size());
            switch (below(4)) {
            case 0: text[at] = static_cast<char>(below(256)); break;
            case 1: text.insert(at, tokens[below(tokens.size())]); break;
            // Erases 1 to min(40, bytes left) bytes, so it never runs past the end; at the last
            // byte, below(1) is 0 and exactly one byte goes.
            case 2: text.erase(at, 1 + below(std::min<std::size_t>(40, text.size() - at))); break;
            default: {
                // Replace a value after a colon with a token, which keeps most of the structure.
                const std::size_t colon = text.find(':', at);
                if (colon == std::string::npos)
                    break;
                const std::size_t end = text.find_first_of(",}]", colon + 1);
                // When no comma or closing bracket follows, nothing is removed and the token is
                // inserted just after the colon.
                text.replace(colon + 1, end == std::string::npos ? 0 : end - colon - 1, tokens[below(tokens.size())]);
            }
            }
        }
        accepted += expectRefusedOrStable(text) ? 1 : 0;
        // Stops at the first failure, so one broken case does not repeat thousands of times in the
        // log.
        if (::testing::Test::HasFailure())
            return;
    }
    // Mutations that keep the file valid (a changed digit or letter inside a value) must occur,
    // or the write-back check above was never exercised.
    EXPECT_GT(accepted, 50);

    // Deep nesting must not exhaust the stack.
    expectRefusedOrStable(std::string(200000, '[') + std::string(200000, ']'));
    // The same nesting inside a value of an otherwise valid object, where the parser has already
    // entered an object.
    expectRefusedOrStable("{\"version\":1,\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}");
}

}  // namespace
}  // namespace sablewick
