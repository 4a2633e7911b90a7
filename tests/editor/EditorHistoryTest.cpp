// Undo, redo, coalescing and the recovery copy, in fake time over a real movie.
#include "EditorTestSupport.h"

#include "document/Project.h"

#include <QFileInfo>

namespace sablewick::test {
namespace {

class EditorHistoryTest : public ::testing::Test {
protected:
    // Every test starts with the two-second clip open.
    void SetUp() override { ASSERT_TRUE(bench.open(Clips::get().twoSeconds)); }

    EditorModel& model() { return bench.model(); }
    // Copies the whole settings, changes only zoomStrength and sets them back, so no other setting
    // moves.
    void setZoom(double value)
    {
        EditSettings s = model().document().settings();
        s.zoomStrength = value;
        model().document().setSettings(s);
    }

    EditorBench bench;
};

TEST_F(EditorHistoryTest, ABurstOfChangesBecomesOneStepAndOneBackup)
{
    QFile::remove(EditorDocument::recoveryPath());
    EXPECT_FALSE(model().document().canUndo());
    EXPECT_TRUE(model().document().hasUnsavedEdits()) << "a newly opened movie counts as unsaved";

    setZoom(2.0);
    EXPECT_TRUE(model().document().canUndo()) << "the pending change can already be undone";
    bench.scheduler.advance(0.1);
    setZoom(2.5);
    bench.scheduler.advance(0.1);
    setZoom(3.0);
    // Changes came at 0, 0.1 and 0.2 s; each restarts the wait, so 0.34 s after the last change
    // nothing is committed yet.
    bench.scheduler.advance(0.34);
    bench.settleBackups();
    EXPECT_FALSE(QFile::exists(EditorDocument::recoveryPath())) << "written only after 0.35 s of quiet";
    // Now 0.36 s have passed since the last change, past the 0.35 s delay, so the burst commits
    // and is backed up.
    bench.scheduler.advance(0.02);
    bench.settleBackups();
    ASSERT_TRUE(QFile::exists(EditorDocument::recoveryPath()));
    EXPECT_EQ(ProjectFile::readProject(EditorDocument::recoveryPath()).settings.zoomStrength, 3.0);

    model().document().undo();
    // 1.65 is the zoom the opened document started with: one undo goes back past all three
    // changes.
    EXPECT_EQ(model().document().settings().zoomStrength, 1.65) << "the three changes were one step";
    EXPECT_FALSE(model().document().canUndo());
    EXPECT_TRUE(model().document().canRedo());
    model().document().redo();
    EXPECT_EQ(model().document().settings().zoomStrength, 3.0);
}

TEST_F(EditorHistoryTest, UndoRightAfterAChangeCommitsAndUndoesIt)
{
    setZoom(2.0);
    // The 0.5 s wait commits 2.0 as a step of its own; 2.5 is then still pending.
    bench.scheduler.advance(0.5);
    setZoom(2.5);
    // The undo first commits the pending 2.5 and then undoes it, landing on 2.0 with that step
    // kept for redo.
    model().document().undo();
    EXPECT_EQ(model().document().settings().zoomStrength, 2.0);
    EXPECT_TRUE(model().document().canRedo());
    EXPECT_TRUE(model().document().canUndo());
    EXPECT_EQ(bench.scheduler.pendingCount(), 0) << "the undo's own commit cancelled the timer";
    model().document().undo();
    EXPECT_EQ(model().document().settings().zoomStrength, 1.65);
    EXPECT_FALSE(model().document().canUndo());
    // An empty undo stack leaves the settings untouched.
    model().document().undo();  // nothing left: nothing happens
    EXPECT_EQ(model().document().settings().zoomStrength, 1.65);
}

TEST_F(EditorHistoryTest, ANewChangeAfterUndoDropsTheRedoStepsAtOnce)
{
    setZoom(2.0);
    bench.scheduler.advance(0.5);
    model().document().undo();
    ASSERT_TRUE(model().document().canRedo());
    // The redo steps go as soon as the change is made, before it is committed.
    setZoom(3.0);
    EXPECT_FALSE(model().document().canRedo());
    // With no redo step left this does nothing.
    model().document().redo();
    EXPECT_EQ(model().document().settings().zoomStrength, 3.0);
}

TEST_F(EditorHistoryTest, UndoingBackToTheSavedStateClearsTheUnsavedMark)
{
    bench.model().document().saveProject(QUrl::fromLocalFile(bench.path("Edit.sablewick.json")));
    // Completes the save, after which the document counts as saved.
    bench.model().document().finishSaving();
    ASSERT_FALSE(model().document().hasUnsavedEdits());
    setZoom(2.0);
    EXPECT_TRUE(model().document().hasUnsavedEdits());
    model().document().undo();
    // Undoing to the state that was saved clears the unsaved mark; redo sets it again.
    EXPECT_FALSE(model().document().hasUnsavedEdits());
    model().document().redo();
    EXPECT_TRUE(model().document().hasUnsavedEdits());
}

TEST_F(EditorHistoryTest, TheUndoStackKeepsTheLastHundredSteps)
{
    // 101 committed steps from 1.65 through 1.01, 1.02 up to 2.01, each settled by a 0.4 s wait.
    for (int i = 1; i <= 101; ++i) {
        setZoom(1.0 + i * 0.01);
        bench.scheduler.advance(0.4);
    }
    int undone = 0;
    while (model().document().canUndo()) {
        model().document().undo();
        ++undone;
    }
    EXPECT_EQ(undone, EditorDocument::undoDepthLimit);
    // Only undoDepthLimit steps were kept, so undo stops at 1.01; the step from 1.65 to 1.01 was
    // dropped.
    EXPECT_DOUBLE_EQ(model().document().settings().zoomStrength, 1.01) << "the oldest step fell off the stack";
    model().document().undo();
    // One more undo finds nothing to do.
    EXPECT_DOUBLE_EQ(model().document().settings().zoomStrength, 1.01);

    int redone = 0;
    while (model().document().canRedo()) {
        model().document().redo();
        ++redone;
    }
    EXPECT_EQ(redone, EditorDocument::undoDepthLimit);
    // Redoing every kept step returns to the last value, 2.01.
    EXPECT_DOUBLE_EQ(model().document().settings().zoomStrength, 2.01);
}

TEST_F(EditorHistoryTest, AnUnchangedValueRestartsTheTimerButCommitsNothing)
{
    setZoom(2.0);
    bench.scheduler.advance(0.3);
    // Setting the same value again commits nothing but restarts the wait, so at 0.6 s the change
    // is still pending.
    setZoom(2.0);
    bench.scheduler.advance(0.3);
    EXPECT_EQ(bench.scheduler.pendingCount(), 1) << "the second assignment restarted the wait";
    // 0.4 s since the restart, past the delay, so 2.0 commits now.
    bench.scheduler.advance(0.1);
    // Setting unchanged settings after a commit pushes no step.
    model().document().setSettings(model().document().settings());
    bench.scheduler.advance(0.5);
    model().document().undo();
    EXPECT_EQ(model().document().settings().zoomStrength, 1.65) << "only one step was pushed";
    EXPECT_FALSE(model().document().canUndo());
}

TEST_F(EditorHistoryTest, UndoAndRedoLeaveThePointerTrackAndPlayheadAlone)
{
    const std::vector<FocusPoint> before = model().document().events();
    model().playback().seek(1.5);
    // Trimming the end to 1.0 pulls the playhead from 1.5 back to 1.0.
    model().focus().setTrimEnd(1.0);
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), 1.0);
    bench.scheduler.advance(0.5);
    // Left pending, so the undo below first commits it and then undoes it.
    model().focus().setTrimEnd(2.0);
    model().playback().seek(1.8);
    model().document().undo();
    EXPECT_DOUBLE_EQ(model().document().settings().trimEnd, 1.0);
    // The playhead at 1.8 lies outside the restored trim, so it is pulled back to 1.0.
    EXPECT_DOUBLE_EQ(model().playback().currentTime(), 1.0) << "the playhead is clamped into the restored range";
    EXPECT_EQ(model().document().events(), before);
}

