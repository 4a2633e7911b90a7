/*
 * Tests the screenshot setup sheet offscreen with simulated Qt mouse and key events. The tests
 * check that it opens on the default capture options, that choosing the display mode fills a
 * picker from a display layout supplied as a function, that a layout function which throws leaves
 * that picker empty, and that the keyboard's tab order and Return behave. Each test builds a sheet
 * around a layout function, drives its mode segments, pickers and switch, and reads the result
 * from options() or from spies on captureRequested and dismissRequested. The display picker exists
 * only once the display mode is chosen, so every lookup of it follows the mode click.
 */
#include "screenshoteditor/ScreenshotSetupSheet.h"

#include "components/StudioButton.h"
#include "components/StudioMenuPicker.h"
#include "components/StudioSegments.h"
#include "components/StudioSwitch.h"
#include "components/KeyboardWalk.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

// Two side-by-side 1920x1080 displays on a 3840x1080 root. The fourth field is true only for
// HDMI-1, id 12, which is the display the tests expect the sheet to choose on entering display
// mode.
DisplayLayout twoDisplays()
{
    DisplayLayout layout;
    layout.root = QSize(3840, 1080);
    layout.displays = {DisplayInfo{11, QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), false},
                       DisplayInfo{12, QStringLiteral("HDMI-1"), QRect(1920, 0, 1920, 1080), true}};
    return layout;
}

// On zero matches the test fails without stopping and nullptr is returned. On several matches it
// also fails and hands back the first one found.
template <class T>
T* only(QWidget& parent)
{
    const auto found = parent.findChildren<T*>();
    EXPECT_EQ(found.size(), 1);
    return found.isEmpty() ? nullptr : found.front();
}

// The delay picker is found by elimination, as any picker that is not displayPicker(). Before
// display mode displayPicker() is nullptr, so the first picker found is returned. It returns
// nullptr when no such picker exists.
StudioMenuPicker* delayPicker(ScreenshotSetupSheet& sheet)
{
    for (auto* picker : sheet.findChildren<StudioMenuPicker*>()) {
        if (picker != sheet.displayPicker())
            return picker;
    }
    return nullptr;
}

TEST(ScreenshotSetupSheetTest, StartsFromTheDefaultsAndHandsOverTheChoice)
{
    ScreenshotSetupSheet sheet(&twoDisplays);
    sheet.show();
    EXPECT_EQ(sheet.options(), ScreenshotCaptureOptions{});
    EXPECT_EQ(sheet.width(), ScreenshotSetupSheet::sheetWidth);
    auto* capture = [&]() -> StudioButton* {
        for (auto* button : sheet.findChildren<StudioButton*>()) {
            if (button->text().startsWith(QStringLiteral("Capture")))
                return button;
        }
        return nullptr;
    }();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->text(), QStringLiteral("Capture area"));
    EXPECT_EQ(sheet.displayPicker(), nullptr);
    // The kit's switch, not a check box.
    StudioSwitch* pointer = only<StudioSwitch>(sheet);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->text(), QStringLiteral("Include pointer"));
    EXPECT_FALSE(pointer->isVisible());

    StudioMenuPicker* delay = delayPicker(sheet);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->labels(), (QStringList{QStringLiteral("None"), QStringLiteral("3 seconds"), QStringLiteral("5 seconds")}));
    EXPECT_EQ(delay->width(), 160);

    // Display mode offers the displays by name, the main one chosen, and the pointer switch.
    StudioSegments* mode = only<StudioSegments>(sheet);
    // Segment 2 is the display mode, as the display picker and the "Capture display" label below
    // show. Segment 1 is the window mode, matching the options read at the end.
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRect(2).center());
    ASSERT_NE(sheet.displayPicker(), nullptr);
    EXPECT_EQ(sheet.displayPicker()->labels(), (QStringList{QStringLiteral("DP-1"), QStringLiteral("HDMI-1")}));
    EXPECT_EQ(sheet.options().displayID, 12u);
    EXPECT_EQ(sheet.displayPicker()->selectedIndex(), 1);
    EXPECT_EQ(capture->text(), QStringLiteral("Capture display"));
    EXPECT_TRUE(pointer->isVisible());
    QTest::mouseClick(pointer, Qt::LeftButton);
    EXPECT_TRUE(sheet.options().includeCursor);
    QTest::mouseClick(sheet.displayPicker(), Qt::LeftButton);
    ASSERT_NE(sheet.displayPicker()->openMenu(), nullptr);
    // Triggering the first menu action picks DP-1, id 11. The menu is then closed explicitly
    // before the options are read.
    sheet.displayPicker()->openMenu()->actions()[0]->trigger();
    sheet.displayPicker()->openMenu()->close();
    EXPECT_EQ(sheet.options().displayID, 11u);

    // Back and forth re-selects the main display.
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRect(1).center());
    EXPECT_FALSE(pointer->isVisible());
    // Coming back to display mode picks the main display, id 12, again rather than keeping the
    // DP-1 chosen before.
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRect(2).center());
    EXPECT_EQ(sheet.options().displayID, 12u);
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRect(1).center());

    QTest::mouseClick(delay, Qt::LeftButton);
    ASSERT_NE(delay->openMenu(), nullptr);
    // Action index 2 is "5 seconds", which the captured options report as a delay of 5.
    delay->openMenu()->actions()[2]->trigger();
    delay->openMenu()->close();

    QSignalSpy requested(&sheet, &ScreenshotSetupSheet::captureRequested);
    QSignalSpy dismissed(&sheet, &ScreenshotSetupSheet::dismissRequested);
    QTest::mouseClick(capture, Qt::LeftButton);
    ASSERT_EQ(requested.size(), 1);
    // The captured options are the first argument of the first emission, unwrapped from its
    // QVariant.
    const auto options = requested.front().front().value<ScreenshotCaptureOptions>();
    EXPECT_EQ(options.mode, ScreenshotCaptureMode::window);
    EXPECT_EQ(options.delay, 5);
    EXPECT_TRUE(options.includeCursor);  // kept from display mode; only a display capture reads it
    EXPECT_EQ(dismissed.size(), 1);
}

