// Exports a project file through the application's own export pipeline and prints the progress and
// the wall time. Used by compare.sh to measure the export side by side with FFmpeg's command line.
//
//   sablewick_export_project PROJECT.sablewick.json DESTINATION [mp4|mov|gif] [720|1080|1440|2160] [0|1|2]
//   sablewick_export_project --make-project MOVIE PROJECT.sablewick.json [rest|zoom-ramp]
//       writes a project of MOVIE with the default canvas and no focus points, or with one of the
//       composition benchmark's edits (bench/BenchmarkEdit.h)
#include "BenchmarkEdit.h"
#include "document/Project.h"
#include "media/MediaProbe.h"
#include "platform/system/NumericLocale.h"
#include "rendering/ExportJob.h"
#include "rendering/Exporter.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace sablewick;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    useCNumericLocale();
    // Only four or five arguments select this mode; any other count falls through to export, where
    // "--make-project" would be read as a project path.
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--make-project") {
        benchmark_edit::Kind edit{};
        // With four arguments no edit name is given, so edit keeps its value-initialized state and
        // is never read.
        if (argc == 5 && !benchmark_edit::fromName(argv[4], edit)) {
            std::fprintf(stderr, "unknown edit %s (rest or zoom-ramp)\n", argv[4]);
            return 2;
        }
        // Failures from probing the movie or writing the project land in the catch below and exit
        // with 1; bad arguments exit with 2.
        try {
            FocusProject project;
            project.movieURL = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2]));
            const MediaInfo info = probeMedia(argv[2]);
            project.settings.trimEnd = info.duration;
            project.settings.sourceAspectWidth = info.video().width;
            project.settings.sourceAspectHeight = info.video().height;
            if (argc == 5) {
                // The benchmark edit's settings replace the defaults, but the trim end and source
                // aspect are copied back from the probe, so the edit fits this movie's length and
                // size.
                EditSettings settings = benchmark_edit::settings();
                settings.trimEnd = project.settings.trimEnd;
                settings.sourceAspectWidth = project.settings.sourceAspectWidth;
                settings.sourceAspectHeight = project.settings.sourceAspectHeight;
                project.settings = settings;
                project.events = benchmark_edit::focusPoints(edit);
                project.pointerSamples = benchmark_edit::pointerTrack(info.duration);
                project.editablePointer = true;
            }
            ProjectFile::writeProject(QString::fromLocal8Bit(argv[3]), project);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot make the project: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    // Export mode needs a project and a destination; the format, resolution and quality that
    // follow are each optional, in that order.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROJECT DESTINATION [mp4|mov|gif] [720|1080|1440|2160] [0|1|2]\n", argv[0]);
        return 2;
    }
    ExportOptions options;
    if (argc > 3) {
        // The argument is upper-cased and compared with each format's stored value; the loop does
        // not stop at a match, so a later equal value would win.
        const QString format = QString::fromLocal8Bit(argv[3]).toUpper();
        bool known = false;
        for (ExportFormat f : EnumCases<ExportFormat>::cases) {
            if (QString::fromLatin1(storedValue(f).data(), static_cast<int>(storedValue(f).size())) == format) {
                options.format = f;
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "unknown format %s\n", argv[3]);
            return 2;
        }
    }
    if (argc > 4) {
        // Non-numeric text makes atoll return 0, which goes through the same lookup and is
        // rejected only if 0 is not a stored resolution.
        const auto resolution = exportResolutionFromStoredValue(std::atoll(argv[4]));
        if (!resolution) {
            std::fprintf(stderr, "unknown resolution %s\n", argv[4]);
            return 2;
        }
        options.resolution = *resolution;
    }
    // Quality is passed on unchecked; non-numeric text gives 0.
    if (argc > 5)
        options.quality = std::atoi(argv[5]);

    try {
        const FocusProject project = ProjectFile::readProject(QString::fromLocal8Bit(argv[1]));
        ExportJob job;
        // Progress prints once per ten-percent step. Because -1 / 10 truncates to 0, a first
        // report of 0% matches it and prints nothing, so the first line usually comes at 10%.
        int lastPercent = -1;
        // The clock starts after the project is read, so the time covers building the scene and
        // the export.
        const auto started = std::chrono::steady_clock::now();
        const QSizeF sourceSize(project.settings.effectiveSourceAspectWidth(),
                                project.settings.effectiveSourceAspectHeight());
        Exporter::export_(Scene::ofProject(project, sourceSize), QString::fromLocal8Bit(argv[2]), options, job, [&](double value) {
            // A value of 0.47 gives 47 and step 4; a later 0.49 stays in step 4 and is not
            // printed.
            const int percent = static_cast<int>(value * 100);
            if (percent / 10 != lastPercent / 10) {
                std::fprintf(stderr, "progress %d%%\n", percent);
                lastPercent = percent;
            }
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Only the seconds go to stdout, while progress and errors go to stderr, so a caller can
        // read the time alone.
        std::printf("%.3f\n", seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
