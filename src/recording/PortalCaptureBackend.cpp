#include "recording/PortalCaptureBackend.h"

#include "platform/input/EvdevInputMonitor.h"
#include "platform/system/MonotonicClock.h"
#include "platform/system/PreferencesStore.h"
#include "platform/wayland/PipeWireScreenStream.h"
#include "platform/wayland/PortalScreenCast.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/wayland/WaylandOutputs.h"
#include "recording/DefaultMicrophone.h"
#include "recording/RecordingLog.h"
#include "recording/ScreenCaptureSession.h"

#include <cmath>

#include <unistd.h>

namespace sablewick {

namespace {

// The compositor sends the first picture of a new stream at once; this leaves room for a busy one.
constexpr double kFirstFrameTimeout = 5.0;

constexpr const char* kSessionClosed = "The desktop stopped sharing the screen.";

// What a portal capture holds while it runs: the stream goes before the portal session it uses.
struct PortalShare {
    std::shared_ptr<PortalScreenCastSession> session;
    std::shared_ptr<PipeWireScreenStream> stream;
};

// The portal's word that it closed a share, and the stream of that share: the word may come
// before the stream is open, and then ends it as it opens.
class ShareClosing {
public:
    // Main thread.
    void close()
    {
        std::shared_ptr<PipeWireScreenStream> stream;
        {
            const auto locked = m_state.lock();
            locked->closed = true;
            stream = locked->stream.lock();
        }
        if (stream)
            stream->end(kSessionClosed);
    }
    // The starter's thread.
    void attach(const std::shared_ptr<PipeWireScreenStream>& stream)
    {
        bool closed = false;
        {
            const auto locked = m_state.lock();
            locked->stream = stream;
            closed = locked->closed;
        }
        if (closed)
            stream->end(kSessionClosed);
    }

private:
    struct State {
        bool closed = false;
        std::weak_ptr<PipeWireScreenStream> stream;
    };
    Guarded<State> m_state;
};

// The recording of a shared display, which knows whether the portal sends the pointer beside
// the pictures.
class PortalSession : public CaptureSession {
public:
    PortalSession(std::shared_ptr<CaptureSession> recording, bool pointerApart)
        : m_recording(std::move(recording))
        , m_pointerApart(pointerApart)
    {
    }
    double startTime() const override { return m_recording->startTime(); }
    void finishMovie() override { m_recording->finishMovie(); }
    void stopCapture() override { m_recording->stopCapture(); }
    bool pointerApart() const override { return m_pointerApart; }

private:
    std::shared_ptr<CaptureSession> m_recording;
    bool m_pointerApart;
};

class NoInput : public InputMonitor {};

// Clicks and keys from the input devices, placed where the portal last showed the pointer.
class DeviceInput : public InputMonitor {
public:
    DeviceInput(InputEvents events, std::function<QPointF()> pointer)
        : m_events(std::move(events))
        , m_pointer(std::move(pointer))
        , m_monitor(EvdevInputMonitor::Callbacks{[this](double time) {
                                                     if (m_events.leftClick)
                                                         m_events.leftClick(time, m_pointer());
                                                 },
                                                 [this](double time) {
                                                     if (m_events.keyDown)
                                                         m_events.keyDown(time, m_pointer());
                                                 },
                                                 [this](const std::string& reason) {
                                                     if (m_events.failed)
                                                         m_events.failed(reason);
                                                 }})
    {
    }

private:
    InputEvents m_events;
    std::function<QPointF()> m_pointer;
    EvdevInputMonitor m_monitor;  // last: its thread stops before the members it uses go
};

}  // namespace

PortalCaptureBackend::PortalCaptureBackend(PreferencesStore* preferences)
    : m_preferences(preferences)
    , m_portalRequests(std::make_unique<QObject>())
{
}

PortalCaptureBackend::~PortalCaptureBackend()
{
    abandonShare();
    m_portalRequests.reset();  // a portal answer after this finds no one to tell
}

std::optional<QString> PortalCaptureBackend::defaultMicrophone() { return DefaultMicrophone::identifier(); }
std::optional<QString> PortalCaptureBackend::defaultMicrophoneName() { return DefaultMicrophone::name(); }
std::unique_ptr<DeviceWatch> PortalCaptureBackend::watchMicrophones(std::function<void()> changed)
{
    return DefaultMicrophone::watch(std::move(changed));
}

QString PortalCaptureBackend::restoreToken() const
{
    if (!m_preferences)
        return m_token;
    const QVariant value = m_preferences->value(QString::fromLatin1(restoreTokenKey));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void PortalCaptureBackend::keepRestoreToken(const QString& token)
{
    if (!m_preferences)
        m_token = token;
    else
        m_preferences->setValue(QString::fromLatin1(restoreTokenKey), token);
}

std::vector<CaptureDisplay> PortalCaptureBackend::displays()
{
    std::vector<WaylandOutputs::Output> outputs;
    try {
        outputs = WaylandOutputs::current();
    } catch (const WaylandError& error) {
        throw CaptureError(QString::fromStdString(error.what()));
    }
    m_layout = WaylandOutputs::layout(outputs);
    std::vector<CaptureDisplay> list;
    for (const WaylandOutputs::Output& o : outputs)
        list.push_back({o.display.id, o.display.name, QSizeF(o.display.geometry.size()), double(o.scale),
                        m_layout->globalFrame(o.display.geometry)});
    return list;
}

std::optional<std::uint32_t> PortalCaptureBackend::mainDisplayID()
{
    if (!m_layout) {
        try {
            displays();
        } catch (const CaptureError& error) {
            qCWarning(lcRecording) << "The main display cannot be found:" << error.message();
            return std::nullopt;
        }
    }
    if (const DisplayInfo* main = m_layout->main())
        return main->id;
    return std::nullopt;
}

void PortalCaptureBackend::shareScreen(const CaptureRequest& request,
                                       std::function<void(std::optional<CaptureError>)> done)
{
    abandonShare();
    // The portal, not the application, decides which display is shared: the user picks it in
    // the portal's dialog. The movie keeps the size asked for and the picture is scaled into it.
    auto* cast = new PortalScreenCast(m_portalRequests.get());
    m_asking = cast;
    const bool pointerDrawn = request.showPointer || pointerAlwaysShownReason().has_value();
    cast->start(restoreToken(), pointerDrawn, [this, cast, done](PortalScreenCastResult result) {
        cast->deleteLater();
        m_asking = nullptr;
        if (result.outcome == PortalResponse::Outcome::cancelled) {
            done(CaptureError(QStringLiteral("The screen share was not granted: the desktop's dialog was cancelled or "
                                             "refused. Start recording again to choose a screen to share."),
                              CaptureError::Kind::cancelled));
            return;
        }
        if (result.outcome != PortalResponse::Outcome::success || !result.stream) {
            qCWarning(lcRecording) << "The desktop did not share the screen:" << result.error;
            done(CaptureError(result.error));
            return;
        }
        if (!result.restoreToken.isEmpty())
            keepRestoreToken(result.restoreToken);
        m_granted = Granted{result.session, *result.stream};
        done(std::nullopt);
    });
}

void PortalCaptureBackend::abandonShare()
{
    // The conversation goes with its requests, and the portal's session is closed with it.
    delete m_asking.data();
    if (m_granted && m_granted->stream.remote >= 0)
        ::close(m_granted->stream.remote);  // the connection no stream took
    m_granted.reset();
}

void PortalCaptureBackend::startCapture(const CaptureRequest& request, CaptureEvents events,
                                        std::function<void(CaptureStart)> done)
{
    if (!m_granted) {
        shareScreen(request, [this, request, events, done](std::optional<CaptureError> refused) {
            if (refused)
                done(CaptureStart{nullptr, *refused});
            else
                startCapture(request, events, done);
        });
        return;
    }
    const Granted granted = *std::exchange(m_granted, std::nullopt);
    const PortalScreenCastStream shared = granted.stream;
    ScreenRecordingSettings settings = screenRecordingSettings(request);
    // The desktop may stop sharing before the stream's node goes, or without its going.
    auto closing = std::make_shared<ShareClosing>();
    m_closedWatch =
        std::make_unique<PortalSessionClosedWatch>(granted.session->handle(), [closing] { closing->close(); });
    m_starters.start(
        [this, settings, shared, session = granted.session, events, frame = request.display.frame,
         closing]() mutable -> std::shared_ptr<CaptureSession> {
            auto share = std::make_shared<PortalShare>();
            share->session = std::move(session);
            share->stream = std::make_shared<PipeWireScreenStream>(shared.remote, shared.node, kFirstFrameTimeout);
            closing->attach(share->stream);
            settings.source = share->stream;
            *m_stream.lock() = {share->stream, frame, shared.pointerInMetadata};
            if (const std::optional<double> rate = share->stream->framesPerSecond())
                *m_sharedRate.lock() = static_cast<int>(std::lround(*rate));
            return std::make_shared<PortalSession>(startScreenCapture(settings, events, share),
                                                   shared.pointerInMetadata);
        },
        done);
}

double PortalCaptureBackend::now() { return monotonicSeconds(); }

QPointF PortalCaptureBackend::pointerLocation()
{
    std::shared_ptr<PipeWireScreenStream> stream;
    QRectF frame;
    {
        const auto running = m_stream.lock();
        stream = running->stream.lock();
        frame = running->frame;
    }
    const std::optional<QPointF> p = stream ? stream->pointer() : std::nullopt;
    const QSize size = stream ? stream->size() : QSize();
    if (!p || size.isEmpty() || frame.isEmpty())
        return {-1e9, -1e9};  // nowhere: outside every display
    // Stream pixels (y down) to the display's frame in global coordinates (y up).
    const double x = frame.left() + (p->x() + 0.5) * frame.width() / size.width();
    const double y = frame.bottom() - (p->y() + 0.5) * frame.height() / size.height();
    return {x, y};
}

std::function<PointerReading()> PortalCaptureBackend::pointerReader()
{
    // The stream's pointer is read under its own lock; the backend outlives every recording.
    return [this] { return PointerReading{monotonicSeconds(), pointerLocation()}; };
}

bool PortalCaptureBackend::pointerMetadata()
{
    // The portal's abilities do not change while it runs; an unanswered question is asked again.
    if (!m_pointerMetadata)
        m_pointerMetadata = PortalScreenCast::offersPointerMetadata();
    return m_pointerMetadata.value_or(false);
}

// Clicks and typing are placed where the pointer is: without its position from the portal, the
// input devices are of no use.
bool PortalCaptureBackend::canMonitorInput() { return EvdevInputMonitor::available() && pointerMetadata(); }

std::optional<QString> PortalCaptureBackend::inputUnavailableReason()
{
    if (!pointerMetadata())
        return QStringLiteral("This Wayland desktop does not share the pointer's position: the pointer stays part of "
                              "the picture, and clicks and typing make no zooms.");
    return QStringLiteral("On Wayland, clicks and typing make zooms for members of the input group only; the "
                          "pointer's path is recorded.");
}

// The portal's stream sends pictures as often as the desktop lets it, which it tells only once
// a share is under way.
std::optional<int> PortalCaptureBackend::desktopFrameRate()
{
    return *m_sharedRate.lock();
}

// The portal shares the display as the compositor shows it, with no way to leave a window out,
// and the compositor, not the panel, decides where the panel stands: sway centres it.
std::optional<QString> PortalCaptureBackend::panelShownReason()
{
    if (isSwayDesktop())
        return QStringLiteral("On this desktop the recording panel shows in the recording, in the middle of the "
                              "screen.");
    return QStringLiteral("On Wayland the recording panel shows in the recording, where the desktop places it.");
}

// A portal that cannot send the pointer beside the pictures leaves it in them: the one that would
// leave it out (wlroots) can do so only where the output has a cursor plane of its own, which it
// cannot promise. What the setup says, the portal is asked for: the pointer drawn in.
std::optional<QString> PortalCaptureBackend::pointerAlwaysShownReason()
{
    if (pointerMetadata())
        return std::nullopt;
    return QStringLiteral("This desktop draws the pointer into the shared screen, so it is always in the recording.");
}

// Without the stream's pointer a Wayland client sees the pointer only over its own windows.
std::optional<QString> PortalCaptureBackend::pointerUnknownReason()
{
    if (pointerMetadata())
        return std::nullopt;
    return QStringLiteral("This Wayland desktop does not share where the pointer is, so no zoom can be marked at it.");
}

std::unique_ptr<InputMonitor> PortalCaptureBackend::monitorInput(InputEvents events)
{
    // Without readable input devices nothing reaches a Wayland client of what other applications
    // receive, and without the pointer's position from the stream a click has no place: the
    // recording then has no clicks or typing, as the setup sheet says beforehand.
    const bool pointerInStream = m_stream.lock()->pointer;
    if (!pointerInStream || !EvdevInputMonitor::available())
        return std::make_unique<NoInput>();
    try {
        return std::make_unique<DeviceInput>(std::move(events), [this] { return pointerLocation(); });
    } catch (const EvdevError& error) {
        throw CaptureError(QString::fromStdString(error.what()));
    }
}

}  // namespace sablewick
