/*
 * A fixed-width setup form whose controls read and write m_options through getter and setter
 * bindings: a capture mode, a display row with its picker, a pointer switch, a delay picker, a
 * note and the capture button. Every change of mode goes through modeChanged. In display mode it
 * shows the display row and the pointer switch, reads the displays afresh to rebuild the picker,
 * and rewrites the note and the button's text. The constructor builds every row before its first
 * call to modeChanged, which touches all of them. Capturing emits the options and then asks for
 * the sheet to be dismissed.
 */
#include "screenshoteditor/ScreenshotSetupSheet.h"

#include "components/ControlKeys.h"
#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioMenuPicker.h"
#include "components/StudioSegments.h"
#include "components/StudioSwitch.h"
#include "screenshoteditor/ScreenshotEditorLog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <optional>

namespace sablewick {
namespace {

QString note(ScreenshotCaptureMode mode)
{
    // Each mode has its own sentence; a value outside the enum falls through to an empty note.
    switch (mode) {
    case ScreenshotCaptureMode::area: return QStringLiteral("Drag to select an area. Escape cancels.");
    case ScreenshotCaptureMode::window: return QStringLiteral("Click a window to capture it. Escape cancels.");
    case ScreenshotCaptureMode::display:
        return QStringLiteral("Sablewick’s windows are hidden while the display is captured.");
    }
    return {};
}

}  // namespace

QString ScreenshotSetupSheet::delayLabel(int seconds)
{
    // For example 0 gives "None" and 5 gives "5 seconds".
    return seconds == 0 ? QStringLiteral("None") : QStringLiteral("%1 seconds").arg(seconds);
}

ScreenshotSetupSheet::ScreenshotSetupSheet(std::function<DisplayLayout()> displays, QWidget* parent)
    : QWidget(parent)
    , m_displays(std::move(displays))
{
    setObjectName(QStringLiteral("screenshotSetupSheet"));
    setWindowTitle(QStringLiteral("Take a screenshot"));
    setFixedWidth(sheetWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(20);
    // The header layout is returned so the close button, made last, can still be placed at the
    // header's end.
    QHBoxLayout* header = addHeader(layout);
    addDisplayOptions(layout);
    addDelayRow(layout);
    addCaptureButton(layout);

    // Made last, the close button comes last to the keyboard, which starts on the mode (Escape
    // closes the sheet anyway); it sits at the header's trailing end all the same.
    auto* close = new StudioIconButton(QStringLiteral("Close screenshot setup"), QStringLiteral("xmark"),
                                       StudioButtonVariant::tertiary, StudioControlSize::compact, this);
    connect(close, &QAbstractButton::clicked, this, &ScreenshotSetupSheet::dismissRequested);
    header->addWidget(close, 0, Qt::AlignVCenter);

    // This runs only after every widget exists, because it sets their visibility and texts. It
    // sets the starting state and builds the display picker when the initial mode is display.
    modeChanged();
}

// The sheet's title and its line below; the close button joins it at its end.
QHBoxLayout* ScreenshotSetupSheet::addHeader(QVBoxLayout* layout)
{
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* heading = new StudioLabel(QStringLiteral("Take a screenshot"), StudioTextStyle::largeTitle,
                                    StudioLabelRole::primary, this);
    heading->setTextStyle(StudioTextStyle::largeTitle, QFont::DemiBold);
    titles->addWidget(heading);
    titles->addWidget(new StudioLabel(QStringLiteral("Capture, frame and annotate. All on this computer."),
                                      StudioTextStyle::caption, StudioLabelRole::secondary, this));
    header->addLayout(titles);
    header->addStretch(1);
    layout->addLayout(header);
    return header;
}

// What is captured: the mode, and for a display which one and whether with the pointer.
void ScreenshotSetupSheet::addDisplayOptions(QVBoxLayout* layout)
{
    // The setter calls modeChanged, so a mode picked on the segments updates the rest of the sheet
    // at once.
    const StudioBinding<ScreenshotCaptureMode> mode{[this] { return m_options.mode; },
                                                    [this](const ScreenshotCaptureMode& value) {
                                                        m_options.mode = value;
                                                        modeChanged();
                                                    }};
    // There is one segment for each case of ScreenshotCaptureMode, in the enum's listed order,
    // each labelled by title.
    m_mode = StudioSegments::make(
        QStringLiteral("Capture"), mode,
        std::vector<ScreenshotCaptureMode>(EnumCases<ScreenshotCaptureMode>::cases.begin(),
                                           EnumCases<ScreenshotCaptureMode>::cases.end()),
        [](ScreenshotCaptureMode m) { return title(m); }, this);
    layout->addWidget(m_mode);

    m_displayRow = new QWidget(this);
    m_displayRowLayout = new QHBoxLayout(m_displayRow);
    m_displayRowLayout->setContentsMargins(0, 0, 0, 0);
    m_displayRowLayout->addWidget(
        new StudioLabel(QStringLiteral("Display"), StudioTextStyle::body, StudioLabelRole::primary, m_displayRow));
    m_displayRowLayout->addStretch(1);
    layout->addWidget(m_displayRow);

    // While the pointer is fixed, the getter reports on whatever includeCursor holds.
    m_pointer = new StudioSwitch(QStringLiteral("Include pointer"),
                                 StudioBinding<bool>{[this] { return m_pointerFixed || m_options.includeCursor; },
                                                     [this](const bool& on) { m_options.includeCursor = on; }},
                                 StudioControlSize::regular, this);
    layout->addWidget(m_pointer);
    m_pointerNote = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, this);
    m_pointerNote->setObjectName(QStringLiteral("pointerNote"));
    m_pointerNote->setWordWrap(true);
    layout->addWidget(m_pointerNote);
}

void ScreenshotSetupSheet::addDelayRow(QVBoxLayout* layout)
{
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(new StudioLabel(QStringLiteral("Delay"), StudioTextStyle::body, StudioLabelRole::primary, this));
    delayRow->addStretch(1);
    // The only choices are 0, 3 and 5 seconds, labelled by delayLabel.
    auto* delay = StudioMenuPicker::make(
        QStringLiteral("Delay"),
        StudioBinding<int>{[this] { return m_options.delay; }, [this](const int& value) { m_options.delay = value; }},
        std::vector<int>{0, 3, 5}, &ScreenshotSetupSheet::delayLabel, this);
    delay->setFixedWidth(160);
    delayRow->addWidget(delay);
    layout->addLayout(delayRow);
}

// The mode's note and the button that starts the capture.
void ScreenshotSetupSheet::addCaptureButton(QVBoxLayout* layout)
{
    m_note = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, this);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    m_capture = new StudioButton(QString(), QStringLiteral("camera"), StudioButtonVariant::primary,
                                 StudioControlSize::large, this);
    m_capture->setFillsWidth(true);
    // captureRequested goes out before dismissRequested, so its receiver gets the options while
    // the sheet still stands.
    connect(m_capture, &QAbstractButton::clicked, this, [this] {
        emit captureRequested(m_options);
        emit dismissRequested();
    });
    layout->addWidget(m_capture);
    makeDefaultButton(this, m_capture);
}

