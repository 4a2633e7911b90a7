/*
 * Turns a playback failure into one sentence for the user. Exceptions other than MediaError, and
 * the kinds not listed with their own text, get the general sentence. When pictures end early and
 * the error carries both ends, it names both times. Each time is in whole seconds, or in
 * hundredths when both would show the same second.
 */
#include "media/PlaybackError.h"

#include "media/MediaError.h"

#include <algorithm>
#include <cmath>

namespace sablewick {

namespace {

// Minutes and seconds, cut to the whole second, as the editor shows every time.
QString wholeSeconds(double seconds)
{
    // Negative and NaN seconds give 0, and the cap keeps the cast in range; e.g. 125.9 truncates
    // to 125, shown as "02:05".
    const long long s = seconds > 0 ? static_cast<long long>(std::min(std::trunc(seconds), 1e12)) : 0;
    return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
}

// Minutes, seconds and hundredths, cut to the hundredth, as the editor shows the playhead.
QString hundredths(double seconds)
{
    // 125.987 gives 12598 hundredths: 12598/6000 = 2 minutes, 12598/100%60 = 5 seconds, 12598%100
    // = 98, shown as "02:05.98".
    const long long h = seconds > 0 ? static_cast<long long>(std::min(std::trunc(seconds * 100), 1e14)) : 0;
    return QString::asprintf("%02lld:%02lld.%02lld", h / 6000, h / 100 % 60, h % 100);
}

}  // namespace

QString describePlaybackError(const std::exception& failure)
{
    const QString general = QStringLiteral("The file cannot be played.");
    const auto* error = dynamic_cast<const MediaError*>(&failure);
    if (!error)
        return general;
    switch (error->kind()) {
    case MediaErrorKind::notFound:
        return QStringLiteral("The file does not exist.");
    case MediaErrorKind::notLocalFile:
        return QStringLiteral("Only files on this computer can be played.");
    case MediaErrorKind::unreadable:
        return QStringLiteral("The file cannot be read as a movie or sound file.");
    case MediaErrorKind::noVideoTrack:
        return QStringLiteral("The file has no video that can be played.");
    case MediaErrorKind::noAudioTrack:
        return QStringLiteral("The file has no sound that can be played.");
    case MediaErrorKind::decodeFailed:
        return QStringLiteral("The file is damaged and cannot be decoded.");
    case MediaErrorKind::picturesEndEarly:
        if (const auto& end = error->picturesEnd()) {
            // Pictures that stop less than a second short would read as ending at their length.
            const bool apart = wholeSeconds(end->at) != wholeSeconds(end->stated);
            // E.g. an end at 59.4 and a stated 59.9 both read "00:59", so they are shown as
            // "00:59.40" and "00:59.90".
            return QStringLiteral("The movie's pictures end at %1, before its stated length of %2. "
                                  "The file may be damaged or incomplete.")
                .arg(apart ? wholeSeconds(end->at) : hundredths(end->at),
                     apart ? wholeSeconds(end->stated) : hundredths(end->stated));
        }
        // A picturesEndEarly error without its times reads as damage.
        return QStringLiteral("The file is damaged and cannot be decoded.");
    case MediaErrorKind::encoderUnavailable:
    case MediaErrorKind::cannotCreateFile:
    case MediaErrorKind::writeFailed:
    case MediaErrorKind::diskFull:
    case MediaErrorKind::invalidArgument:
    // These kinds break out of the switch to the general sentence.
    case MediaErrorKind::cancelled:
        break;
    }
    return general;
}

}  // namespace sablewick