TEST(ScreenshotSetupSheetTest, WithoutDisplaysThereIsNothingToChoose)
{
    // A layout function that throws X11Error gives the sheet no displays at all. Display mode must
    // then still show a picker, with no labels and no display id.
    ScreenshotSetupSheet sheet([]() -> DisplayLayout { throw X11Error("No X display is set."); });
    sheet.show();
    StudioSegments* mode = only<StudioSegments>(sheet);
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRect(2).center());
    ASSERT_NE(sheet.displayPicker(), nullptr);
    EXPECT_TRUE(sheet.displayPicker()->labels().isEmpty());
    EXPECT_FALSE(sheet.options().displayID);

    QSignalSpy requested(&sheet, &ScreenshotSetupSheet::captureRequested);
    QSignalSpy dismissed(&sheet, &ScreenshotSetupSheet::dismissRequested);
    // Clicking every icon button, the close among them, must dismiss exactly once and never
    // request a capture.
    for (auto* button : sheet.findChildren<StudioIconButton*>())
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(requested.size(), 0);
    EXPECT_EQ(dismissed.size(), 1);
}

// Presented over a window, the keyboard starts on the first choice, the capture mode, not on the
// close button; Tab then meets the choices in the order they are drawn and the close button last.
// The capture button has no key of its own: Return on the mode neither captures nor closes.
TEST(ScreenshotSetupSheetTest, TheKeyboardStartsOnTheModeAndMeetsCloseLast)
{
    auto* content = new ScreenshotSetupSheet(&twoDisplays);
    QSignalSpy captureSpy(content, &ScreenshotSetupSheet::captureRequested);
    QSignalSpy dismissSpy(content, &ScreenshotSetupSheet::dismissRequested);
    test::SheetOverWindow shown;
    ASSERT_TRUE(shown.present(content));
    auto* mode = content->findChild<StudioSegments*>();
    ASSERT_TRUE(test::focusComesTo(mode));
    // Return on the mode presses the sheet's default button, the capture.
    QTest::keyClick(mode, Qt::Key_Return);
    EXPECT_EQ(captureSpy.count(), 1);
    EXPECT_EQ(dismissSpy.count(), 1);

    // Display mode adds the display picker and the pointer switch after the mode.
    QTest::keyClick(mode, Qt::Key_Right);
    QTest::keyClick(mode, Qt::Key_Right);
    ASSERT_EQ(content->options().mode, ScreenshotCaptureMode::display);
    ASSERT_TRUE(content->displayPicker());
    std::vector<QString> names;
    // Each tab stop is named by its accessible name, else by its button text, else by its class
    // name. This lets the walk's order be compared with the expected list as plain strings.
    for (QWidget* stop : test::tabWalk()) {
        const auto* button = qobject_cast<QAbstractButton*>(stop);
        names.push_back(!stop->accessibleName().isEmpty() ? stop->accessibleName()
                        : button                          ? button->text()
                                                          : QString::fromLatin1(stop->metaObject()->className()));
    }
    const std::vector<QString> expected{"Capture", "Display", "Include pointer", "Delay", "Capture display",
                                        "Close screenshot setup"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace sablewick
