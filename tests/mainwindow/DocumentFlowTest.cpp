// The document flow and the window's view state over a real editor model and real small movies;
// the user's answers to dialogs are scripted.
#include "components/WindowText.h"
#include "editor/EditorTestSupport.h"
#include "mainwindow/DocumentFlow.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "media/MediaProbe.h"
#include "workspace/ContentState.h"

#include <QFileInfo>

namespace sablewick::test {
namespace {

// Each test gets a fresh bench, session fake and scripted dialogs, and the flow is built over all
// three. Answers queued in `dialogs` before a call are consumed in order by the prompts and panels
// that call raises, and each request is recorded for later checks.
class DocumentFlowTest : public ::testing::Test {
protected:
    // Members are built in declaration order, and bench, session and dialogs are declared before
    // flow. They therefore exist when this initializer runs; moving flow above them would hand it
    // unbuilt objects.
    DocumentFlowTest() : flow(modelWithExports(bench), session, dialogs) {}

    // Installs the standard export runner before the model reaches the flow, so exports in this
    // fixture really encode files. The export test further down swaps in a recording runner
    // instead.
    static EditorModel& modelWithExports(EditorBench& bench)
    {
        bench.services.exportRunner = standardExportRunner();
        return bench.model();
    }

    // A movie open with an edit that was never saved.
    void openEdited()
    {
        ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
        EditSettings s = editor().document().settings();
        // Adding 6 changes the radius whatever its loaded value, so the document surely differs
        // from what was opened.
        s.cornerRadius += 6;
        editor().document().setSettings(s);
        // The change is flushed first because the check that follows expects it to count as an
        // unsaved edit.
        editor().document().flushPendingEdits();
        ASSERT_TRUE(editor().document().hasUnsavedEdits());
    }
    EditorModel& editor() { return bench.model(); }
    // Opens that go through the flow complete later, so callers poll until the document's movie
    // URL equals the local file URL of `path`.
    bool waitForMovie(const QString& path)
    {
        return waitUntil([&] { return editor().document().movieURL() == QUrl::fromLocalFile(path); });
    }