// Every way a change becomes part of the edit: the wait that ends a burst, and the operations
// that commit at once (a zoom placed in the preview, a gesture on the timeline, one amount for
// every zoom, a save, an undo). Each leaves the edit as it stands in the recovery copy within
// the coalescing delay.
struct CommitPath {
    // Used by PrintTo and as the generated test name, so it must be a valid test name.
    const char* name;
    // Brings the edit to where the change starts; done and backed up before the copy is removed.
    std::function<void(EditorModel&)> prepare;
    // Makes the change whose commit is under test; the test then waits exactly editCoalesceDelay
    // for the backup.
    std::function<void(EditorModel&, EditorBench&)> change;
};

// Lets googletest print a case by its name instead of its bytes.
void PrintTo(const CommitPath& path, std::ostream* out) { *out << path.name; }

// The one zoom of the edit.
QUuid onlyZoom(const EditorModel& model)
{
    // A null QUuid when there are no zooms.
    return model.document().events().empty() ? QUuid() : model.document().events().front().id;
}

void addZoomInTheMiddle(EditorModel& model)
{
    const QSizeF canvas = model.document().settings().canvasSize();
    // Adds the zoom at 0.5 s in the middle of the canvas; being an ASSERT in a void function,
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(model.focus().addFocusPoint(0.5, {canvas.width() / 2, canvas.height() / 2}));
}

