#include "recording/X11CaptureBackend.h"

#include "media/MediaError.h"
#include "platform/system/MonotonicClock.h"
#include "platform/system/ThreadName.h"
#include "platform/system/WorkerThread.h"
#include "platform/x11/DisplayList.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowEraser.h"
#include "recording/DefaultMicrophone.h"
#include "recording/RecordingLog.h"
#include "recording/ScreenCaptureSession.h"

namespace sablewick {

namespace {

// Typing is placed where the caret is only when the focused application says so at once; the
// pointer does otherwise, and the recording never waits on a slow application.
constexpr std::chrono::milliseconds kCaretBudget{15};

class X11Monitor : public InputMonitor {
public:
    X11Monitor(InputEvents events, DisplayLayout layout, std::vector<X11KeyChord> ignored)
        : m_events(std::move(events))
        , m_layout(std::move(layout))
        , m_monitor(X11InputMonitor::Callbacks{[this](double time, QPoint p) {
                                                   if (m_events.leftClick)
                                                       m_events.leftClick(time, m_layout.globalPoint(p));
                                               },
                                               [this](double time, QPoint p) {
                                                   if (m_events.keyDown)
                                                       m_events.keyDown(time, m_layout.globalPoint(p));
                                               },
                                               [this](const std::string& reason) {
                                                   // The capture meets a lost server as well and
                                                   // finishes the movie with what it grabbed; a
                                                   // failure told from here would end the
                                                   // recording before the movie is finished.
                                                   if (m_events.failed && !m_monitor.serverLost())
                                                       m_events.failed(reason);
                                               }},
                    std::move(ignored))
    {
    }

private:
    InputEvents m_events;
    DisplayLayout m_layout;
    X11InputMonitor m_monitor;  // last: its thread stops before the members it uses go
};

}  // namespace

X11CaptureBackend::X11CaptureBackend() = default;

X11CaptureBackend::~X11CaptureBackend() = default;

void X11CaptureBackend::setIgnoredKeys(std::vector<X11KeyChord> chords) { m_ignoredKeys = std::move(chords); }
void X11CaptureBackend::setPreset(std::string preset) { m_preset = std::move(preset); }

std::optional<QString> X11CaptureBackend::defaultMicrophone() { return DefaultMicrophone::identifier(); }
std::optional<QString> X11CaptureBackend::defaultMicrophoneName() { return DefaultMicrophone::name(); }
std::unique_ptr<DeviceWatch> X11CaptureBackend::watchMicrophones(std::function<void()> changed)
{
    return DefaultMicrophone::watch(std::move(changed));
}

bool X11CaptureBackend::canMonitorInput()
{
    // X11 lets any client see raw input; only a server without XInput 2 keeps it out.
    try {
        X11InputMonitor probe({}, {});
        return true;
    } catch (const X11Error& e) {
        qCWarning(lcRecording) << "Clicks and typing cannot be followed:" << e.what();
        return false;
    }
}

std::optional<QString> X11CaptureBackend::panelShownReason()
{
    // Without Composite the windows below the panel cannot be read, only the screen's picture.
    try {
        const X11Connection connection = openX11Connection();
        if (X11WindowEraser::available(connection.get()))
            return std::nullopt;
    } catch (const X11Error& e) {
        // No server: nothing is recorded, and the sheet says why elsewhere.
        qCWarning(lcRecording) << "The X server cannot be asked for Composite:" << e.what();
        return std::nullopt;
    }
    return QStringLiteral("The recording panel shows in it: the X server offers no Composite extension.");
}

DisplayLayout X11CaptureBackend::layout()
{
    if (!m_layout)
        m_layout = DisplayList::current();
    return *m_layout;
}

std::vector<CaptureDisplay> X11CaptureBackend::displays()
{
    try {
        m_layout = DisplayList::current();
    } catch (const X11Error& error) {
        throw CaptureError(QString::fromStdString(error.what()));
    }
    std::vector<CaptureDisplay> list;
    for (const DisplayInfo& d : m_layout->displays)
        list.push_back({d.id, d.name, QSizeF(d.geometry.size()), 1.0, m_layout->globalFrame(d.geometry)});
    return list;
}

std::optional<std::uint32_t> X11CaptureBackend::mainDisplayID()
{
    const DisplayLayout current = layout();
    if (const DisplayInfo* main = current.main())
        return main->id;
    return std::nullopt;
}

void X11CaptureBackend::startCapture(const CaptureRequest& request, CaptureEvents events,
                                     std::function<void(CaptureStart)> done)
{
    DisplayLayout current = layout();
    const DisplayInfo* display = current.find(request.display.id);
    if (!display) {
        done(CaptureStart{nullptr, CaptureError(QStringLiteral("That display is no longer connected."))});
        return;
    }
    ScreenRecordingSettings settings = screenRecordingSettings(request);
    settings.area = display->geometry;
    settings.leftOut = request.leftOut;
    settings.preset = m_preset;
    m_starters.start([settings, events] { return startScreenCapture(settings, events); }, std::move(done));
}

double X11CaptureBackend::now() { return monotonicSeconds(); }

namespace {

constexpr QPointF kNowhere(-1e9, -1e9);  // outside every display

std::optional<QPointF> locate(std::unique_ptr<X11Pointer>& pointer, const DisplayLayout& layout)
{
    try {
        if (!pointer)
            pointer = std::make_unique<X11Pointer>();
        return layout.globalPoint(pointer->position());
    } catch (const X11Error& e) {
        // Said once a connection: readings come many times a second.
        if (pointer)
            qCWarning(lcRecording) << "The pointer can no longer be read:" << e.what();
        pointer.reset();  // a lost connection is let go; the next reading tries a new one
        return std::nullopt;
    }
}

}  // namespace

QPointF X11CaptureBackend::pointerLocation()
{
    try {
        return locate(m_pointer, layout()).value_or(kNowhere);
    } catch (const X11Error& e) {
        qCWarning(lcRecording) << "The pointer's display cannot be found:" << e.what();
        return kNowhere;
    }
}

std::function<PointerReading()> X11CaptureBackend::pointerReader()
{
    // A connection of the reader's own, on its thread, and the layout as it is now: the displays
    // the recording was set up for.
    DisplayLayout current;
    try {
        current = layout();
    } catch (const X11Error& e) {
        qCWarning(lcRecording) << "The pointer cannot be followed without the displays:" << e.what();
        return {};
    }
    auto pointer = std::make_shared<std::unique_ptr<X11Pointer>>();
    try {
        *pointer = std::make_unique<X11Pointer>();  // opened now: the first sample is not late
    } catch (const X11Error& e) {
        // Opened by the first reading, which is then nowhere until the server answers.
        qCWarning(lcRecording) << "The pointer cannot be read yet:" << e.what();
    }
    return [pointer, current] {
        const double time = monotonicSeconds();
        const std::optional<QPointF> location = locate(*pointer, current);
        return PointerReading{time, location.value_or(kNowhere), location.has_value()};
    };
}

std::optional<QPointF> X11CaptureBackend::caretLocation()
{
    if (!m_caret)
        return std::nullopt;
    if (const std::optional<QPoint> caret = m_caret->locate(kCaretBudget))
        return layout().globalPoint(*caret);
    return std::nullopt;
}

std::unique_ptr<InputMonitor> X11CaptureBackend::monitorInput(InputEvents events)
{
    if (!m_caret)
        m_caret = std::make_unique<AtspiCaret>();
    try {
        return std::make_unique<X11Monitor>(std::move(events), layout(), m_ignoredKeys);
    } catch (const X11Error& error) {
        throw CaptureError(QString::fromStdString(error.what()));
    }
}

}  // namespace sablewick
