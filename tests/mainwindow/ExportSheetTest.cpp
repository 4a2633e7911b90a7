/*
 * Tests the export sheet's text helpers and the sheet widget built on them: the quality,
 * frame-rate, button and size labels, and how the sheet's figures, format segments, quality
 * slider, buttons and keys follow the bound options. The fixture binds each sheet to its own
 * ExportOptions member, so a click or slider move on the sheet writes into options, and the tests
 * read the result there. Figures are found by their accessible name, which is their caption, and
 * their value is read from the accessible description.
 */
#include "mainwindow/ExportSheet.h"
#include "mainwindow/ExportSheetText.h"
#include "workspace/TimelineText.h"

#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioPaint.h"
#include "components/StudioSegments.h"
#include "components/StudioSlider.h"
#include "components/KeyboardWalk.h"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace sablewick {
namespace {

TEST(ExportSheetTextTest, LabelsFollowTheExportRules)
{
    // Level 5 reads as level 2's name and -1 as level 0's (see the slider test below), so levels
    // past either end take the name of the nearest end.
    EXPECT_EQ(ExportSheetText::qualityName(5), "Higher quality");
    EXPECT_EQ(ExportSheetText::qualityName(1), "Balanced");
    EXPECT_EQ(ExportSheetText::qualityName(-1), "Smaller file");

    // For GIF the rate follows the options' third member (0 gives 8 fps, 1 gives 12 fps), while
    // MOV gives 60 fps even with 0 there.
    EXPECT_EQ(ExportSheetText::frameRate({ExportFormat::gif, ExportResolution::p1080, 0}), "8 fps");
    EXPECT_EQ(ExportSheetText::frameRate({ExportFormat::gif, ExportResolution::p1080, 1}), "12 fps");
    EXPECT_EQ(ExportSheetText::frameRate({ExportFormat::mov, ExportResolution::p1080, 0}), "60 fps");

    EXPECT_EQ(ExportSheetText::exportButtonTitle(ExportFormat::mov), QString::fromUtf8("Export MOV…"));
    EXPECT_EQ(ExportSheetText::sizeLine({1920, 1080}, "16:9"), QString::fromUtf8("1920 × 1080 pixels · 16:9"));

    // 10 s of 1080p MP4 at quality 1: 240 000 bytes plus 12 441 600 bits a second.
    const ExportOptions mp4;
    // 12 441 600 bits × 10 s = 124 416 000 bits = 15 552 000 bytes; adding the fixed 240 000 bytes
    // gives 15 792 000.
    EXPECT_EQ(ExportSheetText::estimatedBytes(mp4, {1920, 1080}, 10), 15792000);
    // 15 792 000 bytes is 15.792 decimal megabytes, shown to one place as 15.8.
    EXPECT_EQ(ExportSheetText::estimatedSize(mp4, {1920, 1080}, 10), QString::fromUtf8("≈ 15.8 MB"));
}

class ExportSheetTest : public ::testing::Test {
protected:
    // Assigning a new sheet destroys the one an earlier call made, so a loop can build one sheet
    // per case with the same fixture.
    ExportSheet* makeSheet(double duration)
    {
        sheet = std::make_unique<ExportSheet>(StudioBinding<ExportOptions>::to(options), EditSettings{}, duration);
        // Shown so that isVisible() reflects only the sheet's own hiding of figures; on a hidden
        // top-level every child reads as not visible.
        sheet->show();
        return sheet.get();
    }

    // Returns the first descendant whose accessible name equals the caption, or nullptr, so it
    // relies on each caption being used once in the sheet.
    QWidget* metric(const QString& caption) const
    {
        for (QWidget* w : sheet->findChildren<QWidget*>())
            if (w->accessibleName() == caption)
                return w;
        return nullptr;
    }