void changeZoomAmount(EditorModel& model, double value)
{
    EditSettings s = model.document().settings();
    s.zoomStrength = value;
    model.document().setSettings(s);
}

class RecoveryCommitTest : public ::testing::TestWithParam<CommitPath> {};

TEST_P(RecoveryCommitTest, ReachesTheRecoveryCopyWithinTheDelay)
{
    EditorBench bench;
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    EditorModel& model = bench.model();
    if (GetParam().prepare) {
        ASSERT_NO_FATAL_FAILURE(GetParam().prepare(model));
        // Commits what prepare left pending, then waits well past the delay and lets the backup
        // finish, so no late copy of the prepared state can appear after the removal and pass for
        // the change's.
        model.document().flushPendingEdits();
        bench.scheduler.advance(1);
        bench.settleBackups();
    }
    // The removal must succeed, so a copy existed and the check at 558 can only pass on a new
    // write.
    ASSERT_TRUE(QFile::remove(EditorDocument::recoveryPath()));

    ASSERT_NO_FATAL_FAILURE(GetParam().change(model, bench));

    // Waits no more than the coalescing delay, the bound every commit path must meet.
    bench.scheduler.advance(EditorDocument::editCoalesceDelay);
    bench.settleBackups();
    ASSERT_TRUE(QFile::exists(EditorDocument::recoveryPath())) << "no recovery copy was written";
    const FocusProject copy = ProjectFile::readProject(EditorDocument::recoveryPath());
    // The copy holds the edit as it stands, not as it was before the change.
    EXPECT_EQ(copy.events, model.document().events());
    EXPECT_EQ(copy.settings, model.document().settings());
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOfCommitting, RecoveryCommitTest,
    ::testing::Values(
        CommitPath{"TheWaitAfterASliderChange", {},
                   [](EditorModel& model, EditorBench&) { changeZoomAmount(model, 2.0); }},
        CommitPath{"AZoomPlacedInThePreview", {},
                   [](EditorModel& model, EditorBench&) { addZoomInTheMiddle(model); }},
        CommitPath{"AZoomMovedOnTheTimeline", addZoomInTheMiddle,
                   [](EditorModel& model, EditorBench&) {
                       // What the timeline does from the grab to the release.
                       const QUuid id = onlyZoom(model);
                       // Commits the added zoom first, so the move is a change of its own.
                       model.document().flushPendingEdits();
                       model.focus().moveFocusPoint(id, 1.0);
                       model.focus().moveFocusPoint(id, 1.2);
                       // The release: the two moves before it are one gesture.
                       model.focus().finishMovingFocusPoint(id);
                       model.document().flushPendingEdits();
                   }},
        CommitPath{"AZoomResizedOnTheTimeline", addZoomInTheMiddle,
                   [](EditorModel& model, EditorBench&) {
                       const QUuid id = onlyZoom(model);
                       model.document().flushPendingEdits();
                       // Two lengths in one resize gesture, committed together by the flush below.
                       model.focus().setZoomLength(0.6, id);
                       model.focus().setZoomLength(0.8, id);
                       model.document().flushPendingEdits();
                   }},
        CommitPath{"OneAmountForEveryZoom", addZoomInTheMiddle,
                   [](EditorModel& model, EditorBench&) { model.focus().applyZoomAmountToAll(2.5); }},
        CommitPath{"ASaveThatFails", {},
                   [](EditorModel& model, EditorBench& bench) {
                       // A file stands where the project's folder would be.
                       QFile blocker(bench.path("blocker"));
                       // An empty file named blocker, so the project path below it cannot be
                       // written.
                       ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                       blocker.close();
                       changeZoomAmount(model, 2.0);
                       bool saved = true;
                       model.document().saveProject(QUrl::fromLocalFile(bench.path("blocker/Edit.sablewick.json")),
                                                    [&saved](bool ok) { saved = ok; });
                       // Completes the save so its callback has reported before the check.
                       model.document().finishSaving();
                       EXPECT_FALSE(saved);
                   }},
        CommitPath{"AnUndoRightAfterAChange", [](EditorModel& model) { changeZoomAmount(model, 2.0); },
                   [](EditorModel& model, EditorBench&) {
                       changeZoomAmount(model, 3.0);
                       // The undo commits the pending 3.0 and undoes it at once; the copy must
                       // then show 2.0 from prepare.
                       model.document().undo();
                   }}),
    [](const ::testing::TestParamInfo<CommitPath>& info) { return std::string(info.param.name); });

