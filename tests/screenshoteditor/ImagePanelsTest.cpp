/*
 * Tests the screenshot editor's side panels by driving their real widgets with clicks, key presses
 * and menu triggers: the markup panel, the crop panel, the export sheet and progress card, the
 * canvas page, and the save and open panels for export and audio import. Most tests build a
 * Fixture that opens a filled 320 by 200 picture under fake time and holds the colour, weight,
 * tool and selection that the markup panel reads and writes through bindings. The model groups
 * edits into undo steps once a pause has passed, so tests force that pause with pause() and count
 * the steps with undoSteps(). File panels are answered in advance through
 * test::answerNextFilePanel, which also records the folder and name the panel was opened with.
 */
#include "AnnotationFixture.h"
#include "components/FilePanelAnswer.h"
#include "components/KitTestSupport.h"
#include "support/FakeScheduler.h"
#include "support/TemporaryEnvironment.h"

#include "components/StudioButton.h"
#include "components/StudioColorSwatch.h"
#include "components/StudioLabel.h"
#include "components/StudioMenuPicker.h"
#include "components/StudioSegments.h"
#include "components/StudioSlider.h"
#include "components/StudioTextField.h"
#include "screenshoteditor/ColorWell.h"
#include "screenshoteditor/CropPanel.h"
#include "document/CanvasStyle.h"
#include "platform/system/PreferencesStore.h"
#include "screenshoteditor/ImageCanvasGeometry.h"
#include "screenshoteditor/ImageCanvasPanel.h"
#include "screenshoteditor/ImageExportPresenter.h"
#include "screenshoteditor/ImageExportSheet.h"
#include "screenshoteditor/MarkupPanel.h"
#include "screenshoteditor/ScreenshotSetupSheet.h"
#include "screenshots/ScreenshotModel.h"
#include "workspace/AudioTab.h"
#include "workspace/InspectorSection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace sablewick {
namespace {

using CropPresenter::CropEdge;

// Fill colour of every fixture picture; the export test checks that the inside of a drawn
// rectangle still shows it.
constexpr QRgb sourceColour = 0xFF2050C0;

// An open screenshot edit in fake time, with the window's state that the pages share.
struct Fixture {
    // Declared first so it exists before the constructor body derives the state directory from it.
    QTemporaryDir dir;
    test::ScopedEnvironment environment;
    test::FakeScheduler scheduler;
    // Opened in the constructor only after the state directory is set, so the model sees that
    // setting.
    std::unique_ptr<ScreenshotModel> model;

    // The window's shared state that host() binds the markup panel to; tests change these directly
    // and then call refresh() or read them back.
    RgbColor color = 0xF05A67;
    double weight = 4;
    ScreenshotTool tool = ScreenshotTool::select;
    // Empty means no mark is selected; the delete action resets it after removing the mark.
    std::optional<QUuid> selected;
    // Stays empty until the panel asks for a text, which only the text tool does.
    std::optional<QPointF> promptedAt;

    Fixture()
    {
        environment.set("SABLEWICK_STATE_DIRECTORY", dir.filePath(QStringLiteral("state")).toStdString());
        model = test::openFilledPicture(dir, scheduler, {320, 200}, sourceColour, QStringLiteral("Shot 1.png"));
    }

    // Builds the host from the bindings to color, weight and selected, a getter for tool, a
    // callback that records where a text was asked for, and the delete action.
    MarkupPanelHost host()
    {
        return {StudioBinding<RgbColor>::to(color),
                StudioBinding<double>::to(weight),
                [this] { return tool; },
                StudioBinding<std::optional<QUuid>>::to(selected),
                [this](QPointF anchor) { promptedAt = anchor; },
                [this] {
                    // What the window does: the removal is one undo step of its own.
                    model->flushEdits();
                    // The erase compares the optional selection with each id, so with nothing
                    // selected no mark matches and the list is written back unchanged.
                    auto list = model->annotations();
                    std::erase_if(list, [&](const ScreenshotAnnotation& a) { return a.id == selected; });
                    model->setAnnotations(list);
                    selected.reset();
                    // Flushed again so the removal is its own step at once, and one undo brings
                    // the mark back without a pause.
                    model->flushEdits();
                }};
    }