    EditorBench bench;
    FakeSession session;
    ScriptedDialogs dialogs;
    DocumentFlow flow;
};

TEST_F(DocumentFlowTest, NoPromptWithNothingOpenOrNothingUnsaved)
{
    // With no movie open there is nothing to lose, so the flow answers yes without any dialog.
    EXPECT_TRUE(flow.confirmReplacingEdit());
    openEdited();
    const QUrl saved = QUrl::fromLocalFile(bench.path("Saved.sablewick.json"));
    // `saveProject` followed by `finishSaving` completes the save, which clears the unsaved state
    // checked next.
    editor().document().saveProject(saved);
    editor().document().finishSaving();
    ASSERT_FALSE(editor().document().hasUnsavedEdits());
    // Playback is started here so the test can show that the no-prompt path leaves it running. The
    // next test shows that a prompt pauses it.
    editor().playback().togglePlayback();
    ASSERT_TRUE(editor().playback().isPlaying());
    EXPECT_TRUE(flow.confirmReplacingEdit());
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_TRUE(editor().playback().isPlaying()) << "no prompt, so playback goes on";
}

TEST_F(DocumentFlowTest, PromptTextsButtonsAndEachAnswer)
{
    openEdited();
    editor().playback().togglePlayback();

    // Cancel and Escape keep the edit.
    dialogs.alertAnswers = {1, std::nullopt};
    EXPECT_FALSE(flow.confirmReplacingEdit());
    EXPECT_FALSE(editor().playback().isPlaying()) << "the prompt pauses playback";
    EXPECT_FALSE(flow.confirmReplacingEdit());
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    const AlertRequest& alert = dialogs.alerts[0];
    EXPECT_EQ(alert.message, "Save this edit before moving on?");
    EXPECT_EQ(alert.informativeText, "Save the project to keep its zooms, canvas and audio settings.");
    // Index 0 saves, 1 cancels, 2 discards. `cancelButton` is 1, so Escape and Cancel lead to the
    // same refusal.
    EXPECT_EQ(alert.buttons, (QStringList{"Save project", "Cancel", "Discard changes"}));
    EXPECT_EQ(alert.cancelButton, 1);

    // Discard lets the replacement go on with the edit unsaved.
    dialogs.alertAnswers = {2};
    // Discard returns true but saves nothing, so the edit is still reported as unsaved.
    EXPECT_TRUE(flow.confirmReplacingEdit());
    EXPECT_TRUE(editor().document().hasUnsavedEdits());

    // Save with a cancelled save panel abandons the replacement; the panel proposes the default name.
    dialogs.alertAnswers = {0};
    dialogs.saveAnswers = {std::nullopt};
    // Answer 0 opens the save panel. A nullopt from the panel makes the whole replacement return
    // false, so the user stays on the edit.
    EXPECT_FALSE(flow.confirmReplacingEdit());
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    // With no project yet, the panel proposes the default project name carrying the project
    // suffix.
    EXPECT_EQ(dialogs.saveRequests[0].proposedName, "Sablewick Project.sablewick.json");
    EXPECT_EQ(dialogs.saveRequests[0].defaultSuffix, "sablewick.json");
    EXPECT_EQ(dialogs.saveRequests[0].types,
              (std::vector<FileTypeFilter>{{"Sablewick project", {"*.sablewick.json"}}}));

    // Save to a folder that cannot be written keeps the edit too.
    dialogs.alertAnswers = {0};
    // The folder does not exist, so writing fails. The flow reports the failure through the editor
    // notice and refuses the replacement.
    dialogs.saveAnswers = {QUrl::fromLocalFile(bench.path("missing/folder/Demo.sablewick.json"))};
    EXPECT_FALSE(flow.confirmReplacingEdit());
    ASSERT_TRUE(editor().notice().has_value());
    EXPECT_TRUE(editor().notice()->startsWith("Could not save project: "));

    // Save that writes the project lets it go on.
    const QUrl project = QUrl::fromLocalFile(bench.path("Demo.sablewick.json"));
    dialogs.alertAnswers = {0};
    dialogs.saveAnswers = {project};
    // A successful write lets the replacement go on and makes the written file the document's
    // project URL.
    EXPECT_TRUE(flow.confirmReplacingEdit());
    EXPECT_TRUE(QFileInfo::exists(project.toLocalFile()));
    EXPECT_EQ(editor().document().projectURL(), project);

    // A known project is saved in place, and its name seeds Save As.
    EditSettings s = editor().document().settings();
    s.shadowStrength += 0.03;
    editor().document().setSettings(s);
    editor().document().flushPendingEdits();
    dialogs.alertAnswers = {0};
    const std::size_t panels = dialogs.saveRequests.size();
    // The document now has a project URL, so answering Save writes there directly and raises no
    // panel. The unchanged panel count proves this.
    EXPECT_TRUE(flow.confirmReplacingEdit());
    EXPECT_EQ(dialogs.saveRequests.size(), panels) << "saving a known project asks for no file";
    dialogs.saveAnswers = {std::nullopt};
    // Save As always raises a panel, even for a known project. It proposes the current project's
    // file name and carries the window's save-panel title.
    EXPECT_FALSE(flow.saveProjectAs());
    EXPECT_EQ(dialogs.saveRequests.back().proposedName, "Demo.sablewick.json");
    EXPECT_EQ(dialogs.saveRequests.back().title, WindowText::saveProjectPanelTitle);
}

TEST_F(DocumentFlowTest, ASaveAskedForJustBeforeAReplacementCountsAndIsKept)
{
    openEdited();
    const double radius = editor().document().settings().cornerRadius;
    const QUrl project = QUrl::fromLocalFile(bench.path("Quick.sablewick.json"));
    dialogs.saveAnswers = {project};
    // `saveProject` returns true once the panel has given a file. `finishSaving` is deliberately
    // not called, so the save's outcome has not arrived when the open below starts.
    EXPECT_TRUE(flow.saveProject()) << "a save was asked for";

    // An open at once, before the save's outcome has come back through the event loop.
    dialogs.openAnswers = {QUrl::fromLocalFile(Clips::get().threeSeconds)};
    flow.openMovie();
    // The flow already treats the requested save as covering the edit, so the open needs no
    // prompt.
    EXPECT_TRUE(dialogs.alerts.empty()) << "the saved edit needs no prompt";
    ASSERT_TRUE(waitForMovie(Clips::get().threeSeconds));
    // The written project holds the edited radius captured before the save, and it heads the
    // recent projects list.
    EXPECT_DOUBLE_EQ(ProjectFile::readProject(project.toLocalFile()).settings.cornerRadius, radius);
    EXPECT_EQ(editor().document().recentProjects().value(0), project);
}

// Whatever name the panel hands back, the project is written under a name that ends in the
// project extension, unless the user typed a JSON name of their own.
TEST_F(DocumentFlowTest, ASavedProjectCarriesTheProjectExtension)
{
    openEdited();
    struct Case {
        QString typed;
        QString written;
    };
    // Worked cases: "proj" gains ".sablewick.json", and any name ending in ".json" in any case is
    // kept. "take.v2" and "proj.sablewick" keep their whole name and gain the full suffix rather
    // than having a part replaced. ".json" alone still gains the suffix, giving
    // ".json.sablewick.json".
    const Case cases[] = {
        {"proj", "proj.sablewick.json"},
        {"proj.sablewick.json", "proj.sablewick.json"},
        {"proj.json", "proj.json"},
        {"Proj.JSON", "Proj.JSON"},
        {"take.v2", "take.v2.sablewick.json"},
        {"proj.sablewick", "proj.sablewick.sablewick.json"},
        {".json", ".json.sablewick.json"},
    };
    // All cases save into the same folder one after another. Each save is finished before its
    // checks, and each case moves the project URL to the newly written file.
    for (const Case& c : cases) {
        dialogs.saveAnswers = {QUrl::fromLocalFile(bench.path(c.typed))};
        ASSERT_TRUE(flow.saveProjectAs()) << c.typed.toStdString();
        editor().document().finishSaving();
        EXPECT_EQ(editor().document().projectURL(), QUrl::fromLocalFile(bench.path(c.written)))
            << c.typed.toStdString();
        EXPECT_TRUE(QFileInfo(bench.path(c.written)).isFile()) << c.typed.toStdString();
        // When the name was corrected, nothing is written under the name as typed.
        if (c.typed != c.written) {
            EXPECT_FALSE(QFileInfo::exists(bench.path(c.typed))) << c.typed.toStdString();
        }
    }
    EXPECT_TRUE(dialogs.alerts.empty()) << "nothing was in the way";

    // A corrected name that is taken by another file is replaced only when the user says so.
    const QString taken = bench.path("taken.sablewick.json");
    // A file that is not a project already sits at the name "taken" will be corrected to.
    QFile other(taken);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not a project");
    other.close();
    // Two panel answers serve the two Save As calls below. The alert answers are 1 to refuse
    // replacing on the first call and 0 to accept on the second.
    dialogs.saveAnswers = {QUrl::fromLocalFile(bench.path("taken")), QUrl::fromLocalFile(bench.path("taken"))};
    dialogs.alertAnswers = {1, 0};
    EXPECT_FALSE(flow.saveProjectAs());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    // The replace prompt names the corrected file, not the name as typed.
    EXPECT_TRUE(dialogs.alerts[0].message.contains("taken.sablewick.json"));
    QFile kept(taken);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // After the refusal the other file's bytes are unchanged.
    EXPECT_EQ(kept.readAll(), "not a project");
    kept.close();
    EXPECT_TRUE(flow.saveProjectAs());
    editor().document().finishSaving();
    EXPECT_EQ(editor().document().projectURL(), QUrl::fromLocalFile(taken));
    // After the accepted replace, the file parses as a project.
    EXPECT_NO_THROW(ProjectFile::readProject(taken));
}

TEST_F(DocumentFlowTest, OpenPanelsOpenAfterThePromptAndCancelledPanelsDoNothing)
{
    // A cancelled open panel loads nothing. The single request carries the flow's movie types.
    dialogs.openAnswers = {std::nullopt};
    flow.openMovie();
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].types, DocumentFlow::movieTypes());
    EXPECT_FALSE(editor().document().movieURL());

