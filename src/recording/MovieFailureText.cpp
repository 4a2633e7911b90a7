#include "recording/MovieFailureText.h"

#include "media/MediaError.h"
#include "media/MediaProbe.h"

#include <QFileInfo>

namespace sablewick {

namespace {

QString movieName(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// The folder is what the user goes to: to free room, to mend its permissions, to find the movie.
QString folderOf(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).absolutePath();
}

}  // namespace

QString movieFailedWhileRecording(const std::string& path)
{
    return QStringLiteral("The movie “%1” in the folder “%2” could not be written any further, and the recording "
                          "stopped there.")
        .arg(movieName(path), folderOf(path));
}

QString diskFullWhileRecording(const std::string& path)
{
    double kept = 0;
    try {
        const MediaInfo info = probeMedia(path);
        if (info.hasVideo())
            kept = info.video().start + info.video().duration;
    } catch (const MediaError&) {
        // Normal when the disk filled before the movie's first picture: there is no movie to
        // read, and the notice says that nothing was kept.
    }
    if (!(kept > 0))
        return QStringLiteral("The disk is full. Nothing of the recording could be kept in \"%1\".")
            .arg(movieName(path));
    return QStringLiteral("The disk is full. The first %1 seconds of the recording are kept in \"%2\".")
        .arg(QString::number(kept, 'f', 1), movieName(path));
}

QString movieFailedAtStart(const MediaError& error, const std::string& path)
{
    switch (error.kind()) {
    case MediaErrorKind::diskFull:
        // The movie's file is removed again, and the folder is what the user goes to free.
        return QStringLiteral("The disk that holds the folder “%1” is full. Free some space and record again.")
            .arg(folderOf(path));
    case MediaErrorKind::cannotCreateFile:
        return QStringLiteral("The movie “%1” could not be created in the folder “%2”. Check that the folder exists "
                              "and that you may write to it, then record again.")
            .arg(movieName(path), folderOf(path));
    case MediaErrorKind::encoderUnavailable:
        return QStringLiteral("This computer cannot encode the movie “%1”: an encoder it needs is missing or refused "
                              "the recording's settings.")
            .arg(movieName(path));
    case MediaErrorKind::invalidArgument:
        return QStringLiteral("The movie “%1” cannot be recorded at this size or frame rate.").arg(movieName(path));
    case MediaErrorKind::writeFailed:
    case MediaErrorKind::notFound:
    case MediaErrorKind::notLocalFile:
    case MediaErrorKind::unreadable:
    case MediaErrorKind::noVideoTrack:
    case MediaErrorKind::noAudioTrack:
    case MediaErrorKind::decodeFailed:
    case MediaErrorKind::cancelled:
    case MediaErrorKind::picturesEndEarly:
        break;
    }
    return QStringLiteral("The movie “%1” could not be written in the folder “%2”.")
        .arg(movieName(path), folderOf(path));
}

}  // namespace sablewick
