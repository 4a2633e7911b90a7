// What the editor's workers throw: each task's top turns it into that task's failure, reported the
// way its other failures are, and the program goes on (Qt would end the process otherwise).
#include "EditorTestSupport.h"

#include "platform/system/PoolTask.h"

#include <stdexcept>

namespace sablewick::test {
namespace {

// Derives from no exception class, so it carries no message; as the cases below expect, such a
// throw is reported with the generic text that the task stopped unexpectedly.
struct NotAnError {};

// The recording's events: one click, which the interaction sounds are made for.
std::vector<FocusPoint> oneClick()
{
    FocusPoint click;
    click.id = QUuid::createUuid();
    click.time = 0.5;
    click.kind = FocusKind::click;
    return {click};
}

class EditorTaskFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(bench.path("assets/Music")).mkpath(".");
        QFile(bench.path("assets/Music/night-pulse.m4a")).open(QIODevice::WriteOnly);
        // Waiting for every thumbnail lets the first open's workers finish before any fault is
        // armed, so each armed fault can only land on the task that a case starts.
        ASSERT_TRUE(bench.open(Clips::get().twoSeconds, oneClick()));
        ASSERT_TRUE(
            waitUntil([&] { return model().document().thumbnails().size() == EditorDocument::thumbnailCount; }));
    }
    EditorModel& model() { return bench.model(); }
    std::optional<QString> notice() { return model().notice(); }

    EditorBench bench;
};

TEST_F(EditorTaskFaultTest, AThrowingTaskIsItsOwnersReportedFailure)
{
    const QString tone = makeTone(bench.dir.path(), "tone.wav", 0.5);
    // Each case names the pool task to fail, what it throws, the call that starts that task, and
    // the check that its failure shows up where that task reports failures.
    const struct {
        const char* task;
        std::function<void()> fault;
        std::function<void(EditorModel&)> start;
        std::function<bool(EditorModel&)> reported;
    } cases[] = {
        {"movie open", [] { throw NotAnError{}; },
         [](EditorModel& m) { m.document().open(QUrl::fromLocalFile(Clips::get().threeSeconds), std::nullopt, {}); },
         [](EditorModel& m) { return m.notice() == "Could not open video: The task stopped unexpectedly."; }},
        {"thumbnails", [] { throw std::runtime_error("the decoder broke"); },
         [](EditorModel& m) { m.document().open(QUrl::fromLocalFile(Clips::get().threeSeconds), oneClick(), {}); },
         [](EditorModel& m) { return m.notice() == "Could not read thumbnails: the decoder broke"; }},
        {"music inspect", [] { throw 7; },
         [&tone](EditorModel& m) { m.playback().useMusicFile(QUrl::fromLocalFile(tone)); },
         [](EditorModel& m) { return m.notice() == "Could not read audio from tone.wav."; }},
        {"music load", [] { throw std::runtime_error("no sound today"); },
         [](EditorModel& m) { m.playback().auditionMusic(MusicChoice::pulse); },
         [](EditorModel& m) { return m.notice() == "Could not preview track: no sound today"; }},
        {"sound render", [] { throw NotAnError{}; },
         [](EditorModel& m) {
             // Flipping the setting, with unset read as off, changes the settings so the sounds
             // are made anew; this task reports its failure on the playback, not in the notice.
             EditSettings s = m.document().settings();
             s.interactionSounds = !s.interactionSounds.value_or(false);
             m.document().setSettings(s);
         },
         [](EditorModel& m) {
             return m.playback().interactionSoundError()
                 == "Could not prepare interaction sounds: The task stopped unexpectedly.";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        // Cleared so that the notice checked is this case's own.
        model().setNotice(std::nullopt);
        failNextPoolTask(c.task, c.fault);
        c.start(model());
        // Events are processed while waiting, for up to twenty seconds; on a miss, the current
        // notice is printed.
        EXPECT_TRUE(waitUntil([&] { return c.reported(model()); })) << "notice: " << ::testing::PrintToString(notice());
    }
    // The editor goes on: the next open and its thumbnails run as before.
    model().setNotice(std::nullopt);
    // After five faults the same open still succeeds and fills every thumbnail with no notice.
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    EXPECT_TRUE(waitUntil([&] { return model().document().thumbnails().size() == EditorDocument::thumbnailCount; }));
    EXPECT_FALSE(notice().has_value());
}

}  // namespace
}  // namespace sablewick::test