    // Lets the model's pause between edits pass, so pending changes become an undo step.
    void pause() { scheduler.advance(ScreenshotModel::coalesceDelay + 0.01); }

    // Lets the pause pass first so pending edits count, then undoes until nothing is left and
    // returns how many steps that took. The cap of 50 stops the loop if canUndo never turns false.
    // The model is left fully undone, and some tests check its state afterwards.
    int undoSteps()
    {
        pause();
        int steps = 0;
        while (model->canUndo() && steps < 50) {
            model->undo();
            ++steps;
        }
        return steps;
    }
};

// Selecting everything first makes the typed text replace the field's content; Return commits it.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// A home folder of the test's own, where the panels open and remember their folders.
struct OwnHome {
    // HOME points at the temporary folder and XDG_CONFIG_HOME is unset, so paths derived from
    // either resolve inside the test's own home.
    QTemporaryDir home;
    test::ScopedEnvironment env;
    OwnHome()
    {
        env.set("HOME", home.path().toStdString());
        env.unset("XDG_CONFIG_HOME");
    }
};

// A name typed without its extension gets the format's, as a video export's does: the picture
// is written and reported as "shot1.png", never as a bare "shot1".
TEST(FilePanelsTest, TheImageExportsPanelAddsTheFormatsExtension)
{
    // Each format gets a fresh record and a panel answer with no extension, and the returned path
    // must end in that format's extension.
    OwnHome own;
    const QDir folder(own.home.path());
    for (const ScreenshotFormat format : {ScreenshotFormat::png, ScreenshotFormat::jpeg}) {
        test::FilePanelSeen seen;
        test::answerNextFilePanel(seen, folder.filePath(QStringLiteral("shot1")));
        EXPECT_EQ(exportSavePanel(nullptr)(QStringLiteral("Shot-edited.png"), format),
                  folder.filePath(QStringLiteral("shot1.") + ImageExportPresenter::fileExtension(format)));
    }
}

// The image export's save panel and the audio import's open panel go where the user keeps such
// files, not to the home or working folder: Pictures and Music at first.
TEST(FilePanelsTest, ImageExportAndAudioImportStartInTheUsersFolders)
{
    // Both folders are created, and the panels are answered with nothing, so the export returns no
    // path while the record still shows where each panel opened.
    OwnHome own;
    const QTemporaryDir& home = own.home;
    for (const char* folder : {"Pictures", "Music"})
        ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));

    test::FilePanelSeen exportPanel;
    test::answerNextFilePanel(exportPanel, {});
    EXPECT_EQ(exportSavePanel(nullptr)(QStringLiteral("Shot-edited.png"), ScreenshotFormat::png), std::nullopt);
    EXPECT_EQ(exportPanel.folder, home.filePath("Pictures"));
    EXPECT_EQ(exportPanel.proposedName, "Shot-edited.png");

    test::FilePanelSeen audioPanel;
    test::answerNextFilePanel(audioPanel, {});
    EXPECT_EQ(AudioTab::askForAudioFile(nullptr), std::nullopt);
    EXPECT_EQ(audioPanel.folder, home.filePath("Music"));
}

