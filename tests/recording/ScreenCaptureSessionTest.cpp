// A recording whose movie cannot be written, at its start or while it runs: the user reads what
// became of which movie in words written for them, and the log keeps the writer's own reason.
// The writer is the real one, driven into its failures by the file system.
#include "recording/ScreenCaptureSession.h"

#include "editor/EditorTestSupport.h"
#include "media/MediaError.h"
#include "recording/NoiseScreen.h"
#include "support/CapturedWarnings.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sablewick {
namespace {

// The user's text holds none of the media layer's names for its failures.
void expectNoInternalWord(const QString& text)
{
    for (int kind = 0; kind <= static_cast<int>(MediaErrorKind::picturesEndEarly); ++kind) {
        const char* name = mediaErrorKindName(static_cast<MediaErrorKind>(kind));
        EXPECT_FALSE(text.contains(QLatin1String(name))) << name << " in: " << text.toStdString();
    }
}

bool anyLineHas(const std::vector<QString>& lines, const QString& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(part); });
}

std::string joined(const std::vector<QString>& lines)
{
    std::string all;
    for (const QString& line : lines)
        all += line.toStdString() + "\n";
    return all;
}

ScreenRecordingSettings noiseRecording(const QString& path)
{
    ScreenRecordingSettings settings;
    settings.source = std::make_shared<test::NoiseScreen>();
    settings.pixelSize = test::NoiseScreen::size;
    settings.framesPerSecond = 30;
    settings.path = path.toStdString();
    return settings;
}

// Files this process writes may grow to `bytes` and no further; a write past it fails with
// EFBIG instead of ending the process, as it does on a file system with a size limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

TEST(ScreenCaptureSessionTest, AMovieThatCannotGrowEndsTheRecordingInTheUsersWords)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("Recording-at-the-limit.mov");
    test::CapturedWarnings warnings("sablewick.recording");
    std::mutex mutex;
    std::optional<CaptureError> failed;
    CaptureEvents events;
    events.failed = [&](const CaptureError& error) {
        std::lock_guard lock(mutex);
        failed = error;
    };
    events.finished = [] { ADD_FAILURE() << "a movie past the file size limit was finished"; };
    std::shared_ptr<CaptureSession> session;
    {
        // Room for the movie's header, not for its first second of noise.
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.set());
        session = startScreenCapture(noiseRecording(movie), events);
        EXPECT_TRUE(test::waitUntil([&] {
            std::lock_guard lock(mutex);
            return failed.has_value();
        }));
        session.reset();
    }
    std::lock_guard lock(mutex);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), CaptureError::Kind::failed);
    const QString text = failed->message();
    expectNoInternalWord(text);
    EXPECT_TRUE(text.contains("“Recording-at-the-limit.mov”")) << text.toStdString();
    EXPECT_TRUE(text.contains(dir.path())) << text.toStdString();
    EXPECT_FALSE(text.contains(qt_error_string(EFBIG))) << text.toStdString();
    const std::vector<QString> lines = warnings.lines();
    EXPECT_TRUE(anyLineHas(lines, "writeFailed") && anyLineHas(lines, qt_error_string(EFBIG))) << joined(lines);
}

TEST(ScreenCaptureSessionTest, AMovieThatCannotStartIsToldInTheUsersWords)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QString movie;
        std::string preset;
        QString told;  // a part of the user's text
        const char* logged;
    } rows[] = {
        {"a folder that has gone", dir.filePath("gone/Recording-1.mov"), {}, dir.filePath("gone"), "cannotCreateFile"},
        {"an encoder that refuses its settings", dir.filePath("Recording-2.mov"), "no-such-preset",
         "cannot encode the movie “Recording-2.mov”", "encoderUnavailable"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::CapturedWarnings warnings("sablewick.recording");
        ScreenRecordingSettings settings = noiseRecording(row.movie);
        settings.preset = row.preset;
        try {
            startScreenCapture(settings, CaptureEvents());
            ADD_FAILURE() << "the recording started";
        } catch (const CaptureError& error) {
            expectNoInternalWord(error.message());
            EXPECT_TRUE(error.message().contains(row.told)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QFileInfo(row.movie).fileName())) << error.message().toStdString();
        }
        const std::vector<QString> lines = warnings.lines();
        EXPECT_TRUE(anyLineHas(lines, row.logged) && anyLineHas(lines, row.movie)) << joined(lines);
    }
}

}  // namespace
}  // namespace sablewick