void ScreenshotSetupSheet::setPointerAlwaysShown(const QString& reason)
{
    // Both the flag and the option are set. The flag keeps the switch reading on even if
    // includeCursor is later written false.
    m_pointerFixed = true;
    m_options.includeCursor = true;
    m_pointer->setEnabled(false);
    m_pointer->refresh();
    m_pointerNote->setText(reason);
    // This shows the reason note, which is visible only in display mode once the pointer is fixed.
    modeChanged();
}

DisplayLayout ScreenshotSetupSheet::readDisplays() const
{
    try {
        // With no reader set, the result is an empty layout. A reader that throws a std::exception
        // is logged and treated the same way.
        return m_displays ? m_displays() : DisplayLayout{};
    } catch (const std::exception& e) {
        qCWarning(lcScreenshotEditor) << "No displays can be offered:" << e.what();
        return {};  // no X server to ask: no displays to offer
    }
}

void ScreenshotSetupSheet::modeChanged()
{
    const bool display = m_options.mode == ScreenshotCaptureMode::display;
    if (display) {
        // Read afresh each time, so a display connected meanwhile is offered; entering the mode
        // selects the main display.
        const DisplayLayout layout = readDisplays();
        const DisplayInfo* main = layout.main();
        // With no main display, displayID is cleared, and the picker's getter then reports 0.
        m_options.displayID = main ? std::optional<std::uint32_t>(main->id) : std::nullopt;
        std::vector<std::uint32_t> ids;
        for (const DisplayInfo& info : layout.displays)
            ids.push_back(info.id);
        // The previous picker is deleted so the row holds only one. On the first entry it is still
        // null.
        delete m_displayPicker;
        m_displayPicker = StudioMenuPicker::make(
            QStringLiteral("Display"),
            StudioBinding<std::uint32_t>{[this] { return m_options.displayID.value_or(0); },
                                         [this](const std::uint32_t& id) { m_options.displayID = id; }},
            ids,
            [layout](std::uint32_t id) {
                const DisplayInfo* info = layout.find(id);
                return info && !info->name.isEmpty() ? info->name : QStringLiteral("Display");
            },
            m_displayRow);
        m_displayRowLayout->addWidget(m_displayPicker);
        // Made after the rest of the sheet, it would come last to the keyboard: it follows the mode.
        setTabOrder(m_mode, m_displayPicker);
    }
    // Leaving display mode only hides the row. The picker and displayID stay until display mode is
    // entered again.
    m_displayRow->setVisible(display);
    m_pointer->setVisible(display);
    m_pointerNote->setVisible(display && m_pointerFixed);
    m_note->setText(note(m_options.mode));
    // The button's text is "Capture " followed by the mode's title in lower case.
    m_capture->setText(QStringLiteral("Capture ") + title(m_options.mode).toLower());
    m_mode->update();
}

}  // namespace sablewick
