/*
 * Provides the editor's standard services over the media layer: a movie inspector that probes a
 * file for its length, tracks, upright size and where its pictures end, and opens thumbnail
 * readers over a frame decoder. It also provides the Qt task scheduler and a soundtrack renderer
 * that turns each kind of failure into a user-facing description. standardEditorServices gathers
 * these with the stored preferences, the given player engine and the export runner. The inspector
 * and scheduler are function-local statics, each built on its first call and shared for the rest
 * of the process.
 */
#include "editor/EditorServices.h"

#include "editor/EditorLog.h"
#include "media/DisplayRotation.h"
#include "media/MediaProbe.h"
#include "media/PicturesReach.h"
#include "media/PlaybackError.h"
#include "media/VideoFrameSource.h"
#include "platform/system/PreferencesStore.h"
#include "rendering/ExportJob.h"
#include "rendering/ExporterError.h"
#include "rendering/ImageResampler.h"

#include <system_error>

namespace sablewick {

namespace {

class MediaThumbnailReader final : public ThumbnailReader {
public:
    // Opening the source may throw; openThumbnails catches that and returns null.
    explicit MediaThumbnailReader(const std::string& path)
        : m_source(path, VideoFrameSourceOptions{.streamIndex = -1, .decoderThreads = 1, .conversionThreads = 1})
    {
    }

    QImage frameAt(double seconds, QSize maxSize) override
    {
        try {
            QImage image = m_source.frameAt(seconds).image;
            // Frames are only ever scaled down, never up: a 1920x1080 frame into 320x320 becomes
            // 320x180, while a frame already inside maxSize is returned as decoded.
            if (image.width() > maxSize.width() || image.height() > maxSize.height()) {
                const QSize fitted = image.size().scaled(maxSize, Qt::KeepAspectRatio);
                // expandedTo keeps each side at least 1 pixel, so a very thin frame does not scale
                // to zero width or height.
                image = resampledImage(image, fitted.expandedTo(QSize(1, 1)));
            }
            return image;
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "A thumbnail at" << seconds << "s could not be made:" << e.what();
            return {};  // a failed thumbnail is left out; it must not end the worker thread
        }
    }

private:
    VideoFrameSource m_source;
};

class MediaMovieInspector final : public MovieInspector {
public:
    bool inspect(const QString& path, MovieMetadata* metadata, QString* error) override
    {
        try {
            const MediaInfo info = probeMedia(path.toStdString());
            metadata->duration = info.duration;
            metadata->videoTracks = static_cast<int>(info.videoTracks.size());
            metadata->audioTracks = static_cast<int>(info.audioTracks.size());
            // Reset first, so a file without video reports an empty size; picturesEnd and its
            // reason are written only when an end is found in the data.
            metadata->displaySize = {};
            if (info.hasVideo()) {
                const VideoTrackInfo& track = info.video();
                metadata->displaySize = DisplayRotation::upright(QSize(track.width, track.height), track.rotation);
                if (const std::optional<PicturesEnd> end = picturesEndInData(path.toStdString())) {
                    metadata->picturesEnd = end->at;
                    metadata->picturesEndReason = describePlaybackError(MediaError(path.toStdString(), *end));
                }
            }
            return true;
        } catch (const std::exception& e) {
            *error = describePlaybackError(e);
            return false;
        }
    }

    std::unique_ptr<ThumbnailReader> openThumbnails(const QString& path) override
    {
        try {
            return std::make_unique<MediaThumbnailReader>(path.toStdString());
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "The thumbnails of" << path << "cannot be read:" << e.what();
            return nullptr;
        }
    }
};

}  // namespace

MovieInspector& standardMovieInspector()
{
    static MediaMovieInspector inspector;
    return inspector;
}

TaskScheduler& standardScheduler()
{
    static QtTaskScheduler scheduler;
    return scheduler;
}

EditorServices standardEditorServices(PlaybackFactory& playback)
{
    EditorServices services;
    services.defaults = &standardPreferences();
    services.playback = &playback;
    services.scheduler = &standardScheduler();
    services.movies = &standardMovieInspector();
    services.exportRunner = standardExportRunner();
    services.soundtrackRenderer = standardSoundtrackRenderer();
    return services;
}

SoundtrackRenderer standardSoundtrackRenderer()
{
    // The catch clauses run from the most specific failure to std::exception; success carries an
    // empty error, failure an empty path.
    return [](const InteractionSoundtrack::Key& key, const ExportJob& job) -> SoundtrackOutcome {
        try {
            return {InteractionSoundtrack::render(key, job), {}};
        } catch (const SoundtrackFailure& e) {
            return {{}, errorDescription(e.error())};
        } catch (const ExporterFailure& e) {
            return {{}, e.description()};
        } catch (const std::system_error& e) {
            return {{}, QString::fromStdString(e.code().message())};
        } catch (const std::exception& e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    };
}

}  // namespace sablewick
