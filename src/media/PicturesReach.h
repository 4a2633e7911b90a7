#pragma once

#include "media/MediaError.h"

#include <optional>
#include <string>

namespace sablewick {

// Whether a video track whose last picture shown starts at `lastShown` falls short of the last one
// its index lists (at `lastListed`, seconds on the file's timeline) by more than decoding times
// account for: the data stopped early. `frameInterval` is the track's frame length (0: unknown).
bool picturesFallShort(double lastShown, double lastListed, double frameInterval);

// Where the pictures of a movie's video track end when its data stops before the last picture its
// index lists (a file cut short, even inside its last fragment, or whose writing ran out of room):
// the end of the last picture whose data is whole, beside the end the track states. Read from the
// index alone, without decoding. None when every listed picture is whole, or when the file has no
// index to tell.
// Throws MediaError: notLocalFile, notFound, unreadable, noVideoTrack.
std::optional<PicturesEnd> picturesEndInData(const std::string& path);

}  // namespace sablewick
