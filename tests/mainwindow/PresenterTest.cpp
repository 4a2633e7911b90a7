// The main window's decisions, row by row, without a window.
#include "components/CommandShortcut.h"
#include "mainwindow/ContentPresenter.h"
#include "mainwindow/DocumentFlow.h"
#include "mainwindow/DropRoute.h"
#include "mainwindow/ExportProgressText.h"
#include "mainwindow/ToolbarState.h"
#include "mainwindow/UpdateDecision.h"
#include "workspace/ContentState.h"
#include "workspace/ZoomPlacement.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"

#include <gtest/gtest.h>

namespace sablewick {

namespace {

using namespace ContentPresenter;

RecorderState starting() { RecorderState r; r.isStarting = true; return r; }
RecorderState recording() { RecorderState r; r.isRecording = true; return r; }
RecorderState finishing() { RecorderState r; r.isFinalizing = true; return r; }

TEST(ContentPresenterTest, TitleAndSubtitleFollowTheOpenMovie)
{
    // With no movie open the title falls back to the app name, and only the last extension is
    // stripped: "Demo.take.two.mov" keeps "Demo.take.two", while a name that is nothing but ".mov"
    // stays whole.
    EXPECT_EQ(windowTitle(std::nullopt), "Sablewick");
    EXPECT_EQ(windowSubtitle(false, true), "Your local video studio");
    EXPECT_EQ(windowTitle(QUrl::fromLocalFile("/m/Demo.mov")), "Demo");
    EXPECT_EQ(windowTitle(QUrl::fromLocalFile("/m/Demo.take.two.mov")), "Demo.take.two");
    EXPECT_EQ(windowTitle(QUrl::fromLocalFile("/m/.mov")), ".mov");
    // When the first flag is true, the second flag picks between the backed-up text and the saved
    // text.
    EXPECT_EQ(windowSubtitle(true, true), "Edits backed up on this computer");
    EXPECT_EQ(windowSubtitle(true, false), "Project saved");
}

// Project titles lose at most two trailing extensions: "a.b.c.json" becomes "a.b", and a leading
// dot such as ".hidden.json" survives as ".hidden".
TEST(ContentPresenterTest, ProjectNamesLoseUpToTwoExtensions)
{
    struct Row { const char* path; const char* title; const char* folder; };
    for (const Row& row : {Row{"/p/Work/Demo.sablewick.json", "Demo", "Work"}, Row{"/p/Demo.json", "Demo", "p"},
                           Row{"/p/Demo", "Demo", "p"}, Row{"/p/a.b.c.json", "a.b", "p"},
                           Row{"/p/.hidden.json", ".hidden", "p"}}) {
        EXPECT_EQ(recentProjectTitle(QUrl::fromLocalFile(row.path)), row.title) << row.path;
        // The folder is only the immediate parent directory's name, so
        // "/p/Work/Demo.sablewick.json" gives "Work", not the full path.
        EXPECT_EQ(recentProjectFolder(QUrl::fromLocalFile(row.path)), row.folder) << row.path;
    }
}

TEST(ContentPresenterTest, BannerShowsTheRecorderNoticeFirstAndButtonsByTheirFlags)
{
    RecorderState r;
    // The recorder's own notice outranks the other notice, and with neither present the result is
    // empty rather than an empty string.
    EXPECT_EQ(currentNotice(r, std::nullopt), std::nullopt);
    EXPECT_EQ(currentNotice(r, QString("Saved Demo")), QString("Saved Demo"));
    r.notice = "Screen recording is not allowed.";
    EXPECT_EQ(currentNotice(r, QString("Saved Demo")), r.notice);

    // Joining titles with '|' checks both which buttons appear and their order in one comparison.
    const auto titles = [](const std::vector<StatusButtonInfo>& buttons) {
        QStringList list;
        for (const auto& b : buttons)
            list << b.title;
        return list.join('|');
    };
    // A default recorder yields no buttons; the second argument is false here, and "Show in Files"
    // appears only in rows where it is true.
    EXPECT_EQ(titles(statusButtons(RecorderState{}, false, true)), "");
    RecorderState all;
    all.needsScreenPermission = all.needsMicrophonePermission = all.needsRestart = true;
    // With every recorder flag set, the order is screen settings, microphone settings, quit, then
    // "Show in Files" last.
    EXPECT_EQ(titles(statusButtons(all, true, true)), "Open settings|Microphone settings|Quit Sablewick|Show in Files");
    // Without privacy settings on the desktop their buttons would do nothing.
    EXPECT_EQ(titles(statusButtons(all, true, false)), "Quit Sablewick|Show in Files");
    RecorderState mic;
    mic.needsMicrophonePermission = true;
    // A single permission flag adds only its own button; the screen-settings and quit buttons stay
    // out.
    EXPECT_EQ(titles(statusButtons(mic, true, true)), "Microphone settings|Show in Files");
}

TEST(ContentPresenterTest, BusyStatesAndInspector)
{
    // Every busy phase, including starting and finalizing, counts as busy both on the recorder and
    // for capture.
    for (const RecorderState& r : {starting(), recording(), finishing()}) {
        EXPECT_TRUE(r.isBusy());
        EXPECT_TRUE(isCaptureBusy(r, {}));
    }
    EXPECT_FALSE(isCaptureBusy({}, {}));
    // The capture state alone can make capture busy, even with an idle recorder.
    EXPECT_TRUE(isCaptureBusy({}, {true, "Capturing"}));
    // The inspector shows only when both flags are true.
    EXPECT_FALSE(inspectorPresented(false, true));
    EXPECT_TRUE(inspectorPresented(true, true));
    EXPECT_FALSE(inspectorPresented(true, false));

    EXPECT_EQ(inspectorHeader(InspectorTab::cursor).title, "Cursor");
    EXPECT_EQ(inspectorHeader(InspectorTab::cursor).symbol, "cursorarrow.motionlines");
    EXPECT_EQ(inspectorHeader(InspectorTab::audio).subtitle, "Find the right balance.");
    // Every tab survives a round trip through its raw string, and an unknown string such as
    // "canvas" maps to no tab.
    for (InspectorTab tab : allInspectorTabs)
        EXPECT_EQ(inspectorTabFromRawValue(rawValue(tab)), tab);
    EXPECT_EQ(inspectorTabFromRawValue("canvas"), std::nullopt);

    // A width of 1920.9 prints as 1920, so the caption truncates rather than rounds; the dot and
    // times sign are non-ASCII, hence fromUtf8.
    EXPECT_EQ(previewCaption("16:9", 1920.9, 1080), QString::fromUtf8("16:9  ·  1920 × 1080 source"));
}

TEST(ToolbarStateTest, GroupsAndControlsFollowTheModels)
{
    using RC = ToolbarState::RecordingControl;
    struct Row {
        const char* what;
        ToolbarState::Inputs in;
        bool undoRedo, captureGroup, documents, exportEnabled, screenshot;
        RC control;
    };
    // Each input set is copied from `open` or left default, so each row differs from its neighbour
    // in a single field.
    ToolbarState::Inputs open;
    open.movieOpen = true;
    ToolbarState::Inputs exporting = open;
    exporting.isExporting = true;
    ToolbarState::Inputs recordingOpen = open;
    recordingOpen.recorder = recording();
    ToolbarState::Inputs finishingIdle;
    finishingIdle.recorder = finishing();
    ToolbarState::Inputs startingOpen = open;
    startingOpen.recorder = starting();
    ToolbarState::Inputs capturing;
    capturing.isCapturing = true;
    for (const Row& row : {
             // With nothing open the capture group and export stay available; recording hides the
             // capture group and swaps in a stop control; finishing hides everything except
             // screenshot; starting looks exactly like an open movie; capturing disables
             // screenshot.
             Row{"nothing open", {}, false, true, false, true, true, RC::openMenu},
             Row{"movie open", open, true, true, true, true, true, RC::openMenu},
             Row{"exporting", exporting, true, true, true, false, true, RC::openMenu},
             Row{"recording over a movie", recordingOpen, true, false, true, false, true, RC::stopRecording},
             Row{"finishing", finishingIdle, false, false, false, false, true, RC::finishing},
             Row{"starting", startingOpen, true, true, true, true, true, RC::openMenu},
             Row{"capturing", capturing, false, true, false, true, false, RC::openMenu},
         }) {
        const ToolbarState s = ToolbarState::make(row.in);
        EXPECT_EQ(s.showsUndoRedo, row.undoRedo) << row.what;
        EXPECT_EQ(s.showsCaptureGroup, row.captureGroup) << row.what;
        EXPECT_EQ(s.showsDocumentGroups, row.documents) << row.what;
        EXPECT_EQ(s.exportEnabled, row.exportEnabled) << row.what;
        EXPECT_EQ(s.screenshotEnabled, row.screenshot) << row.what;
        EXPECT_EQ(s.recordingControl, row.control) << row.what;
    }
    ToolbarState::Inputs recents = open;
    recents.hasRecentProjects = true;
    recents.canUndo = true;
    // Recent projects show only when the flag says some exist, and undo and redo follow their own
    // flags independently.
    EXPECT_TRUE(ToolbarState::make(recents).showsRecentProjects);
    EXPECT_TRUE(ToolbarState::make(recents).undoEnabled);
    EXPECT_FALSE(ToolbarState::make(recents).redoEnabled);
    EXPECT_FALSE(ToolbarState::make(open).showsRecentProjects);
}

TEST(ToolbarStateTest, HiddenCommandsStandDownWhileBusy)
{
    // With every input true, each hidden command must be enabled; this is the baseline the
    // blocking loop departs from.
    HiddenCommandInputs ready;
    ready.movieOpen = ready.canUndo = ready.canRedo = ready.hasSelection = true;
    for (HiddenCommand c : allHiddenCommands)
        EXPECT_TRUE(isEnabled(c, ready)) << title(c).toStdString();
    // Pointers to members walk the two blocking flags, and each one alone disables every hidden
    // command.
    for (auto block : {&HiddenCommandInputs::recorderBusy, &HiddenCommandInputs::isExporting}) {
        HiddenCommandInputs in = ready;
        in.*block = true;
        for (HiddenCommand c : allHiddenCommands)
            EXPECT_FALSE(isEnabled(c, in)) << title(c).toStdString();
    }
    HiddenCommandInputs closed = ready;
    closed.movieOpen = false;
    // Forward navigation needs an open movie even when undo, redo and a selection are available.
    EXPECT_FALSE(isEnabled(HiddenCommand::forward, closed));
    HiddenCommandInputs bare;
    bare.movieOpen = true;
    // With only a movie open, undo, redo and zoom deletion lack their own preconditions, while
    // backward needs nothing more.
    EXPECT_FALSE(isEnabled(HiddenCommand::undo, bare));
    EXPECT_FALSE(isEnabled(HiddenCommand::redo, bare));
    EXPECT_FALSE(isEnabled(HiddenCommand::deleteZoom, bare));
    EXPECT_TRUE(isEnabled(HiddenCommand::backward, bare));
    EXPECT_EQ(title(HiddenCommand::deleteZoom), "Delete selected zoom");
    EXPECT_EQ(shortcutAction(HiddenCommand::backward), StudioShortcutAction::backward);
}

TEST(ToolbarStateTest, TheDeleteKeyGoesWithTheDeleteCommandWhateverItsBinding)
{
    using A = StudioShortcutAction;
    // Builds a user override from a key and modifiers, the same shape the preferences store holds.
    const auto bound = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return StudioShortcutOverride{StudioKeyBinding::capture(key, modifiers)};
    };
    const QKeySequence del(Qt::Key_Delete);
    const QKeySequence ctrlBackspace(Qt::CTRL | Qt::Key_Backspace);
    const QKeySequence ctrlD(Qt::CTRL | Qt::Key_D);
    struct Case {
        const char* name;
        StudioShortcutOverrides overrides;
        bool capturing;
        QList<QKeySequence> keys;
    };
    // By default the delete command gets Ctrl+Backspace plus Delete. A rebinding puts the new key
    // first and keeps Delete. Delete is not listed twice when it is the binding. Delete is dropped
    // when undo owns it. Clearing the binding removes every key. Recording any shortcut, save
    // here, empties the list.
    const Case cases[] = {
        {"default binding", {}, false, {ctrlBackspace, del}},
        {"delete rebound", {{A::deleteZoom, bound(Qt::Key_D, Qt::ControlModifier)}}, false, {ctrlD, del}},
        {"undo takes Ctrl+Backspace",
         {{A::undo, bound(Qt::Key_Backspace, Qt::ControlModifier)},
          {A::deleteZoom, bound(Qt::Key_D, Qt::ControlModifier)}},
         false,
         {ctrlD, del}},
        {"delete bound to Delete", {{A::deleteZoom, bound(Qt::Key_Delete, Qt::NoModifier)}}, false, {del}},
        {"Delete given to undo", {{A::undo, bound(Qt::Key_Delete, Qt::NoModifier)}}, false, {ctrlBackspace}},
        {"delete cleared", {{A::deleteZoom, {std::nullopt}}}, false, {}},
        {"a shortcut being recorded", {}, true, {}},
    };
    for (const Case& c : cases) {
        // A fresh in-memory store for each case keeps overrides from one case out of the next.
        MemoryPreferencesStore store;
        AppPreferences preferences(store);
        preferences.setShortcutOverrides(c.overrides);
        if (c.capturing)
            preferences.setShortcutCapture(A::save);
        EXPECT_EQ(deleteCommandKeys(preferences), c.keys) << c.name;
    }
}

TEST(DropRouteTest, FirstFileDecidesAndBusyStatesRefuse)
{
    const auto url = [](const char* path) { return QUrl::fromLocalFile(path); };
    // Rejecting every image keeps these rows about suffixes and busy states rather than image
    // detection.
    const auto notImage = [](const QUrl&) { return false; };
    struct Row { const char* what; QList<QUrl> urls; bool exporting; RecorderState recorder; DropRoute route; };
    for (const Row& row : {
             // An empty drop, an export, or any recorder phase refuses the drop. The
             // ".sableimage.json" suffix routes to image only in lower case; in capitals it falls
             // to project, whose ".json" match ignores case. Only the first URL decides, and
             // unknown types go to movie.
             Row{"empty", {}, false, {}, DropRoute::refused},
             Row{"exporting", {url("/a/Demo.mov")}, true, {}, DropRoute::refused},
             Row{"recording", {url("/a/Demo.mov")}, false, recording(), DropRoute::refused},
             Row{"recording starts", {url("/a/Demo.mov")}, false, starting(), DropRoute::refused},
             Row{"recording finishes", {url("/a/Demo.mov")}, false, finishing(), DropRoute::refused},
             Row{"screenshot project", {url("/a/Shot.sableimage.json")}, false, {}, DropRoute::image},
             Row{"upper-case screenshot project", {url("/a/Shot.SABLEIMAGE.JSON")}, false, {}, DropRoute::project},
             Row{"project", {url("/a/Demo.sablewick.json")}, false, {}, DropRoute::project},
             Row{"project in capitals", {url("/a/Demo.JSON")}, false, {}, DropRoute::project},
             Row{"movie", {url("/a/Demo.mov")}, false, {}, DropRoute::movie},
             Row{"only the first counts", {url("/a/Demo.mov"), url("/a/Shot.sableimage.json")}, false, {},
                 DropRoute::movie},
             Row{"unknown type takes the movie road", {url("/a/notes.txt")}, false, {}, DropRoute::movie},
         })
        EXPECT_EQ(classifyDrop(row.urls, row.exporting, row.recorder, notImage), row.route) << row.what;

    // Image detection ignores case ("JPG"), rejects movie suffixes, and rejects an https URL even
    // though it ends in .png.
    EXPECT_EQ(classifyDrop({url("/a/photo.png")}, false, {}, isImageFile), DropRoute::image);
    EXPECT_EQ(classifyDrop({url("/a/photo.JPG")}, false, {}, isImageFile), DropRoute::image);
    EXPECT_EQ(classifyDrop({url("/a/clip.mp4")}, false, {}, isImageFile), DropRoute::movie);
    EXPECT_FALSE(isImageFile(QUrl("https://example.com/a.png")));
}

TEST(ZoomPlacementTest, ClicksBecomeCanvasPoints)
{
    struct Row { QPointF click; QSizeF view; QPointF canvas; };
    const QSizeF canvas(1920, 1080);
    // x scales by canvas width over view width, while y is flipped: a click at (0,0) in a 960×540
    // view lands at (0,1080). A zero view size behaves like a 1×1 view: click (5,7) gives x =
    // 5·1920 = 9600 and y = 1080 − 7·1080 = −6480.
    for (const Row& row : {Row{{480, 270}, {960, 540}, {960, 540}}, Row{{0, 0}, {960, 540}, {0, 1080}},
                           Row{{960, 540}, {960, 540}, {1920, 0}}, Row{{5, 7}, {0, 0}, {9600, -6480}},
                           Row{{0, 0}, {0, 0}, {0, 1080}}}) {
        const QPointF p = canvasPointForClick(row.click, row.view, canvas);
        EXPECT_DOUBLE_EQ(p.x(), row.canvas.x());
        EXPECT_DOUBLE_EQ(p.y(), row.canvas.y());
    }
}

TEST(ExportProgressTextTest, PhasesPercentAndButton)
{
    struct Row { double progress; bool cancelling; const char* title; const char* phase; const char* percent; const char* button; };
    for (const Row& row : {
             // Exactly 0 is "Preparing", anything above 0 and below 0.95 is "Rendering", and 0.95
             // or more is "Finishing". The percent truncates, so 0.9499 shows 94%. Negative and
             // NaN progress read as 0, and 7 is held at 100%. Cancelling replaces the title, phase
             // and button text.
             Row{0, false, "Exporting video", "Preparing export…", "0%", "Cancel export"},
             Row{0.001, false, "Exporting video", "Rendering frames…", "0%", "Cancel export"},
             Row{0.429, false, "Exporting video", "Rendering frames…", "42%", "Cancel export"},
             Row{0.9499, false, "Exporting video", "Rendering frames…", "94%", "Cancel export"},
             Row{0.95, false, "Exporting video", "Finishing file…", "95%", "Cancel export"},
             Row{1.0, false, "Exporting video", "Finishing file…", "100%", "Cancel export"},
             Row{0.5, true, "Cancelling export…", "Stopping and removing the partial file…", "50%", "Cancelling…"},
             Row{-0.2, false, "Exporting video", "Preparing export…", "0%", "Cancel export"},
             Row{std::nan(""), false, "Exporting video", "Preparing export…", "0%", "Cancel export"},
             Row{7, false, "Exporting video", "Finishing file…", "100%", "Cancel export"},
         }) {
        const ExportProgressText t = ExportProgressText::make(row.progress, row.cancelling);
        EXPECT_EQ(t.title, QString::fromUtf8(row.title)) << row.progress;
        EXPECT_EQ(t.phase, QString::fromUtf8(row.phase)) << row.progress;
        EXPECT_EQ(t.percentText, row.percent) << row.progress;
        EXPECT_EQ(t.buttonTitle, QString::fromUtf8(row.button)) << row.progress;
        // The button is disabled exactly while a cancel is under way.
        EXPECT_EQ(t.buttonEnabled, !row.cancelling);
    }
    // Screen readers get a spoken "percent" instead of the % sign, truncated like the visible
    // text.
    EXPECT_EQ(ExportProgressText::make(0.42, false).accessibleValue, "42 percent");
}

TEST(UpdateDecisionTest, BannerWhileAnythingIsOpenOrRunningElseRelaunch)
{
    // Differing strings with nothing open mean relaunch. Equal strings mean no update even with a
    // movie open, and a missing second value means none. An empty first string against "1" still
    // relaunches.
    UpdateInputs idle{"41", QString("42")};
    EXPECT_EQ(decideUpdate(idle), UpdateDecision::relaunch);
    UpdateInputs same{"42", QString("42")};
    same.movieOpen = true;
    EXPECT_EQ(decideUpdate(same), UpdateDecision::none);
    EXPECT_EQ(decideUpdate({"", std::nullopt}), UpdateDecision::none);
    EXPECT_EQ(decideUpdate({"", QString("1")}), UpdateDecision::relaunch);
    struct Row { const char* what; bool UpdateInputs::*flag; };
    // Each open document or running capture alone turns a relaunch into a banner.
    for (const Row& row : {Row{"movie", &UpdateInputs::movieOpen}, Row{"image", &UpdateInputs::imageOpen},
                           Row{"capture", &UpdateInputs::isCapturing}}) {
        UpdateInputs in = idle;
        in.*row.flag = true;
        EXPECT_EQ(decideUpdate(in), UpdateDecision::showBanner) << row.what;
    }
    // Every recorder phase, not only active recording, also defers the relaunch to a banner.
    for (const RecorderState& r : {starting(), recording(), finishing()}) {
        UpdateInputs in = idle;
        in.recorder = r;
        EXPECT_EQ(decideUpdate(in), UpdateDecision::showBanner);
    }
}

TEST(DocumentTypesTest, DefaultNamesAndPanelTypes)
{
    // Default export names share one base and take the format's extension; each format offers
    // exactly one file type.
    EXPECT_EQ(DocumentFlow::exportFileName(ExportFormat::gif), "Sablewick Video.gif");
    EXPECT_EQ(DocumentFlow::exportFileName(ExportFormat::mov), "Sablewick Video.mov");
    EXPECT_TRUE(nameFilter(DocumentFlow::exportTypes(ExportFormat::gif).at(0)).endsWith("(*.gif)"));
    ASSERT_EQ(DocumentFlow::exportTypes(ExportFormat::mp4).size(), 1u);
    EXPECT_EQ(DocumentFlow::exportTypes(ExportFormat::mp4)[0].patterns, QStringList{"*.mp4"});
    // Opening a project accepts any file, while saving restricts the panel to "*.sablewick.json".
    EXPECT_EQ(DocumentFlow::projectOpenTypes()[0].patterns, QStringList{"*"});
    EXPECT_EQ(DocumentFlow::projectSaveTypes()[0].patterns, QStringList{"*.sablewick.json"});
    const auto movies = DocumentFlow::movieTypes();
    // The movie list holds three entries, and the first combines both the .mov and .mp4 patterns
    // ahead of the per-format entries.
    ASSERT_EQ(movies.size(), 3u);
    EXPECT_EQ(movies[1].name, "MPEG-4 movie");
    EXPECT_EQ(movies[2].name, "QuickTime movie");
    EXPECT_TRUE(movies[0].patterns.contains("*.mov") && movies[0].patterns.contains("*.mp4"));
}

}  // namespace
}  // namespace sablewick