    dialogs.openAnswers = {QUrl::fromLocalFile(Clips::get().twoSeconds)};
    flow.openMovie();
    // Nothing was open, so the movie loads without a prompt. Loading is checked by polling because
    // it completes later.
    EXPECT_TRUE(dialogs.alerts.empty()) << "nothing was open, so nothing to ask";
    ASSERT_TRUE(waitForMovie(Clips::get().twoSeconds));

    // Replacing the (never saved) recording asks; Cancel leaves it and shows no panel.
    dialogs.alertAnswers = {1};
    flow.openProject();
    EXPECT_EQ(dialogs.alerts.size(), 1u);
    // The request count is still two, the same as after the two movie panels. So Cancel on the
    // prompt stops the project panel from ever opening.
    EXPECT_EQ(dialogs.openRequests.size(), 2u);

    // Discard, then a project from the panel.
    const QUrl project = QUrl::fromLocalFile(bench.path("Three.sablewick.json"));
    // The project is written over the three-second clip, then the two-second clip is reopened
    // directly on the bench. Opening the project must therefore switch movies, which makes the
    // load observable.
    ASSERT_TRUE(bench.open(Clips::get().threeSeconds));
    editor().document().saveProject(project);
    editor().document().finishSaving();
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    dialogs.alertAnswers = {2};
    dialogs.openAnswers = {project};
    flow.openProject();
    EXPECT_EQ(dialogs.openRequests.back().types, DocumentFlow::projectOpenTypes());
    // Loading a project loads the movie it refers to and makes the project the document's project
    // URL.
    ASSERT_TRUE(waitForMovie(Clips::get().threeSeconds));
    EXPECT_EQ(editor().document().projectURL(), project);
}