class RecoveryTest : public ::testing::Test {
protected:
    EditorBench bench;
};

TEST_F(RecoveryTest, TheRecoveryFolderIsMadeOnTheFirstWrite)
{
    ScopedEnvironment env;
    const QString folder = bench.path("deep/er/state");
    // Points the state folder at a nested path that does not exist yet.
    env.set("SABLEWICK_STATE_DIRECTORY", folder.toStdString());
    // The recovery file is Session.sablewick.json inside the state folder.
    EXPECT_EQ(EditorDocument::recoveryPath(), QDir(folder).filePath("Session.sablewick.json"));
    EXPECT_FALSE(bench.model().document().recoveryAvailable());

    // With no movie open no copy is written, and the folder is not created either.
    bench.model().document().saveRecovery();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "no movie open: nothing is written";
    EXPECT_FALSE(bench.model().document().recoveryAvailable());

    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    // Opening a movie writes a copy at once, making the nested folders on the way.
    EXPECT_TRUE(QFileInfo::exists(EditorDocument::recoveryPath()));
    EXPECT_TRUE(bench.model().document().recoveryAvailable());
    const FocusProject saved = ProjectFile::readProject(EditorDocument::recoveryPath());
    EXPECT_FALSE(saved.savedProjectURL.has_value()) << "the edit was never saved";
    EXPECT_EQ(saved.movieURL, QUrl::fromLocalFile(Clips::get().twoSeconds));

    env.set("SABLEWICK_STATE_DIRECTORY", "");
    // An empty setting falls back to the current directory.
    EXPECT_EQ(EditorDocument::recoveryPath(), QDir::current().filePath("Session.sablewick.json"));
}

TEST_F(RecoveryTest, TheEditSurvivesAQuitAndReopensUnsaved)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    const QUrl project = QUrl::fromLocalFile(bench.path("Demo.sablewick.json"));
    bench.model().document().saveProject(project);
    bench.model().document().finishSaving();
    bench.model().focus().setTrimStart(0.5);
    EditSettings s = bench.model().document().settings();
    s.cornerRadius = 40;
    bench.model().document().setSettings(s);
    // What the shell does when the application quits: no 0.35 s wait.
    bench.model().document().flushPendingEdits();
    bench.model().document().saveRecovery();
    const EditSettings edited = bench.model().document().settings();
    // After this, bench.model() is a new model, as it is when the application starts again.
    bench.destroyModel();

    EXPECT_TRUE(bench.model().document().recoveryAvailable());
    ASSERT_TRUE(bench.openProject(EditorDocument::recoveryURL()));
    EditorModel& model = bench.model();
    EXPECT_EQ(model.document().settings(), edited);
    // The project's own URL comes back from the copy, not the recovery file's path.
    EXPECT_EQ(model.document().projectURL(), project);
    EXPECT_TRUE(model.document().hasUnsavedEdits());
    // A reopened copy starts with no undo history but is still marked unsaved.
    EXPECT_FALSE(model.document().canUndo());
    EXPECT_EQ(model.notice(), QStringLiteral("Opened Session.sablewick.json"));
    ASSERT_FALSE(model.document().recentProjects().isEmpty());
    EXPECT_EQ(model.document().recentProjects().front(), project);
}

