#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace sablewick {

// One monitor of the desktop, as the X server or the Wayland compositor reports it.
struct DisplayInfo {
    // Stable for the life of the X session: the XRandR output that shows the monitor (for a
    // monitor without outputs, its own number above all output numbers).
    std::uint32_t id = 0;
    QString name;
    QRect geometry;  // in root-window pixels, origin at the top left
    bool primary = false;
};

struct DisplayLayout {
    QSize root;                         // the whole X screen, pixels
    std::vector<DisplayInfo> displays;  // primary first, then left to right, top to bottom

    // The primary display, else the first; none when there are no displays.
    const DisplayInfo* main() const;
    const DisplayInfo* find(std::uint32_t id) const;

    // Root pixels (y down) to global coordinates of the recorded positions (y up from the
    // bottom of the screen). A pixel stands for its centre, so every pixel of a display,
    // including its top row, lies inside that display's frame.
    QRectF globalFrame(const QRect& geometry) const;
    QPointF globalPoint(QPoint pixel) const;
    // The pixel that holds a global point.
    QPoint pixelAt(QPointF global) const;
};

}  // namespace sablewick