TEST_F(DocumentFlowTest, AnImageChosenInTheVideoPanelGoesToTheImageEditor)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    // Text under an image's name: the image editor, not the movie loader, reports it.
    QFile fake(bench.path("fake.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture\n");
    fake.close();
    dialogs.alertAnswers = {2};  // the never saved recording may go
    dialogs.openAnswers = {QUrl::fromLocalFile(fake.fileName())};
    flow.openMovie();
    // The session records each call with the file name only. The image went to the image editor
    // even though the movie panel was used.
    EXPECT_EQ(session.calls, QStringList{"openImage fake.png"});
    // Backups are settled before checking that the open video is untouched.
    bench.settleBackups();
    EXPECT_EQ(editor().document().movieURL(), QUrl::fromLocalFile(Clips::get().twoSeconds)) << "the open video stays";
    // A file named as an image is never passed to the movie loader, so no video-open error
    // appears.
    EXPECT_FALSE(editor().notice().value_or("").startsWith("Could not open video"));
}

TEST_F(DocumentFlowTest, DropsRouteByTypeAndAskBeforeReplacing)
{
    // An empty drop is refused.
    EXPECT_FALSE(flow.drop({}));
    // A ".sableimage.json" name goes to the image editor, not to the project loader, even though
    // it ends in ".json". Image drops raise no prompt because nothing was open.
    EXPECT_TRUE(flow.drop({QUrl::fromLocalFile("/x/Shot.sableimage.json")}));
    EXPECT_TRUE(flow.drop({QUrl::fromLocalFile("/x/photo.png")}));
    EXPECT_EQ(session.calls, (QStringList{"openImage Shot.sableimage.json", "openImage photo.png"}));
    EXPECT_TRUE(dialogs.alerts.empty());

    // Only the first of several files opens.
    EXPECT_TRUE(flow.drop({QUrl::fromLocalFile(Clips::get().twoSeconds), QUrl::fromLocalFile(Clips::get().threeSeconds)}));
    ASSERT_TRUE(waitForMovie(Clips::get().twoSeconds));

    // Over the open recording a drop asks first; Cancel refuses the drop.
    dialogs.alertAnswers = {1};
    // Cancel on the prompt makes the drop itself return false, so the window can refuse it.
    EXPECT_FALSE(flow.drop({QUrl::fromLocalFile(Clips::get().threeSeconds)}));
    EXPECT_EQ(dialogs.alerts.size(), 1u);

    // While a recording starts, runs or finishes, nothing is taken and nothing is asked.
    RecorderState busy;
    // Each pass resets the state with `RecorderState{}` and sets exactly one busy flag, so every
    // flag is shown to block drops on its own.
    for (bool RecorderState::*flag : {&RecorderState::isStarting, &RecorderState::isRecording, &RecorderState::isFinalizing}) {
        busy = RecorderState{};
        busy.*flag = true;
        session.setRecorder(busy);
        EXPECT_FALSE(flow.drop({QUrl::fromLocalFile(Clips::get().threeSeconds)}));
    }
    session.setRecorder({});
    // The count is still one, so the busy recorder refused the drops without prompting.
    EXPECT_EQ(dialogs.alerts.size(), 1u);

    // A project dropped by a name in capitals opens as a project.
    const QString upper = bench.path("Two.JSON");
    // The project is saved from the two-second movie under an uppercase ".JSON" name, then the
    // three-second clip is opened directly. The drop must bring back the two-second movie.
    editor().document().saveProject(QUrl::fromLocalFile(upper));
    editor().document().finishSaving();
    ASSERT_TRUE(bench.open(Clips::get().threeSeconds));
    dialogs.alertAnswers = {2};
    EXPECT_TRUE(flow.drop({QUrl::fromLocalFile(upper)}));
    ASSERT_TRUE(waitForMovie(Clips::get().twoSeconds));
    EXPECT_EQ(editor().document().projectURL(), QUrl::fromLocalFile(upper));
}