TEST_F(RecoveryTest, ADamagedRecoveryFileIsReportedAndKeepsTheOpenEdit)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    bench.model().focus().setTrimEnd(1.5);
    bench.scheduler.advance(0.5);
    bench.settleBackups();
    QFile file(EditorDocument::recoveryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cuts the JSON off mid-object so the copy cannot be parsed.
    file.write("{\"version\": 1, \"movieURL\": ");
    file.close();

    EXPECT_FALSE(bench.openProject(EditorDocument::recoveryURL()));
    ASSERT_TRUE(bench.model().notice().has_value());
    EXPECT_TRUE(bench.model().notice()->startsWith("Could not open project: ")) << bench.model().notice()->toStdString();
    // A failed open leaves the edit that was open, history and all.
    EXPECT_DOUBLE_EQ(bench.model().document().settings().trimEnd, 1.5);
    EXPECT_TRUE(bench.model().document().canUndo());
}

// An earlier run's copy that cannot be read is moved aside and named, never written over; and the
// next copy can be read back whatever became of the last one's permissions.
TEST_F(RecoveryTest, AnUnreadableCopyIsSetAsideAndTheNextIsTheOwners)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    bench.model().document().saveRecovery();
    bench.destroyModel();
    QFile copy(EditorDocument::recoveryPath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Changes the version to one the reader refuses, so the copy is unreadable.
    const QByteArray damaged = copy.readAll().replace("\"version\":1", "\"version\":7");
    copy.close();
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write(damaged);
    copy.close();
    // Removes every permission, so the copy cannot be opened either.
    ASSERT_TRUE(copy.setPermissions(QFileDevice::Permissions()));

    EXPECT_FALSE(bench.model().document().recoveryAvailable());
    const QDir folder = QFileInfo(EditorDocument::recoveryPath()).dir();
    // The unreadable copy is moved to a name matching this pattern rather than being written over.
    const QStringList kept = folder.entryList({QStringLiteral("Session.sablewick (unreadable *).json")});
    ASSERT_EQ(kept.size(), 1) << folder.entryList().join(' ').toStdString();
    ASSERT_TRUE(bench.model().notice().has_value());
    // The notice gives the full path of the moved copy so it can be found.
    EXPECT_TRUE(bench.model().notice()->contains(folder.filePath(kept.front())))
        << bench.model().notice()->toStdString();

    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    EXPECT_TRUE(bench.model().document().recoveryAvailable());
    // Strips the permissions of the new copy, so the next backup must restore them.
    ASSERT_TRUE(QFile::setPermissions(EditorDocument::recoveryPath(), QFileDevice::Permissions()));
    bench.model().focus().setTrimEnd(1.5);
    bench.scheduler.advance(0.5);
    bench.settleBackups();
    const QFile::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // After the next backup the owner can read and write the copy again.
    EXPECT_EQ(QFile::permissions(EditorDocument::recoveryPath()) & owner, owner);
    QFile keptFile(folder.filePath(kept.front()));
    // Permissions are restored only to read the moved copy back; its bytes must equal what was
    // written.
    ASSERT_TRUE(keptFile.setPermissions(owner) && keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), damaged);
}

TEST_F(RecoveryTest, AFailedBackupSaysSoAndKeepsTheEdit)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    // The state folder's place is taken by a file, so the folder cannot be made.
    ScopedEnvironment env;
    // A file named blocker stands where the state folder would be created.
    QFile blocker(bench.path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    env.set("SABLEWICK_STATE_DIRECTORY", bench.path("blocker/state").toStdString());

    bench.model().focus().setTrimEnd(1.0);
    bench.scheduler.advance(0.5);
    bench.settleBackups();
    // The failed write is reported, and the edit and its history stay in place.
    EXPECT_EQ(bench.model().notice(), QStringLiteral("Could not back up this edit. Save the project to keep your changes."));
    EXPECT_DOUBLE_EQ(bench.model().document().settings().trimEnd, 1.0);
    EXPECT_TRUE(bench.model().document().canUndo());
    EXPECT_TRUE(bench.model().document().recoveryAvailable()) << "the earlier backup is still on disk";
}

}  // namespace
}  // namespace sablewick::test
