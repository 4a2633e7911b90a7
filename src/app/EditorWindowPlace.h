#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace sablewick {

// The room an editor window has on one screen.
struct WindowRoom {
    QRect area;                  // the screen's area without the desktop's panels
    std::optional<QRect> panel;  // the recording panel, when it shows on that screen
};

// Where an editor window stands (without its frame): `wanted` moved and shrunk, down to
// `minimum`, until its frame lies inside the room's area; when the frame would lie under the
// recording panel, below the panel. The panel's toolbar-high band is worth more than the
// bottom of a window whose minimum is taller than the room below the panel: such a window
// runs past the bottom of the area.
QRect fitWindow(QRect wanted, QSize minimum, QMargins frame, const WindowRoom& room);

// Where an editor window opens: where it last stood (`last`, without its frame) when that lies on
// a screen, otherwise `size` centred on the screen with the pointer; fitted to that screen.
QRect openingPlace(const QWidget* window, QSize size, std::optional<QRect> last);

// Moves a window that the recording panel covers below it, fitted to its screen; leaves one
// clear of the panel where it is. A window whose bottom the room below the panel cannot hold is
// noted for fitWindowsAfterPanel. `lastFrame`, when known, is the frame the window had before it
// was hidden: shown again, it has none of its own until the window manager frames it.
void keepClearOfPanel(QWidget* window, QMargins lastFrame = {});

// Once the recording panel has gone: moves the windows that keepClearOfPanel left running past
// the bottom of their screen's area, and that still do, back inside it.
void fitWindowsAfterPanel();

}  // namespace sablewick
