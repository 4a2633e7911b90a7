/*
 * Builds the export options sheet: a header, the format, resolution and quality choices with a
 * summary of what they produce, and a footer with Cancel and Export. Each control is bound to the
 * caller's ExportOptions through a StudioBinding. A change writes a changed copy of the options
 * back through the binding and then calls refresh, which rereads the options and recomputes every
 * derived text, visibility and the sheet's height. setExporting disables the close button, the
 * choices and the footer together. Escape checks the footer, so it stops dismissing at the same
 * time. The sheet itself only emits exportRequested and dismissRequested.
 */
#include "mainwindow/ExportSheet.h"

#include "components/ControlKeys.h"
#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioMenuPicker.h"
#include "components/StudioPaint.h"
#include "components/StudioSegments.h"
#include "components/StudioSlider.h"
#include "mainwindow/ExportSheetText.h"
#include "workspace/TimelineText.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace sablewick {
namespace {

// Gives a format's stored value as segment text. fromLatin1 takes an explicit length because a
// string_view need not end in a null.
QString storedText(ExportFormat format)
{
    const std::string_view stored = storedValue(format);
    return QString::fromLatin1(stored.data(), static_cast<qsizetype>(stored.size()));
}

// A weight is applied only when one other than Normal is asked for; otherwise the style's own
// weight stays.
StudioLabel* label(const QString& text, StudioTextStyle style, StudioLabelRole role, QWidget* parent,
                   QFont::Weight weight = QFont::Normal)
{
    auto* l = new StudioLabel(text, style, role, parent);
    if (weight != QFont::Normal)
        l->setTextStyle(style, weight);
    return l;
}

// This is the note under the choices that refresh shows only when GIF is the format.
QWidget* gifNote(QWidget* parent)
{
    auto* note = new QWidget(parent);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(symbolTextSpacing);
    noteRow->addWidget(new StudioSymbolView(QStringLiteral("speaker.slash"), 12, StudioLabelRole::secondary, note));
    noteRow->addWidget(label(QStringLiteral("GIF is an animated image and has no audio."), StudioTextStyle::caption,
                             StudioLabelRole::secondary, note));
    noteRow->addStretch(1);
    return note;
}

}  // namespace

