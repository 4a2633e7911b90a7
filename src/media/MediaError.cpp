/*
 * Builds the text of media-layer exceptions from a kind, a path and a detail, and gives each kind
 * a fixed name for that text. The general constructor composes the runtime_error message with
 * describe. The picturesEndEarly constructor writes its two times into the detail, then also
 * stores them, so callers can read them as numbers instead of parsing text.
 */
#include "media/MediaError.h"

#include <charconv>

namespace sablewick {

const char* mediaErrorKindName(MediaErrorKind kind)
{
    switch (kind) {
    case MediaErrorKind::notFound: return "notFound";
    case MediaErrorKind::notLocalFile: return "notLocalFile";
    case MediaErrorKind::unreadable: return "unreadable";
    case MediaErrorKind::noVideoTrack: return "noVideoTrack";
    case MediaErrorKind::noAudioTrack: return "noAudioTrack";
    case MediaErrorKind::decodeFailed: return "decodeFailed";
    case MediaErrorKind::encoderUnavailable: return "encoderUnavailable";
    case MediaErrorKind::cannotCreateFile: return "cannotCreateFile";
    case MediaErrorKind::writeFailed: return "writeFailed";
    case MediaErrorKind::diskFull: return "diskFull";
    case MediaErrorKind::invalidArgument: return "invalidArgument";
    case MediaErrorKind::cancelled: return "cancelled";
    case MediaErrorKind::picturesEndEarly: return "picturesEndEarly";
    }
    // Reached only by a value outside the enumerators, since every case returns; the switch has no
    // default, so a compiler can warn about a kind left out.
    return "unknown";
}

namespace {

// Example: notFound, "/a.mov", "gone" gives "notFound: /a.mov (gone)"; an empty path or detail
// drops its part.
std::string describe(MediaErrorKind kind, const std::string& path, const std::string& detail)
{
    std::string text = mediaErrorKindName(kind);
    if (!path.empty())
        text += ": " + path;
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}

std::string secondsText(double seconds)
{
    char buffer[32];
    // Fixed notation with three decimals: 12.5 becomes "12.500". A value too long for 32
    // characters fails the conversion and prints "?".
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string("?");
}

}  // namespace

MediaError::MediaError(MediaErrorKind kind, const std::string& path, const std::string& detail)
    : std::runtime_error(describe(kind, path, detail)), m_kind(kind), m_path(path), m_detail(detail)
{
}

MediaError::MediaError(const std::string& path, PicturesEnd end)
    : MediaError(MediaErrorKind::picturesEndEarly, path,
                 "pictures end at " + secondsText(end.at) + " s of a stated " + secondsText(end.stated) + " s")
{
    // Set after the delegating constructor, so only this constructor fills picturesEnd().
    m_picturesEnd = end;
}

}  // namespace sablewick
