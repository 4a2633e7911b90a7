#include "screenshots/ScreenshotError.h"

namespace sablewick {

ScreenshotError::ScreenshotError(Kind kind) : std::runtime_error(descriptionOf(kind)), m_kind(kind) {}

const char* ScreenshotError::descriptionOf(Kind kind)
{
    switch (kind) {
    case Kind::invalidImage: return "This file is not a readable image.";
    // A drawing refused for the time or pixels it would take: it may well be a valid image.
    case Kind::tooComplex:
        return "This image is too large or too complex to draw.";
    case Kind::encodeFailed: return "The image could not be saved. Choose another location and try again.";
    case Kind::invalidProject: return "This screenshot project is unsupported or its original image is missing.";
    // The recorder's sentence for the same failure, so that both captures say it alike.
    case Kind::noDisplay: return "No display is available to record.";
    case Kind::unreadableScreen: return "The screen's picture could not be read.";
    }
    return "This file is not a readable image.";
}

}  // namespace sablewick