TEST_F(DocumentFlowTest, ExportAsksForTheDestinationAndWritesThere)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    ExportOptions options;
    options.format = ExportFormat::gif;
    options.resolution = ExportResolution::p720;
    // Cancelling the export panel starts nothing. The panel proposes the default video name with
    // the chosen format's extension, for example ".gif" here.
    dialogs.saveAnswers = {std::nullopt};
    flow.exportMovie(options);
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].proposedName, "Sablewick Video.gif");
    EXPECT_EQ(dialogs.saveRequests[0].types, DocumentFlow::exportTypes(ExportFormat::gif));
    EXPECT_FALSE(editor().exporter().isExporting()) << "a cancelled panel starts no export";

    // A movie's name typed with a GIF chosen: the GIF is written under the GIF's name.
    dialogs.saveAnswers = {QUrl::fromLocalFile(bench.path("Out.mp4"))};
    flow.exportMovie(options);
    EXPECT_TRUE(editor().exporter().isExporting());
    // A real GIF is encoded here, hence the long 60000 ms wait.
    ASSERT_TRUE(waitUntil([&] { return !editor().exporter().isExporting(); }, 60000));
    const QUrl destination = QUrl::fromLocalFile(bench.path("Out.gif"));
    // On a mismatch the notice is printed, since it holds any export error.
    EXPECT_EQ(editor().exporter().exportURL(), destination) << editor().notice().value_or("").toStdString();
    EXPECT_EQ(editor().notice(), "Exported Out.gif");
    // The typed ".mp4" name is never created.
    EXPECT_FALSE(QFileInfo::exists(bench.path("Out.mp4")));
    QFile file(destination.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first six bytes of a GIF file are its signature.
    EXPECT_EQ(file.read(6), "GIF89a");
    const MediaInfo gif = probeMedia(destination.toLocalFile().toStdString());
    EXPECT_EQ(gif.container, "gif");
    ASSERT_TRUE(gif.hasVideo());
    EXPECT_EQ(gif.video().codec, "gif");
    // The source clip lasts two seconds, so more than 1.5 seconds shows the whole clip was
    // encoded.
    EXPECT_GT(gif.duration, 1.5);
}

