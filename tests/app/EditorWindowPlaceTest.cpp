/*
 * Checks fitWindow, which takes a wanted window rectangle without its frame, a minimum size, the
 * frame margins and the screen's area with an optional recording panel, and returns where the
 * window goes. Every case sits in one table and runs through a single loop.
 */
#include "app/EditorWindowPlace.h"

#include <gtest/gtest.h>

namespace sablewick {
namespace {

// A laptop's screen with a desktop panel 32 pixels high along its top, the recording panel
// centred 18 pixels below that, and a window manager's frame of a 28-pixel title bar.
const QRect laptop(0, 32, 1366, 736);
const QRect recordingPanel(488, 50, 390, 64);
const QMargins frame(1, 28, 1, 1);

TEST(EditorWindowPlaceTest, FitsTheScreenAndStaysClearOfTheRecordingPanel)
{
    struct Case {
        const char* what;
        QRect wanted;
        QSize minimum;
        std::optional<QRect> panel;
        QRect placed;
    };
    // Frames count against the screen. The too-large case's (1, 60, 1364, 707), grown by margins
    // 1, 28, 1, 1, is exactly the laptop's (0, 32, 1366, 736). Below the panel, y 150 puts the
    // frame's top at 122, under the panel's bottom at 114. The last case keeps its minimum height
    // even past the screen's bottom.
    const Case cases[] = {
        {"a window that fits stays", QRect(100, 200, 800, 500), QSize(720, 400), std::nullopt, QRect(100, 200, 800, 500)},
        {"too large: the whole area, frame included", QRect(1, 20, 1380, 900), QSize(720, 700), std::nullopt,
         QRect(1, 60, 1364, 707)},
        {"off the right and bottom edges: moved in", QRect(1000, 600, 800, 500), QSize(720, 400), std::nullopt,
         QRect(565, 267, 800, 500)},
        {"under the panel: moved below it", QRect(283, 100, 800, 500), QSize(720, 400), recordingPanel,
         QRect(283, 150, 800, 500)},
        {"under the panel: moved below it, shrunk to fit", QRect(283, 100, 800, 700), QSize(720, 400), recordingPanel,
         QRect(283, 150, 800, 617)},
        {"beside the panel: stays", QRect(1, 100, 400, 300), QSize(300, 200), recordingPanel, QRect(1, 100, 400, 300)},
        {"below the panel already: stays", QRect(283, 150, 800, 500), QSize(720, 400), recordingPanel,
         QRect(283, 150, 800, 500)},
        {"a minimum taller than the room below the panel: below it all the same", QRect(1, 60, 1364, 707),
         QSize(720, 700), recordingPanel, QRect(1, 150, 1364, 700)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitWindow(c.wanted, c.minimum, frame, {laptop, c.panel}), c.placed) << c.what;
}

}  // namespace
}  // namespace sablewick