// The add button is hidden for the select and crop tools and shown for a drawing tool. Its mark
// takes the current colour and weight, becomes the selection and is undone in one step. A number
// badge counts on from the last, and the text tool only asks for a text.
TEST(MarkupPanelTest, AddAtCenterFollowsTheToolAndMakesOneSelectedStep)
{
    Fixture f;
    MarkupPanel panel(*f.model, f.host());
    panel.show();
    EXPECT_TRUE(panel.addButton()->isHidden());
    EXPECT_EQ(panel.selectedSection(), nullptr);

    f.tool = ScreenshotTool::crop;
    panel.refresh();
    EXPECT_TRUE(panel.addButton()->isHidden());

    f.tool = ScreenshotTool::rectangle;
    f.weight = 9;
    panel.refresh();
    ASSERT_FALSE(panel.addButton()->isHidden());
    EXPECT_EQ(panel.addButton()->text(), QStringLiteral("Add rectangle at center"));
    test::click(panel.addButton());
    ASSERT_EQ(f.model->annotations().size(), 1u);
    const ScreenshotAnnotation box = f.model->annotations()[0];
    // Corners 0.3 and 0.7 on both axes, so the centre is at 0.5 and the horizontal position field
    // reads 50.0.
    EXPECT_EQ(QRectF(QPointF(box.x, box.y), QPointF(box.endX, box.endY)), QRectF(0.3, 0.3, 0.4, 0.4));
    EXPECT_EQ(box.color, 0xF05A67u);
    EXPECT_EQ(box.weight, 9);
    EXPECT_EQ(f.selected, box.id);
    ASSERT_NE(panel.selectedSection(), nullptr);
    EXPECT_EQ(panel.selectedSection()->accessibleName(), QStringLiteral("Selected rectangle"));
    EXPECT_EQ(panel.textField(), nullptr);
    EXPECT_EQ(panel.positionField(true)->text(), QStringLiteral("50.0"));

    // One undo removes it, at once and without waiting for the pause, and its section goes too.
    ASSERT_TRUE(f.model->canUndo());
    f.model->undo();
    EXPECT_TRUE(f.model->annotations().empty());
    EXPECT_EQ(panel.selectedSection(), nullptr);
    // The add was the only step; opening the picture in the fixture left nothing to undo.
    EXPECT_FALSE(f.model->canUndo());

    f.tool = ScreenshotTool::number;
    panel.refresh();
    // The second badge follows the first, so it reads 2.
    panel.addCentered();
    panel.addCentered();
    ASSERT_EQ(f.model->annotations().size(), 2u);
    EXPECT_EQ(f.model->annotations()[1].text, QStringLiteral("2"));
    EXPECT_EQ(panel.selectedSection()->accessibleName(), QStringLiteral("Selected number"));

    // A text is asked for first: nothing is added by the button itself.
    f.tool = ScreenshotTool::text;
    panel.refresh();
    test::click(panel.addButton());
    // The panel asks the host for a text at this anchor and adds nothing itself, so the count
    // stays at two.
    EXPECT_EQ(f.promptedAt, QPointF(0.3, 0.4));
    EXPECT_EQ(f.model->annotations().size(), 2u);
}

// An arrow with its own colour is selected, yet the swatches, colour well and stroke slider change
// only the fixture's colour and weight, which apply to marks added later. The arrow keeps its
// colour and weight, and no undo step is made beyond the set-up.
TEST(MarkupPanelTest, SwatchesAndStrokeSetOnlyTheMarksToCome)
{
    Fixture f;
    auto first = test::mark(ScreenshotTool::arrow, 0.1, 0.1, 0.5, 0.5);
    first.color = 0x15181C;
    f.model->setAnnotations({first});
    f.model->flushEdits();
    f.selected = first.id;
    MarkupPanel panel(*f.model, f.host());
    panel.show();

    // The first of the six swatches has the fixture's starting colour, so it is the one shown as
    // selected.
    ASSERT_EQ(panel.swatches().size(), 6u);
    EXPECT_EQ(panel.swatches()[0]->accessibleName(), QStringLiteral("Color #F05A67"));
    EXPECT_TRUE(panel.swatches()[0]->isSelected());
    test::click(panel.swatches()[2]);
    EXPECT_EQ(f.color, 0x4A99EAu);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(panel.swatches()[i]->isSelected(), i == 2) << i;
    panel.colorWell()->choose(QColor(10, 20, 30, 40));  // the dialog's choice; opacity is not kept
    // The well's colour is no preset, so no swatch stays selected.
    EXPECT_EQ(f.color, 0x0A141Eu);
    EXPECT_FALSE(panel.swatches()[2]->isSelected());

    // The stroke is held within 2 to 12 and kept whole: 20 is stored as 12, 0 as 2 and 6.4 as 6,
    // and the label shows the stored value.
    for (const auto& [asked, stored, shown] : {std::tuple{20.0, 12.0, "12"}, {0.0, 2.0, "2"}, {6.4, 6.0, "6"}}) {
        panel.strokeSlider()->setValueFromAssistant(asked);
        EXPECT_EQ(f.weight, stored) << asked;
        EXPECT_EQ(panel.strokeValue()->text(), QString::fromLatin1(shown));
    }
    EXPECT_EQ(f.model->annotations()[0].color, 0x15181Cu);
    EXPECT_EQ(f.model->annotations()[0].weight, first.weight);
    EXPECT_EQ(f.undoSteps(), 1);  // only the set-up
}

