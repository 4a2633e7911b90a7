#pragma once

// The insides of a composer that its parts share: the geometry of one movie size and one frame.
#include "rendering/ComposerPixels.h"
#include "rendering/Compositor.h"
#include "rendering/FrameComposer.h"
#include "rendering/Yuv420Converter.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace sablewick {

// What stays the same for every frame of one movie size, whatever size its pictures arrive at.
struct FrameComposer::Geometry {
    QSize movieSize;
    composer_detail::PixelRect frame;    // canvas pixels, before the punch-in
    composer_detail::PixelRect content;  // canvas pixels, before the punch-in
    double outerRadius = 0;
    double innerRadius = 0;
    bool ring = false;
    uint32_t ringColour = 0xFFFFFFFFu;
    // The blurred shadow as premultiplied black alpha (strength included), over canvas pixels
    // [shadowX, shadowX + shadowWidth) x [shadowY, shadowY + shadowHeight); empty without a shadow.
    std::vector<uint8_t> shadow;
    int shadowX = 0, shadowY = 0, shadowWidth = 0, shadowHeight = 0;
    // Without a punch-in (most frames) everything under the video is the same in every frame:
    // background, shadow and frame colour, drawn once. restX and restY are the punch offsets of
    // such a frame (pixel space).
    QImage rest;
    double restX = 0, restY = 0;
    // The same layer in 4:2:0 for the encoder's frames, made on the first such frame: around the
    // card a frame at rest is copied from it instead of converted again.
    std::vector<uint8_t> restYuv;
    Yuv420Planes restPlanes() const
    {
        const int w = rest.width(), cw = (w + 1) / 2, ch = (rest.height() + 1) / 2;
        auto* y = const_cast<uint8_t*>(restYuv.data());
        uint8_t* u = y + size_t(w) * size_t(rest.height());
        return {y, u, u + size_t(cw) * size_t(ch), w, cw, cw};
    }
};

// What one frame needs, derived from the layout at its time.
struct FrameComposer::Frame {
    Compositor::Layout layout;
    double punch = 1;
    double offsetX = 0, offsetY = 0;  // pixel space: canvas pixel p lands at p * punch + offset
};

}  // namespace sablewick