TEST(DocumentFlowExportTest, TheDestinationAlwaysCarriesTheChosenFormatsExtension)
{
    // What the exporter is handed; the export itself ends at once.
    EditorBench bench;
    std::vector<QString> handed;
    // Only the destination each request carries is recorded, and the runner reports a finished
    // export at once.
    bench.services.exportRunner = [&handed](const ExportRequest& request, const std::function<void(double)>&) {
        handed.push_back(request.destination);
        return ExportOutcome{ExportOutcome::Status::finished, {}};
    };
    FakeSession session;
    ScriptedDialogs dialogs;
    DocumentFlow flow(bench.model(), session, dialogs);
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));

    struct Case {
        ExportFormat format;
        QString typed;
        QString written;
    };
    // Worked cases: a known video extension that differs from the format is replaced, so
    // "demo.MOV" becomes "demo.gif" and "demo.m4v" becomes "demo.mov". A matching extension is
    // kept in its own case, as in "Demo.GIF". An unknown extension is kept and the format's
    // extension is appended, as in "take.v2" becoming "take.v2.gif". ".mp4" alone becomes
    // ".mp4.gif".
    const Case cases[] = {
        {ExportFormat::gif, "demo.mp4", "demo.gif"}, {ExportFormat::gif, "demo", "demo.gif"},
        {ExportFormat::gif, "demo.gif", "demo.gif"}, {ExportFormat::gif, "Demo.GIF", "Demo.GIF"},
        {ExportFormat::gif, "demo.MOV", "demo.gif"}, {ExportFormat::gif, "take.v2", "take.v2.gif"},
        {ExportFormat::gif, ".mp4", ".mp4.gif"},     {ExportFormat::mp4, "demo.gif", "demo.mp4"},
        {ExportFormat::mp4, "demo.mov", "demo.mp4"}, {ExportFormat::mp4, "demo.mkv", "demo.mp4"},
        {ExportFormat::mp4, "demo.mp4", "demo.mp4"}, {ExportFormat::mp4, "my.demo", "my.demo.mp4"},
        {ExportFormat::mov, "demo.mp4", "demo.mov"}, {ExportFormat::mov, "demo.m4v", "demo.mov"},
        {ExportFormat::mov, "demo", "demo.mov"},
    };
    for (const Case& c : cases) {
        ExportOptions options;
        options.format = c.format;
        dialogs.saveAnswers = {QUrl::fromLocalFile(bench.path(c.typed))};
        // Counting before each export proves that exactly one request reached the runner per case.
        const std::size_t before = handed.size();
        flow.exportMovie(options);
        ASSERT_TRUE(waitUntil([&] { return !bench.model().exporter().isExporting(); }));
        ASSERT_EQ(handed.size(), before + 1) << c.typed.toStdString();
        EXPECT_EQ(handed.back(), bench.path(c.written)) << c.typed.toStdString();
        // The success notice uses the corrected name.
        EXPECT_EQ(bench.model().notice(), "Exported " + c.written) << c.typed.toStdString();
    }
    EXPECT_TRUE(dialogs.alerts.empty()) << "nothing was in the way";

    // A corrected name that is taken is replaced only when the user says so.
    QFile taken(bench.path("taken.gif"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    ExportOptions gif;
    gif.format = ExportFormat::gif;
    dialogs.saveAnswers = {QUrl::fromLocalFile(bench.path("taken.mp4")), QUrl::fromLocalFile(bench.path("taken.mp4"))};
    dialogs.alertAnswers = {1, 0};
    const std::size_t before = handed.size();
    flow.exportMovie(gif);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_TRUE(dialogs.alerts[0].message.contains("taken.gif"));
    // After Cancel on the replace prompt, no request reached the runner.
    EXPECT_EQ(handed.size(), before) << "the user kept the other file";
    flow.exportMovie(gif);
    ASSERT_TRUE(waitUntil([&] { return !bench.model().exporter().isExporting(); }));
    ASSERT_EQ(handed.size(), before + 1);
    EXPECT_EQ(handed.back(), bench.path("taken.gif"));
}

TEST_F(DocumentFlowTest, RecordingOverAnUnsavedEditKeepsItAsAProject)
{
    // With nothing open there is no edit to keep.
    EXPECT_EQ(flow.keepEditBeforeRecording(), std::nullopt);
    openEdited();
    const EditSettings edited = editor().document().settings();
    // The edit is written as a project beside the recovery file and put first in the recent
    // projects list. The document then counts as saved, so a second call finds nothing to keep.
    const std::optional<QUrl> kept = flow.keepEditBeforeRecording();
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(QFileInfo::exists(kept->toLocalFile()));
    EXPECT_EQ(QFileInfo(kept->toLocalFile()).dir(), QFileInfo(EditorDocument::recoveryPath()).dir());
    EXPECT_EQ(editor().document().recentProjects().value(0), *kept);
    EXPECT_FALSE(editor().document().hasUnsavedEdits());
    EXPECT_EQ(flow.keepEditBeforeRecording(), std::nullopt) << "nothing left to keep";

    // An edit the user chose to discard for the recording is not kept; one changed since is.
    EditSettings s = editor().document().settings();
    s.shadowStrength += 0.05;
    editor().document().setSettings(s);
    // Discard on the prompt marks the edit as given up, so keeping it before recording yields
    // nothing.
    dialogs.alertAnswers = {2};
    ASSERT_TRUE(flow.confirmReplacingEdit());
    EXPECT_EQ(flow.keepEditBeforeRecording(), std::nullopt);
    s.shadowStrength += 0.05;
    editor().document().setSettings(s);
    // A change made after the discard counts again and is written to a new file. The earlier kept
    // file stays on disk.
    const std::optional<QUrl> second = flow.keepEditBeforeRecording();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, *kept) << "a second kept edit never replaces the first";
    EXPECT_TRUE(QFileInfo::exists(kept->toLocalFile()));

    // The kept project brings the edit back after the recording replaced it.
    ASSERT_TRUE(bench.open(Clips::get().threeSeconds));
    // Reopening the first kept project restores the radius captured from the first edit, after
    // another movie had replaced it.
    ASSERT_TRUE(bench.openProject(*kept));
    EXPECT_EQ(editor().document().settings().cornerRadius, edited.cornerRadius);
}