// With a text mark selected, typing and a colour change edit the mark live and form one step
// together. Selecting a line gives a section without a text field, whose position fields clamp
// entries, ignore text that is no number, follow moves made on the model, and whose delete button
// is undone in one step.
TEST(MarkupPanelTest, TheSelectedMarkIsEditedInPlaceAndEachBurstIsOneStep)
{
    Fixture f;
    const auto label = test::mark(ScreenshotTool::text, 0.2, 0.2, 0.2, 0.2, QStringLiteral("Hi"));
    const auto line = test::mark(ScreenshotTool::line, 0.2, 0.6, 0.4, 0.5);
    f.model->setAnnotations({label, line});
    f.model->flushEdits();
    f.selected = label.id;
    MarkupPanel panel(*f.model, f.host());
    panel.show();
    ASSERT_NE(panel.textField(), nullptr);
    EXPECT_EQ(panel.textField()->text(), QStringLiteral("Hi"));

    panel.textField()->setFocus();
    panel.textField()->end(false);
    QTest::keyClicks(panel.textField(), QStringLiteral(" there"));
    // Each keystroke is written to the mark at once, before any commit.
    EXPECT_EQ(f.model->annotations()[0].text, QStringLiteral("Hi there"));
    panel.selectedColorWell()->choose(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(f.model->annotations()[0].color, 0x123456u);
    // The typing and the colour make one step.
    f.pause();
    f.model->undo();
    EXPECT_EQ(f.model->annotations()[0].text, QStringLiteral("Hi"));
    EXPECT_EQ(f.model->annotations()[0].color, label.color);
    // The field follows the undo and shows the restored text.
    EXPECT_EQ(panel.textField()->text(), QStringLiteral("Hi"));
    f.model->redo();
    EXPECT_EQ(f.model->annotations()[0].text, QStringLiteral("Hi there"));

    // Another selection makes a section for that mark; a line has no text field.
    f.selected = line.id;
    panel.refresh();
    EXPECT_EQ(panel.textField(), nullptr);
    EXPECT_EQ(panel.selectedSection()->accessibleName(), QStringLiteral("Selected line"));
    // The line's bounds run from 0.2 to 0.4 horizontally, so its centre reads 30.0.
    EXPECT_EQ(panel.positionField(true)->text(), QStringLiteral("30.0"));

    typeInto(panel.positionField(true), QStringLiteral("95"));
    EXPECT_NEAR(f.model->annotations()[1].endX, 1.0, 1e-9);
    EXPECT_EQ(panel.positionField(true)->text(), QStringLiteral("90.0"));
    // A centre of 0 is held at 10 in the same way, which puts the left end at 0.
    typeInto(panel.positionField(true), QStringLiteral("0"));
    EXPECT_NEAR(f.model->annotations()[1].x, 0.0, 1e-9);
    EXPECT_EQ(panel.positionField(true)->text(), QStringLiteral("10.0"));
    const auto before = f.model->annotations();
    // The vertical field gets text that is no number: nothing moves and the field shows the centre
    // again, (0.5 + 0.6) / 2 = 55.0.
    typeInto(panel.positionField(false), QStringLiteral("lots"));
    EXPECT_EQ(f.model->annotations(), before);
    EXPECT_EQ(panel.positionField(false)->text(), QStringLiteral("55.0"));

    // A move on the canvas shows in the fields at once.
    f.pause();
    auto moved = f.model->annotations();
    // Both ends move down by 0.1, so the vertical centre goes from 55 to 65.
    moved[1].y += 0.1;
    moved[1].endY += 0.1;
    panel.positionField(false)->clearFocus();
    f.model->setAnnotations(moved);
    EXPECT_EQ(panel.positionField(false)->text(), QStringLiteral("65.0"));

    // The button runs the host's delete action, which also clears the selection, so the section
    // goes away.
    test::click(panel.deleteButton());
    EXPECT_EQ(f.model->annotations().size(), 1u);
    EXPECT_EQ(panel.selectedSection(), nullptr);
    f.model->undo();
    EXPECT_EQ(f.model->annotations().size(), 2u);
}

// A badge whose square reaches past the right and bottom edges is selected, and Return is pressed
// in each position field without typing. The mark must stay exactly as it was, with no undo step
// beyond the set-up, although the fields show its centres rounded.
TEST(MarkupPanelTest, CommittingTheFieldsOfAMarkPastTheEdgeUnchangedMovesNothing)
{
    Fixture f;
    // Past the right and the bottom edge, with centres that the fields show rounded.
    const auto badge = test::mark(ScreenshotTool::number, 0.98123, 0.98456, 0.98123, 0.98456, QStringLiteral("1"));
    f.model->setAnnotations({badge});
    f.model->flushEdits();
    ASSERT_GT(f.model->annotations()[0].bounds().right(), 1.0);
    ASSERT_GT(f.model->annotations()[0].bounds().bottom(), 1.0);
    f.pause();
    f.selected = badge.id;
    MarkupPanel panel(*f.model, f.host());
    panel.show();
    for (const bool horizontal : {true, false}) {
        QLineEdit* field = panel.positionField(horizontal);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        field->clearFocus();
    }
    EXPECT_EQ(f.model->annotations(), std::vector<ScreenshotAnnotation>{badge});
    EXPECT_EQ(f.undoSteps(), 1) << "only the set-up";
}

// Each crop row starts at 0.0% with an upper bound of 0.999. A burst of writes to one slider keeps
// the same slider object and is one undo step, and it narrows the opposite slider's bound at once.
// A crop drawn on the model shows in the rows, and the reset button calls the callback given to
// the panel.
TEST(CropPanelTest, SlidersFollowTheModelAndADragIsOneStep)
{
    Fixture f;
    int resets = 0;
    CropPanel panel(*f.model, [&] { ++resets; });
    panel.show();
    for (const CropEdge edge : CropPresenter::allCropEdges) {
        EXPECT_EQ(panel.slider(edge)->formattedValue(), QStringLiteral("0.0%"));
        EXPECT_NEAR(panel.sliderUpperBound(edge), 0.999, 1e-12);
        EXPECT_EQ(panel.slider(edge)->field()->slider()->accessibleName(), CropPresenter::accessibleName(edge));
    }

    // A drag: many writes, one step; the opposite slider narrows at once.
    StudioSlider* right = panel.slider(CropEdge::right)->field()->slider();
    for (const double v : {0.1, 0.2, 0.35, 0.5})
        right->setValueFromAssistant(v);
    EXPECT_NEAR(f.model->settings().cropRight, 0.5, 1e-3);
    EXPECT_EQ(panel.slider(CropEdge::right)->field()->slider(), right);  // never replaced under the pointer
    EXPECT_NEAR(panel.sliderUpperBound(CropEdge::left), 0.999 - f.model->settings().cropRight, 1e-12);
    EXPECT_EQ(panel.slider(CropEdge::right)->formattedValue(), CropPresenter::valueText(f.model->settings().cropRight));
    panel.slider(CropEdge::left)->field()->slider()->setValueFromAssistant(0.9);
    // Asking for 0.9 on the left while the right crop is 0.5 stores the bound, 0.999 - 0.5 =
    // 0.499.
    EXPECT_NEAR(f.model->settings().cropLeft, 0.999 - f.model->settings().cropRight, 1e-9);
    // Both sliders were written within one pause, so the writes are a single step, and undoing it
    // brings both crops back to 0.
    EXPECT_EQ(f.undoSteps(), 1);
    EXPECT_EQ(f.model->settings().cropLeft, 0);
    EXPECT_EQ(f.model->settings().cropRight, 0);
    EXPECT_NEAR(panel.sliderUpperBound(CropEdge::left), 0.999, 1e-12);

    // A crop drawn on the canvas shows in the rows.
    f.model->crop({0.25, 0.1}, {0.5, 0.9});
    EXPECT_EQ(panel.slider(CropEdge::left)->formattedValue(), QStringLiteral("25.0%"));
    EXPECT_EQ(panel.slider(CropEdge::bottom)->formattedValue(), QStringLiteral("10.0%"));

    test::click(panel.resetButton());
    EXPECT_EQ(resets, 1);
}

// The sheet is bound to its own format, scale and quality values, and its close callback records
// whether each close confirmed. The size line follows the scale menu, the quality slider shows
// only for JPEG and keeps its value while hidden, and only the export button closes with true.
TEST(ImageExportSheetTest, TheSheetFollowsItsChoicesAndOnlyItsExportButtonConfirms)
{
    Fixture f;
    ScreenshotFormat format = ScreenshotFormat::png;
    double scale = 1.0;
    double quality = 0.92;
    std::vector<bool> closes;
    ImageExportSheet sheet(*f.model,
                           {StudioBinding<ScreenshotFormat>::to(format), StudioBinding<double>::to(scale),
                            StudioBinding<double>::to(quality)},
                           [&](bool confirmed) { closes.push_back(confirmed); });
    sheet.show();

    // The expected text is computed from the renderer's output size for the model's picture, so it
    // does not depend on what the sheet shows.
    const auto sizeText = [&](double s) {
        const QSize size = ScreenshotRenderer::outputSize(f.model->sourceSize(), f.model->settings(), s);
        return QStringLiteral("%1 \u00D7 %2 pixels").arg(size.width()).arg(size.height());
    };
    EXPECT_EQ(sheet.sizeText()->text(), sizeText(1.0));
    EXPECT_TRUE(sheet.quality()->isHidden());
    EXPECT_EQ(sheet.exportButton()->text(), QStringLiteral("Export PNG"));
    EXPECT_EQ(sheet.sizeControl()->labels(), (QStringList{"50%", "100%", "200%"}));

    // The scale menu's first and third actions set 0.5 and 2.0, and the size line follows each
    // choice.
    for (const auto& [index, expected] : {std::pair{0, 0.5}, {2, 2.0}}) {
        sheet.sizeControl()->showMenu();
        ASSERT_NE(sheet.sizeControl()->openMenu(), nullptr);
        sheet.sizeControl()->openMenu()->actions().at(index)->trigger();
        EXPECT_EQ(scale, expected);
        EXPECT_EQ(sheet.sizeText()->text(), sizeText(expected));
    }

    // A click at the centre of the second segment picks JPEG.
    test::click(sheet.formatControl(), sheet.formatControl()->segmentRect(1).center());
    EXPECT_EQ(format, ScreenshotFormat::jpeg);
    EXPECT_FALSE(sheet.quality()->isHidden());
    EXPECT_EQ(sheet.quality()->formattedValue(), QStringLiteral("92%"));
    EXPECT_EQ(sheet.note()->text(), QStringLiteral("JPEG flattens transparency onto white."));
    EXPECT_EQ(sheet.exportButton()->text(), QStringLiteral("Export JPEG"));
    sheet.quality()->slider()->setValueFromAssistant(0.5);
    EXPECT_NEAR(quality, 0.5, 0.01);
    EXPECT_EQ(sheet.quality()->formattedValue(), ImageExportPresenter::qualityText(quality));
    test::click(sheet.formatControl(), sheet.formatControl()->segmentRect(0).center());
    EXPECT_TRUE(sheet.quality()->isHidden());
    EXPECT_NEAR(quality, 0.5, 0.01);  // kept for the next JPEG

    test::click(sheet.cancelButton());
    test::click(sheet.exportButton());
    test::click(sheet.closeButton());
    // Cancel, export and close, in that order, give false, true and false.
    EXPECT_EQ(closes, (std::vector<bool>{false, true, false}));
}

// The sheet's heading is the size of the window's other sheet's, not larger.
TEST(ImageExportSheetTest, TheHeadingMatchesTheOtherSheetsAndHasACloseButton)
{
    // Compares the export sheet's heading with the setup sheet's by the pixel size of the resolved
    // font and by weight, and checks the sheet's close button and its accessible name.
    Fixture f;
    ScreenshotFormat format = ScreenshotFormat::png;
    double scale = 1.0;
    double quality = 0.92;
    ImageExportSheet sheet(*f.model,
                           {StudioBinding<ScreenshotFormat>::to(format), StudioBinding<double>::to(scale),
                            StudioBinding<double>::to(quality)},
                           [](bool) {});
    ScreenshotSetupSheet setup([] { return DisplayLayout{}; });
    // Returns the first label under the sheet whose text matches, or null when none does.
    const auto heading = [](const QWidget& sheet, const QString& text) -> StudioLabel* {
        for (auto* label : sheet.findChildren<StudioLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    };
    StudioLabel* exportHeading = heading(sheet, QStringLiteral("Export image"));
    StudioLabel* setupHeading = heading(setup, QStringLiteral("Take a screenshot"));
    ASSERT_TRUE(exportHeading && setupHeading);
    EXPECT_EQ(QFontInfo(exportHeading->font()).pixelSize(), QFontInfo(setupHeading->font()).pixelSize());
    EXPECT_EQ(exportHeading->font().weight(), setupHeading->font().weight());
    ASSERT_NE(sheet.closeButton(), nullptr);
    EXPECT_EQ(sheet.closeButton()->accessibleName(), QStringLiteral("Close export options"));
}

// The written file decoded: its size is the export's, and the mark lies where the canvas shows it.
TEST(ImageExportTest, TheChosenFileHoldsTheMarkedPicture)
{
    // Each format gets a fresh fixture with a green rectangle from 0.25 to 0.75 and a stroke of
    // 12, exported at twice the size. The answered file is decoded to check its real format and
    // size, that the rectangle's left edge has the stroke colour, and that its middle keeps the
    // picture's fill. The tolerance of 40 allows for JPEG's loss.
    for (const ScreenshotFormat format : {ScreenshotFormat::png, ScreenshotFormat::jpeg}) {
        Fixture f;
        auto box = test::mark(ScreenshotTool::rectangle, 0.25, 0.25, 0.75, 0.75);
        box.color = 0x20E040;
        box.weight = 12;
        f.model->setAnnotations({box});
        f.model->flushEdits();

        QString proposed;
        const QString target = f.dir.filePath(QStringLiteral("out.") + ImageExportPresenter::fileExtension(format));
        QSignalSpy finished(f.model.get(), &ScreenshotModel::exportFinished);
        // The panel callback records the proposed name and answers with the target path, as a user
        // choosing it would.
        exportImage(*f.model, format, 0.95, 2.0, [&](const QString& name, ScreenshotFormat) {
            proposed = name;
            return std::optional<QString>(target);
        });
        EXPECT_EQ(proposed, QStringLiteral("Shot 1-edited.") + ImageExportPresenter::fileExtension(format));
        // The export ends later, so the test waits up to 20 seconds for the finished signal.
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(f.model->notice(), QStringLiteral("Saved ") + QFileInfo(target).fileName());

        QImageReader reader(target);
        // QImageReader finds the format from the file's content, so this checks what was really
        // written.
        EXPECT_EQ(reader.format(), format == ScreenshotFormat::png ? QByteArray("png") : QByteArray("jpeg"));
        const QImage written = reader.read();
        ASSERT_FALSE(written.isNull());
        const QSize expected = ScreenshotRenderer::outputSize(f.model->sourceSize(), f.model->settings(), 2.0);
        ASSERT_EQ(written.size(), expected);
        // Maps a point in picture coordinates to its output pixel by taking the top-left corner of
        // a zero-sized rect mapped onto a preview of the output's size.
        const auto at = [&](double x, double y) {
            return ImageCanvasGeometry::previewRect({x, y, 0, 0}, f.model->sourceSize(), QSizeF(expected),
                                                    f.model->settings())
                .topLeft()
                .toPoint();
        };
        const QColor edge = written.pixelColor(at(0.25, 0.5));
        const QColor inside = written.pixelColor(at(0.5, 0.5));
        EXPECT_LT(test::colourDistance(edge, QColor(0x20, 0xE0, 0x40)), 40) << edge.name().toStdString();
        EXPECT_LT(test::colourDistance(inside, QColor(sourceColour)), 40) << inside.name().toStdString();
    }
}

// A panel that answers with nothing starts no export and sets no notice. The progress card's
// cancel does nothing while no export runs. During a running export it stops the export, which
// still signals that it finished, sets the cancelled notice and leaves no file at the chosen path.
TEST(ImageExportTest, NoFileIsWrittenWhenThePanelOrTheCardCancels)
{
    Fixture f;
    const QString target = f.dir.filePath(QStringLiteral("never.png"));
    exportImage(*f.model, ScreenshotFormat::png, 0.92, 1.0, [](const QString&, ScreenshotFormat) {
        return std::optional<QString>();
    });
    EXPECT_FALSE(f.model->isExporting());
    EXPECT_EQ(f.model->notice(), std::nullopt);

    ImageExportProgress card(*f.model);
    card.show();
    test::click(card.cancelButton());  // no export running: harmless
    QSignalSpy finished(f.model.get(), &ScreenshotModel::exportFinished);
    exportImage(*f.model, ScreenshotFormat::png, 0.92, 2.0,
                [&](const QString&, ScreenshotFormat) { return std::optional<QString>(target); });
    ASSERT_TRUE(f.model->isExporting());
    test::click(card.cancelButton());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(f.model->isExporting());
    EXPECT_EQ(f.model->notice(), QStringLiteral("Image export cancelled"));
    EXPECT_FALSE(QFile::exists(target));
}

// The canvas page is built on presets kept in an in-memory preferences store. The aspect ratio
// picker is found by its accessible name, and the last match wins if several share it. Picking the
// square ratio writes the model's settings as one undo step, and after that step is undone the
// picker no longer shows square.
TEST(ImageCanvasPanelTest, TheCanvasPageWritesTheScreenshotsSettingsAndFollowsUndo)
{
    Fixture f;
    MemoryPreferencesStore store;
    CanvasPresets presets(store);
    std::unique_ptr<QWidget> page(makeImageCanvasPanel(*f.model, presets));
    page->show();
    StudioMenuPicker* aspect = nullptr;
    for (StudioMenuPicker* picker : page->findChildren<StudioMenuPicker*>())
        if (picker->accessibleName() == QStringLiteral("Aspect ratio"))
            aspect = picker;
    ASSERT_NE(aspect, nullptr);
    const AspectRatio before = f.model->settings().aspect;
    const int square = static_cast<int>(AspectRatio::square);  // the picker lists every ratio in order
    ASSERT_GE(square, 0);
    aspect->showMenu();
    ASSERT_NE(aspect->openMenu(), nullptr);
    aspect->openMenu()->actions().at(square)->trigger();
    EXPECT_EQ(f.model->settings().aspect, AspectRatio::square);
    EXPECT_EQ(f.undoSteps(), 1);
    EXPECT_EQ(f.model->settings().aspect, before);
    EXPECT_NE(aspect->selectedIndex(), square);
}

// The pages drawn in both schemes: labels readable on their own background, swatch ring visible.
TEST(ImagePanelsTest, PagesAreDrawnReadablyInLightAndDark)
{
    // For each scheme a host of 318 by 900 pixels holds both panels with a selected arrow and is
    // grabbed to an image. The pixel at 2, 2 must be dark exactly in the dark scheme. Each visible
    // label at least 4 pixels wide must reach a contrast above 2.0 against the pixel just left of
    // it. The first swatch's centre must show its colour within a distance of 30.
    for (const StudioColorScheme scheme : {StudioColorScheme::light, StudioColorScheme::dark}) {
        Fixture f;
        f.model->setAnnotations({test::mark(ScreenshotTool::arrow, 0.1, 0.1, 0.5, 0.5)});
        f.selected = f.model->annotations()[0].id;
        test::Host host(test::environment(scheme, QColor(0x00, 0x7A, 0xFF)), {318, 900});
        auto* markup = host.add(new MarkupPanel(*f.model, f.host()));
        auto* crop = host.add(new CropPanel(*f.model, [] {}));
        host.show();
        const QImage image = test::grabImage(host.window.get());
        const QColor background = test::pixel(image, 2, 2);
        EXPECT_EQ(background.lightness() < 128, scheme == StudioColorScheme::dark) << background.name().toStdString();
        // The labels are held as QWidget and cast back only to name the failing text.
        for (QWidget* label : markup->findChildren<StudioLabel*>()) {
            if (!label->isVisible() || label->width() < 4)
                continue;
            const QRect area(label->mapTo(host.window.get(), QPoint()), label->size());
            EXPECT_GT(test::strongestContrast(image, area, test::pixel(image, area.left() - 1, area.center().y())),
                      2.0)
                << qPrintable(static_cast<StudioLabel*>(label)->text());
        }
        const auto* ring = markup->swatches()[0];
        const QRect swatch(ring->mapTo(host.window.get(), QPoint()), ring->size());
        EXPECT_LT(test::colourDistance(image.pixelColor(swatch.center()), QColor(0xF0, 0x5A, 0x67)), 30);
        EXPECT_TRUE(crop->isVisible());
    }
}

}  // namespace
}  // namespace sablewick