    ExportOptions options;
    std::unique_ptr<ExportSheet> sheet;
};

TEST_F(ExportSheetTest, ShowsTheMovieSummaryAndFollowsAFormatChange)
{
    makeSheet(10);
    EXPECT_EQ(sheet->width(), ExportSheet::sheetWidth);
    ASSERT_NE(metric("Duration"), nullptr);
    EXPECT_TRUE(metric("Duration")->isVisible());
    EXPECT_TRUE(metric("Estimated size")->isVisible());
    EXPECT_TRUE(metric("Frame rate")->isVisible());
    // Each figure is one element for assistive tools: its caption as the name, its value with it.
    EXPECT_EQ(metric("Duration")->accessibleDescription(), "00:10");
    EXPECT_EQ(metric("Frame rate")->accessibleDescription(), "60 fps");
    EXPECT_EQ(metric("Estimated size")->accessibleDescription(), QString::fromUtf8("≈ 15.8 MB"));
    QAccessibleInterface* duration = QAccessible::queryAccessibleInterface(metric("Duration"));
    ASSERT_NE(duration, nullptr);
    // No children: the caption and value inside the figure are not reached as separate elements,
    // only through the figure's name and description.
    EXPECT_EQ(duration->childCount(), 0);

    // Takes the last StudioButton findChildren returns as the export button, so this depends on
    // the order in which the sheet creates its buttons.
    auto* export_ = sheet->findChildren<StudioButton*>().last();
    EXPECT_EQ(export_->text(), QString::fromUtf8("Export MP4…"));

    // Developers can look at the sheet: SABLEWICK_GRAB_DIR=/tmp/grabs ctest -R ExportSheet
    if (const QString folder = qEnvironmentVariable("SABLEWICK_GRAB_DIR"); !folder.isEmpty())
        sheet->grab().save(folder + "/export-sheet.png");

    auto* format = sheet->findChild<StudioSegments*>();
    ASSERT_NE(format, nullptr);
    // Segment 2 is the one that selects GIF, as the next check shows.
    QTest::mouseClick(format, Qt::LeftButton, {}, format->segmentRect(2).center());
    EXPECT_EQ(options.format, ExportFormat::gif);
    EXPECT_EQ(export_->text(), QString::fromUtf8("Export GIF…"));
    EXPECT_EQ(metric("Frame rate")->accessibleDescription(), "12 fps");
    // GIF hides the size estimate but keeps the duration, and shows a note instead.
    EXPECT_FALSE(metric("Estimated size")->isVisible());
    EXPECT_TRUE(metric("Duration")->isVisible());
    bool noteShown = false;
    // Any label with the note's exact text counts, as long as it is visible.
    for (QLabel* l : sheet->findChildren<QLabel*>())
        noteShown |= l->text() == "GIF is an animated image and has no audio." && l->isVisible();
    EXPECT_TRUE(noteShown);
    if (const QString folder = qEnvironmentVariable("SABLEWICK_GRAB_DIR"); !folder.isEmpty())
        sheet->grab().save(folder + "/export-sheet-gif.png");
}

// The sheet reads a trim's length as the timeline does under the trim: whole seconds, cut.
TEST_F(ExportSheetTest, ItsDurationReadsAsTheTimelineReadsTheTrim)
{
    struct Duration {
        double seconds;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Seconds are cut, not rounded: 59.99 gives 00:59 and 61.2 gives 01:01. Negative values and
    // NaN read as 00:00, and 3600 s stays in minutes as 60:00.
    for (const Duration d : {Duration{6.5, "00:06"}, Duration{61.2, "01:01"}, Duration{59.99, "00:59"},
                             Duration{0.2, "00:00"}, Duration{0, "00:00"}, Duration{-4, "00:00"},
                             Duration{3600, "60:00"}, Duration{nan, "00:00"}}) {
        makeSheet(d.seconds);
        ASSERT_NE(metric("Duration"), nullptr);
        EXPECT_EQ(metric("Duration")->accessibleDescription(), d.text) << d.seconds;
        // The same table is checked against TimelineText::time, so the sheet and the timeline
        // cannot drift apart.
        EXPECT_EQ(TimelineText::time(d.seconds), d.text) << d.seconds;
    }
}

TEST_F(ExportSheetTest, TheNoAudioSymbolFollowsTheTheme)
{
    // Set before the sheet is made, so the no-audio note is there from the start.
    options.format = ExportFormat::gif;
    makeSheet(3);
    StudioSymbolView* symbol = nullptr;
    for (StudioSymbolView* s : sheet->findChildren<StudioSymbolView*>())
        if (s->symbol() == "speaker.slash")
            symbol = s;
    ASSERT_NE(symbol, nullptr);
    ASSERT_TRUE(symbol->isVisible());

    // Sum of the absolute red, green and blue differences, from 0 to 765.
    const auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // The symbol's ink is the pixel that stands out most from the background around it.
    const auto ink = [&] {
        const QImage image = symbol->grab().toImage();
        // The top-left pixel is taken as the background, which holds only while the symbol's
        // drawing does not reach that corner.
        const QColor background = image.pixelColor(0, 0);
        QColor strongest = background;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (distance(image.pixelColor(x, y), background) > distance(strongest, background))
                    strongest = image.pixelColor(x, y);
        return strongest;
    };
    for (const StudioColorScheme scheme : {StudioColorScheme::light, StudioColorScheme::dark}) {
        StudioEnvironment environment;
        environment.scheme = scheme;
        // After each scheme change the ink may differ from the scheme's secondary label colour by
        // at most 30 over the three channels.
        StudioTheme::setEnvironment(sheet.get(), environment);
        EXPECT_LE(distance(ink(), StudioColors::from(environment).secondaryLabel), 30)
            << (scheme == StudioColorScheme::dark ? "dark" : "light");
    }
}

TEST_F(ExportSheetTest, TheQualitySliderReadsItsLevelNameToAssistiveTools)
{
    makeSheet(3);
    auto* slider = sheet->findChild<StudioSlider*>();
    ASSERT_NE(slider, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Export quality");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Balanced");
    // One single step from the default level 1 moves the option to 2.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(options.quality, 2);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Higher quality");
    // A fractional value of 0.2 lands on level 0, so the slider settles on a whole level below it.
    accessible->valueInterface()->setCurrentValue(0.2);
    EXPECT_EQ(options.quality, 0);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Smaller file");
}

TEST_F(ExportSheetTest, NoDurationHidesDurationAndEstimate)
{
    // Zero seconds: with no length there is nothing to time or size, but the frame rate still
    // shows.
    makeSheet(0);
    EXPECT_FALSE(metric("Duration")->isVisible());
    EXPECT_FALSE(metric("Estimated size")->isVisible());
    EXPECT_TRUE(metric("Frame rate")->isVisible());
}

TEST_F(ExportSheetTest, ButtonsAndKeysActUnlessExporting)
{
    makeSheet(5);
    QSignalSpy exportSpy(sheet.get(), &ExportSheet::exportRequested);
    QSignalSpy dismissSpy(sheet.get(), &ExportSheet::dismissRequested);
    sheet->activateWindow();
    // Key clicks go to the active window, so the test waits for activation before sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    // Return asks for the export and Escape for dismissal, each exactly once.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(exportSpy.count(), 1);
    EXPECT_EQ(dismissSpy.count(), 1);

    // While exporting, both keys are ignored and every StudioButton on the sheet is disabled.
    sheet->setExporting(true);
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(exportSpy.count(), 1);
    EXPECT_EQ(dismissSpy.count(), 1);
    for (StudioButton* b : sheet->findChildren<StudioButton*>())
        EXPECT_FALSE(b->isEnabled());
}

// Presented over a window as the main window presents it, the keyboard starts on the first
// choice, the format, and Return there exports; the close button is the last stop of Tab.
TEST(ExportSheetKeyboard, StartsOnTheFormatWithReturnOnExport)
{
    ExportOptions options;
    // Built outside the fixture so that test::SheetOverWindow can present it the way the main
    // window presents its sheets.
    auto* content = new ExportSheet(StudioBinding<ExportOptions>::to(options), EditSettings{}, 5);
    QSignalSpy exportSpy(content, &ExportSheet::exportRequested);
    QSignalSpy dismissSpy(content, &ExportSheet::dismissRequested);
    test::SheetOverWindow shown;
    ASSERT_TRUE(shown.present(content));
    auto* format = content->findChild<StudioSegments*>();
    ASSERT_TRUE(test::focusComesTo(format));

    const std::vector<QWidget*> stops = test::tabWalk();
    // At least the format, the export button and the close button must be stops.
    ASSERT_GE(stops.size(), 3u);
    EXPECT_EQ(stops.back()->accessibleName(), "Close export options");
    // The stop before the close button must be the export button.
    const auto* last = qobject_cast<QAbstractButton*>(stops[stops.size() - 2]);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text(), QString::fromUtf8("Export MP4…"));
    // The walk ends back where it began, on the format control.
    EXPECT_EQ(QApplication::focusWidget(), format) << "Tab comes round to the format";

    // Return on the focused format control exports rather than dismissing the sheet.
    QTest::keyClick(format, Qt::Key_Return);
    EXPECT_EQ(exportSpy.count(), 1);
    EXPECT_EQ(dismissSpy.count(), 0);
}

}  // namespace
}  // namespace sablewick