// One figure of the summary: its caption over its value, which assistive tools read as one element
// (the caption as its name, the value as its description).
class ExportSheet::SummaryMetric final : public QWidget {
public:
    // The caption is fixed at construction and doubles as the accessible name.
    SummaryMetric(const QString& caption, QWidget* parent)
        : QWidget(parent)
        , m_caption(caption)
    {
        setAccessibleName(caption);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setValue(const QString& value)
    {
        // refresh calls setValue on every metric each time, so an unchanged value skips the
        // geometry update and repaint.
        if (m_value == value)
            return;
        m_value = value;
        setAccessibleDescription(value);
        // The width depends on the value, so the layout must be asked to fetch the new size hint.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics caption(captionFont());
        const QFontMetrics value(valueFont());
        // The hint is as wide as the wider of caption and value, and tall enough for both lines
        // with 5 pixels between them. For example, a caption 60 wide over a value 80 wide gives a
        // width of 80.
        return {std::max(caption.horizontalAdvance(m_caption), value.horizontalAdvance(m_value)),
                caption.height() + spacing + value.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFont caption = captionFont();
        // The caption takes the top line's height, and the value fills whatever height remains
        // below the spacing, matching the layout that sizeHint assumes.
        const int captionHeight = QFontMetrics(caption).height();
        painter.setFont(caption);
        painter.setPen(studioLabelColor(this, StudioLabelRole::secondary));
        painter.drawText(QRect(0, 0, width(), captionHeight), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
        painter.setFont(valueFont());
        painter.setPen(studioLabelColor(this, StudioLabelRole::primary));
        painter.drawText(QRect(0, captionHeight + spacing, width(), height() - captionHeight - spacing),
                         Qt::AlignLeft | Qt::AlignVCenter, m_value);
    }

private:
    static constexpr int spacing = 5;
    static QFont captionFont() { return studioFont(StudioTextStyle::caption); }
    static QFont valueFont()
    {
        QFont font = studioFont(StudioTextStyle::callout);
        font.setWeight(QFont::Medium);
        return font;
    }

    QString m_caption;
    QString m_value;
};

// A NaN, infinite or negative duration is stored as 0, which later hides the duration and estimate
// metrics.
ExportSheet::ExportSheet(StudioBinding<ExportOptions> options, EditSettings settings, double duration, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_settings(std::move(settings))
    , m_duration(std::isfinite(duration) ? std::max(duration, 0.0) : 0.0)
{
    setObjectName(QStringLiteral("exportSheet"));
    setFixedWidth(sheetWidth);
    setWindowTitle(QStringLiteral("Export video"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 24, 24, 20);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(label(QStringLiteral("Export video"), StudioTextStyle::title, StudioLabelRole::primary, header, QFont::DemiBold));
    titles->addWidget(label(QStringLiteral("Ready for its audience."), StudioTextStyle::callout, StudioLabelRole::secondary, header));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    layout->addWidget(header);

    // The choices and footer are built before m_close, which gives them the earlier places in tab
    // order.
    layout->addWidget(makeChoices());
    layout->addWidget(makeFooter());

    // Made last, the close button comes last to the keyboard, which starts on the format (Escape
    // closes the sheet anyway); it sits at the header's trailing end all the same.
    m_close = new StudioIconButton(QStringLiteral("Close export options"), QStringLiteral("xmark"),
                                   StudioButtonVariant::tertiary, StudioControlSize::regular, header);
    connect(m_close, &QAbstractButton::clicked, this, &ExportSheet::dismissRequested);
    headerRow->addWidget(m_close, 0, Qt::AlignTop);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The footer is disabled during an export, so Escape then does nothing, just like the disabled
    // close and Cancel buttons.
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_footer->isEnabled())
            emit dismissRequested();
    });
    makeDefaultButton(this, m_export);

    // This fills every derived text once all the widgets exist; until then the labels and metrics
    // are empty.
    refresh();
}

// Every change a control makes goes to the caller and then back into the sheet's texts.
template <class T>
StudioBinding<T> ExportSheet::optionBinding(T ExportOptions::*member)
{
    // The getter reads one member of the current options. The setter copies the whole options,
    // changes that member and writes them back, because the binding holds ExportOptions as a
    // whole.
    return StudioBinding<T>{[this, member] { return m_options.get().*member; },
                            [this, member](const T& value) {
                                ExportOptions changed = m_options.get();
                                changed.*member = value;
                                m_options.set(changed);
                                // refresh rereads through the getter, so the texts follow what the
                                // binding returns after the set, not the value that was passed in.
                                refresh();
                            }};
}

// The format, resolution and quality, and what they make.
QWidget* ExportSheet::makeChoices()
{
    m_choices = new QWidget(this);
    auto* choices = new QVBoxLayout(m_choices);
    choices->setContentsMargins(24, 0, 24, 22);
    choices->setSpacing(12);

    choices->addWidget(label(QStringLiteral("Format"), StudioTextStyle::callout, StudioLabelRole::primary, m_choices, QFont::Medium));
    // The segments list every ExportFormat case in the order EnumCases gives, each labelled by its
    // stored value.
    m_format = StudioSegments::make(
        QStringLiteral("Format"), optionBinding(&ExportOptions::format),
        std::vector<ExportFormat>(EnumCases<ExportFormat>::cases.begin(), EnumCases<ExportFormat>::cases.end()),
        [](ExportFormat f) { return storedText(f); }, m_choices);
    choices->addWidget(m_format);
    m_formatDescription = label(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, m_choices);
    choices->addWidget(m_formatDescription);

    choices->addWidget(new StudioDivider(m_choices));

    choices->addLayout(makeResolutionRow());
    m_sizeLine = label(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, m_choices);
    choices->addWidget(m_sizeLine);

    addQualityChoice(choices);
    choices->addLayout(makeSummary());
    m_gifNote = gifNote(m_choices);
    choices->addWidget(m_gifNote);
    return m_choices;
}

QLayout* ExportSheet::makeResolutionRow()
{
    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(label(QStringLiteral("Resolution"), StudioTextStyle::callout, StudioLabelRole::primary, m_choices, QFont::Medium));
    resolutionRow->addStretch(1);
    // Inside the lambda, label(r) picks the ExportResolution overload; the file's own label helper
    // needs at least four arguments.
    m_resolution = StudioMenuPicker::make(
        QStringLiteral("Resolution"), optionBinding(&ExportOptions::resolution),
        std::vector<ExportResolution>(allExportResolutions.begin(), allExportResolutions.end()),
        [](ExportResolution r) { return label(r); }, m_choices);
    resolutionRow->addWidget(m_resolution);
    return resolutionRow;
}

// The slider, its levels' name and the two ends it runs between.
void ExportSheet::addQualityChoice(QVBoxLayout* choices)
{
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(label(QStringLiteral("Quality"), StudioTextStyle::callout, StudioLabelRole::primary, m_choices, QFont::Medium));
    qualityRow->addStretch(1);
    m_qualityName = label(QString(), StudioTextStyle::callout, StudioLabelRole::secondary, m_choices);
    qualityRow->addWidget(m_qualityName);
    choices->addLayout(qualityRow);
    // The slider reads the quality as a number and writes back the nearest whole level.
    const StudioBinding<double> quality{[this] { return static_cast<double>(m_options.get().quality); },
                                        [this](const double& value) {
                                            ExportOptions changed = m_options.get();
                                            // The value is rounded rather than truncated, so a
                                            // slider value of 1.6 stores 2 and 1.4 stores 1.
                                            changed.quality = static_cast<int>(std::round(value));
                                            m_options.set(changed);
                                            refresh();
                                        }};
    // qualityName clamps to the levels 0 to 2, which match the 0 and 2 given to the slider here.
    m_quality = new StudioSlider(quality, 0, 2, 1, m_choices);
    m_quality->setAccessibleName(QStringLiteral("Export quality"));
    // The value text uses the same rounding as the setter, so what the slider announces is the
    // level that gets stored.
    m_quality->setValueText([](double value) { return ExportSheetText::qualityName(static_cast<int>(std::round(value))); });
    choices->addWidget(m_quality);
    auto* qualityEnds = new QHBoxLayout;
    qualityEnds->addWidget(label(QStringLiteral("Smaller file"), StudioTextStyle::caption, StudioLabelRole::secondary, m_choices));
    qualityEnds->addStretch(1);
    qualityEnds->addWidget(label(QStringLiteral("Higher quality"), StudioTextStyle::caption, StudioLabelRole::secondary, m_choices));
    choices->addLayout(qualityEnds);
}

// What the export will be: its length, frame rate and estimated size.
QLayout* ExportSheet::makeSummary()
{
    auto* summary = new QHBoxLayout;
    summary->setSpacing(28);
    // The metrics are children of m_choices, although they sit in a layout that is handed back to
    // makeChoices.
    m_durationMetric = new SummaryMetric(QStringLiteral("Duration"), m_choices);
    m_frameRateMetric = new SummaryMetric(QStringLiteral("Frame rate"), m_choices);
    m_estimateMetric = new SummaryMetric(QStringLiteral("Estimated size"), m_choices);
    summary->addWidget(m_durationMetric);
    summary->addWidget(m_frameRateMetric);
    summary->addWidget(m_estimateMetric);
    summary->addStretch(1);
    return summary;
}

QWidget* ExportSheet::makeFooter()
{
    m_footer = new QWidget(this);
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(24, 0, 24, 24);
    footer->setSpacing(12);
    footer->addWidget(label(QStringLiteral("Choose where to save next."), StudioTextStyle::caption, StudioLabelRole::secondary, m_footer));
    footer->addStretch(1);
    auto* cancel = new StudioButton(QStringLiteral("Cancel"), QString(), StudioButtonVariant::secondary, StudioControlSize::regular, m_footer);
    connect(cancel, &QAbstractButton::clicked, this, &ExportSheet::dismissRequested);
    footer->addWidget(cancel);
    // The button starts without text; refresh sets its title from the chosen format.
    m_export = new StudioButton(QString(), QStringLiteral("square.and.arrow.up"), StudioButtonVariant::primary,
                                StudioControlSize::regular, m_footer);
    connect(m_export, &QAbstractButton::clicked, this, &ExportSheet::exportRequested);
    footer->addWidget(m_export);
    return m_footer;
}

QSize ExportSheet::outputSize() const
{
    // The pixel size comes from the chosen resolution together with the canvas in m_settings.
    return sablewick::size(m_options.get().resolution, m_settings);
}

void ExportSheet::setExporting(bool exporting)
{
    // The three parts are disabled together; the flag only records the state for isExporting.
    m_exporting = exporting;
    m_close->setEnabled(!exporting);
    m_choices->setEnabled(!exporting);
    m_footer->setEnabled(!exporting);
}

void ExportSheet::refresh()
{
    // The options are read once, so every text below comes from the same snapshot.
    const ExportOptions options = m_options.get();
    const QSize output = outputSize();
    const bool gif = options.format == ExportFormat::gif;

    m_formatDescription->setText(description(options.format));
    m_sizeLine->setText(ExportSheetText::sizeLine(output, m_settings.aspectLabel()));
    m_qualityName->setText(ExportSheetText::qualityName(options.quality));
    m_quality->refresh();

    // A zero duration hides the duration metric, but its value is still set on every refresh.
    m_durationMetric->setVisible(m_duration > 0);
    // The trim's length as the timeline reads it under the trim.
    m_durationMetric->setValue(TimelineText::time(m_duration));
    m_frameRateMetric->setValue(ExportSheetText::frameRate(options));
    // The estimate is hidden for GIF as well as for a zero duration, and the GIF note shows
    // instead.
    m_estimateMetric->setVisible(m_duration > 0 && !gif);
    m_estimateMetric->setValue(ExportSheetText::estimatedSize(options, output, m_duration));
    m_gifNote->setVisible(gif);
    m_export->setText(ExportSheetText::exportButtonTitle(options.format));

    // The segments and the picker are repainted so they show the bound value, which may have
    // changed outside them.
    m_format->update();
    m_resolution->update();
    // adjustSize lets the height follow whichever metrics and note are now shown, while the width
    // stays fixed at sheetWidth.
    adjustSize();
}

}  // namespace sablewick