// Reuses the fixture's bench. The base part is built before `state`, so the model exists when
// `state` is constructed over it.
class ContentStateTest : public DocumentFlowTest {
protected:
    ContentStateTest() : state(bench.model()) {}
    ContentState state;
};

TEST_F(ContentStateTest, NewZoomIsPlacedByOneClickAndIsOneUndoStep)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    // The inspector is hidden first so the test can show that adding a zoom reveals it on the
    // focus page.
    state.setInspectorVisible(false);
    editor().playback().seek(1.0);
    // With no time given, a pending zoom time is still set. The playhead was moved to 1.0 just
    // before.
    state.addZoomAndPlace(std::nullopt);
    EXPECT_TRUE(state.isPlacingFocus());
    ASSERT_TRUE(state.pendingZoomTime().has_value());
    EXPECT_EQ(state.inspectorTab(), InspectorTab::focus);
    EXPECT_TRUE(state.inspectorVisible()) << "adding a zoom shows the inspector";

    // A click outside the video (the canvas's padding) keeps the mode.
    const QSizeF view(480, 270);
    // (1, 1) in a 480×270 view lies in the canvas padding. The mode stays on and no point is
    // added.
    state.clickPreview({1, 1}, view);
    EXPECT_TRUE(state.isPlacingFocus());
    EXPECT_TRUE(editor().document().events().empty());

    // The centre of the 480×270 view is (240, 135), which places the point at 0.5, 0.5 in video
    // coordinates. The click ends placement, clears the pending time and selects the new point.
    state.clickPreview({240, 135}, view);
    EXPECT_FALSE(state.isPlacingFocus());
    EXPECT_FALSE(state.pendingZoomTime());
    ASSERT_EQ(editor().document().events().size(), 1u);
    EXPECT_EQ(state.selectedPoint(), editor().document().events()[0].id);
    EXPECT_NEAR(editor().document().events()[0].x, 0.5, 0.01);
    EXPECT_NEAR(editor().document().events()[0].y, 0.5, 0.01);
    // The added point is a single undo step, and undoing it also clears the selection.
    editor().document().undo();
    EXPECT_TRUE(editor().document().events().empty());
    EXPECT_FALSE(state.selectedPoint()) << "the undone point is no longer selected";
}

