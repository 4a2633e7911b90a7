/*
 * Turns the capture backend's readings into the values the recording setup sheet shows, and builds
 * its two summary lines. read lists each display with its pixel size and copies the backend's
 * microphone, input, panel, frame-rate and pointer readings. A CaptureError while listing displays
 * is logged instead of passed on. repairedDisplayID uses display() to check whether an id is still
 * listed, falling back in a fixed order.
 */
#include "recording/RecordingCapabilities.h"

#include "recording/RecordingCaptureGeometry.h"
#include "recording/RecordingLog.h"

#include <algorithm>
#include <cmath>

namespace sablewick {

RecordingCapabilities RecordingCapabilities::read(CaptureBackend& backend)
{
    RecordingCapabilities result;
    // If listing fails partway, the displays pushed before the error stay, and the other readings
    // below are still taken.
    try {
        for (const CaptureDisplay& d : backend.displays())
            result.displays.push_back({d.id, d.name, RecordingCaptureGeometry::pixelSize(d.size, d.scale)});
    } catch (const CaptureError& error) {
        // No display can be listed: the sheet says so and start stays off.
        qCWarning(lcRecording) << "No display can be listed:" << error.message();
    }
    result.mainDisplayID = backend.mainDisplayID();
    result.microphoneName = backend.defaultMicrophoneName();
    result.microphoneAuthorization = backend.microphoneAuthorization();
    result.typingAccess = backend.canMonitorInput();
    // inputNote is filled only when typing access is missing, so it stays empty wherever clicks
    // and typing can be seen.
    if (!result.typingAccess)
        result.inputNote = backend.inputUnavailableReason();
    result.panelNote = backend.panelShownReason();
    result.desktopFrameRate = backend.desktopFrameRate();
    result.pointerNote = backend.pointerAlwaysShownReason();
    return result;
}

const RecordingDisplayChoice* RecordingCapabilities::display(std::optional<std::uint32_t> id) const
{
    if (!id)
        return nullptr;
    // Linear search by id; if two displays share an id, the first listed wins.
    auto it = std::find_if(displays.begin(), displays.end(), [&](const RecordingDisplayChoice& d) { return d.id == *id; });
    return it != displays.end() ? &*it : nullptr;
}

std::optional<std::uint32_t> RecordingCapabilities::repairedDisplayID(std::optional<std::uint32_t> chosen) const
{
    // Example: chosen 7 is gone and main 2 is listed, giving 2; if 2 is gone too and the list is
    // {5, 9}, giving 5; an empty list gives none.
    if (display(chosen))
        return chosen;
    if (display(mainDisplayID))
        return mainDisplayID;
    if (!displays.empty())
        return displays.front().id;
    return std::nullopt;
}

namespace RecordingSetupText {

QString audioSummary(const RecordingOptions& options)
{
    if (options.systemAudio && options.microphone)
        return QStringLiteral("System audio + microphone");
    if (options.systemAudio)
        return QStringLiteral("System audio");
    if (options.microphone)
        return QStringLiteral("Microphone only");
    return QStringLiteral("Silent recording");
}

QString sizeLine(QSizeF captureSize, std::optional<int> desktopFrameRate)
{
    const int asked = CaptureRequest{}.framesPerSecond;  // what every recording asks for
    QString rate = QStringLiteral("%1 fps").arg(asked);
    // Example with a request of 60: desktop 30 gives "30 fps", a desktop rate of 0 or below gives
    // "up to 60 fps", and no rate gives "60 fps".
    if (desktopFrameRate && *desktopFrameRate > 0)
        rate = QStringLiteral("%1 fps").arg(std::min(asked, *desktopFrameRate));
    else if (desktopFrameRate)
        rate = QStringLiteral("up to %1 fps").arg(asked);
    // Sizes are rounded to whole pixels, so 3023.6 shows as 3024.
    return QStringLiteral("%1 × %2 · %3")
        .arg(static_cast<qint64>(std::llround(captureSize.width())))
        .arg(static_cast<qint64>(std::llround(captureSize.height())))
        .arg(rate);
}

}  // namespace RecordingSetupText
}  // namespace sablewick