TEST_F(ContentStateTest, EscapeLeavesNoPointAndDeletingTheSelectionLeavesPlacement)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    state.addZoomAndPlace(0.5);
    // Cancelling before any click leaves no point behind.
    state.cancelPlacement();
    EXPECT_FALSE(state.isPlacingFocus());
    EXPECT_TRUE(editor().document().events().empty());

    // Two points are placed, at 0.2 and 1.2 seconds, and are read back in document order.
    state.addZoomAndPlace(0.2);
    state.clickPreview({100, 100}, {480, 270});
    state.addZoomAndPlace(1.2);
    state.clickPreview({300, 100}, {480, 270});
    ASSERT_EQ(editor().document().events().size(), 2u);
    const FocusPoint first = editor().document().events()[0];
    const FocusPoint second = editor().document().events()[1];

    // Re-aiming the selected point, then deleting another one, keeps the mode.
    state.beginPlacing(second);
    EXPECT_TRUE(state.isPlacingFocus());
    EXPECT_FALSE(state.pendingZoomTime());
    // Deleting a point other than the one being re-aimed keeps placement on.
    state.removeZoom(first);
    EXPECT_TRUE(state.isPlacingFocus());
    // Deleting the one being re-aimed leaves the mode and the selection.
    state.deleteSelectedZoom();
    EXPECT_FALSE(state.isPlacingFocus());
    EXPECT_FALSE(state.selectedPoint());
    EXPECT_TRUE(editor().document().events().empty());
    // With nothing selected, delete does nothing.
    state.deleteSelectedZoom();
}

TEST_F(ContentStateTest, SelectionShowsTheFocusPageAndANewMovieClearsIt)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    state.addZoomAndPlace(0.2);
    state.clickPreview({240, 135}, {480, 270});
    // The selection is cleared twice, with the page and inspector changed in between. Clearing
    // leaves the chosen page alone, while selecting the point again switches to the focus page and
    // shows the inspector.
    const QUuid id = *state.selectedPoint();
    state.setSelectedPoint(std::nullopt);
    state.setInspectorTab(InspectorTab::audio);
    state.setInspectorVisible(false);
    state.setSelectedPoint(std::nullopt);
    EXPECT_EQ(state.inspectorTab(), InspectorTab::audio) << "clearing the selection leaves the page";
    state.setSelectedPoint(id);
    EXPECT_EQ(state.inspectorTab(), InspectorTab::focus);
    EXPECT_TRUE(state.inspectorVisible());

    // A placement is left pending when another movie opens. The open clears the selection, the
    // placement mode and the pending time.
    state.addZoomAndPlace(1.0);
    ASSERT_TRUE(bench.open(Clips::get().threeSeconds));
    EXPECT_FALSE(state.selectedPoint());
    EXPECT_FALSE(state.isPlacingFocus());
    EXPECT_FALSE(state.pendingZoomTime());
}

}  // namespace
}  // namespace sablewick::test
