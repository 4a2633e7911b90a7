/*
 * Builds the export sheet's widgets, the busy card shown while an export renders, and the steps
 * that choose a path and start a file export. The sheet reads and writes its choices only through
 * the bindings in ImageExportChoices. refresh() recomputes every changing text from
 * ImageExportPresenter. Its buttons only report confirm or cancel to `close`. exportImage later
 * asks an ExportPathChooser (by default exportSavePanel) for a path and hands the choices to the
 * model, whose export runs on while ImageExportProgress offers to cancel it.
 */
#include "screenshoteditor/ImageExportSheet.h"

#include "components/ControlKeys.h"
#include "components/StudioButton.h"
#include "components/StudioDialogs.h"
#include "components/StudioGlassSurface.h"
#include "components/StudioLabel.h"
#include "components/StudioMenuPicker.h"
#include "components/StudioSegments.h"
#include "components/StudioSlider.h"
#include "screenshoteditor/ImageExportPresenter.h"
#include "screenshots/ScreenshotModel.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <vector>

namespace sablewick {

namespace {

// Copies a std::array of choices into a std::vector, the form handed to the pickers' make
// functions; the three scales, for instance, become the vector {0.5, 1.0, 2.0}.
template <class Array>
auto listOf(const Array& values)
{
    return std::vector<typename Array::value_type>(values.begin(), values.end());
}

}  // namespace

ImageExportSheet::ImageExportSheet(const ScreenshotModel& model, ImageExportChoices choices,
                                   std::function<void(bool)> close, QWidget* parent)
    : QWidget(parent), m_model(model), m_choices(std::move(choices))
{
    // The width is fixed at sheetWidth (400), so the word-wrapped note grows the sheet downward
    // instead of widening it.
    setFixedWidth(sheetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(20);

    // The heading of the window's other sheet, with the close button at its trailing end.
    auto* header = new QHBoxLayout;
    auto* title = new StudioLabel(QStringLiteral("Export image"), StudioTextStyle::largeTitle);
    title->setTextStyle(StudioTextStyle::largeTitle, QFont::DemiBold);
    header->addWidget(title);
    header->addStretch(1);
    layout->addLayout(header);

    // Every choice redraws the sheet: the size line, the quality row and the button follow at once.
    StudioBinding<ScreenshotFormat> format{m_choices.format.get, [this](const ScreenshotFormat& value) {
                                               // Stored before refresh(), which reads the format
                                               // back through the binding to choose the quality
                                               // row's visibility, the note and the button title.
                                               m_choices.format.set(value);
                                               refresh();
                                           }};
    m_format = StudioSegments::make(QStringLiteral("Format"), format, listOf(ImageExportPresenter::formats),
                                    &ImageExportPresenter::formatLabel);
    layout->addWidget(m_format);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new StudioLabel(QStringLiteral("Size"), StudioTextStyle::body));
    sizeRow->addStretch(1);
    // A new scale changes only the pixel-size line among the texts, but the full refresh also
    // redraws the picker so it shows the chosen value.
    StudioBinding<double> scale{m_choices.scale.get, [this](const double& value) {
                                    m_choices.scale.set(value);
                                    refresh();
                                }};
    m_size = StudioMenuPicker::make(QStringLiteral("Size"), scale, listOf(ImageExportPresenter::scales),
                                    &ImageExportPresenter::scaleLabel);
    m_size->setFixedWidth(130);
    sizeRow->addWidget(m_size);
    layout->addLayout(sizeRow);

    m_sizeText = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary);
    // Digits of one width, so the line does not jitter as the size choice changes.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFont reports a pixel size of -1 when its size was given in points, so the caption's size is
    // copied in whichever unit it was set, keeping the fixed-pitch digits as large as the other
    // captions.
    if (m_sizeText->font().pixelSize() > 0)
        digits.setPixelSize(m_sizeText->font().pixelSize());
    else
        digits.setPointSizeF(m_sizeText->font().pointSizeF());
    m_sizeText->setFont(digits);
    layout->addWidget(m_sizeText);

    // Quality feeds no other text on the sheet, so its setter updates only the slider's readout
    // instead of running a full refresh().
    StudioBinding<double> quality{m_choices.quality.get, [this](const double& value) {
                                      m_choices.quality.set(value);
                                      m_quality->setFormattedValue(ImageExportPresenter::qualityText(value));
                                  }};
    // The slider spans minimumQuality to maximumQuality (0.1 to 1.0), and its readout starts from
    // the stored choice.
    m_quality = new StudioSliderField(QStringLiteral("Quality"), quality, ImageExportPresenter::minimumQuality,
                                      ImageExportPresenter::maximumQuality,
                                      ImageExportPresenter::qualityText(m_choices.quality.get()));
    m_quality->slider()->setAccessibleName(QStringLiteral("JPEG quality"));
    layout->addWidget(m_quality);

    m_note = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    auto* buttons = new QHBoxLayout;
    m_cancel = new StudioButton(QStringLiteral("Cancel"), QString(), StudioButtonVariant::secondary,
                                StudioControlSize::regular);
    m_export = new StudioButton(QString(), QString(), StudioButtonVariant::primary, StudioControlSize::regular);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    layout->addLayout(buttons);
    // Cancel and the close button both report false; only Export reports true, and `close` decides
    // what follows.
    connect(m_cancel, &StudioButton::clicked, this, [close] { close(false); });
    connect(m_export, &StudioButton::clicked, this, [close] { close(true); });
    makeDefaultButton(this, m_export);

    // Made last, the close button comes last to the keyboard, which starts on the format.
    m_close = new StudioIconButton(QStringLiteral("Close export options"), QStringLiteral("xmark"),
                                   StudioButtonVariant::tertiary, StudioControlSize::compact, this);
    connect(m_close, &QAbstractButton::clicked, this, [close] { close(false); });
    header->addWidget(m_close, 0, Qt::AlignVCenter);

    // Fills the texts left empty above (size line, note, export title) and sets the quality row's
    // visibility for the starting format.
    refresh();
}

void ImageExportSheet::refresh()
{
    // Read once; the format drives the quality row, the note and the button title below.
    const ScreenshotFormat format = m_choices.format.get();
    m_format->update();
    m_size->update();
    m_sizeText->setText(
        ImageExportPresenter::outputSizeText(m_model.sourceSize(), m_model.settings(), m_choices.scale.get()));
    // The quality row is shown only for JPEG; choosing PNG hides it but keeps the stored quality
    // for a later switch back.
    m_quality->setVisible(format == ScreenshotFormat::jpeg);
    m_quality->setFormattedValue(ImageExportPresenter::qualityText(m_choices.quality.get()));
    m_quality->slider()->refresh();
    m_note->setText(ImageExportPresenter::note(format));
    m_export->setText(ImageExportPresenter::exportButtonTitle(format));
}

ImageExportProgress::ImageExportProgress(ScreenshotModel& model, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new StudioGlassSurface(StudioGlassSurface::Shape::roundedRectangle, 22.0);
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(16);
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);  // no figure to show: a render reports no fraction done
    busy->setTextVisible(false);
    busy->setAccessibleName(QStringLiteral("Rendering image…"));
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    layout->addWidget(new StudioLabel(QStringLiteral("Rendering image…"), StudioTextStyle::body), 0,
                      Qt::AlignHCenter);
    m_cancel = new StudioButton(QStringLiteral("Cancel"), QString(), StudioButtonVariant::secondary,
                                StudioControlSize::regular);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    // The model is the connection's context object, so this connection ends if the model is
    // destroyed first; the card itself only forwards the request to cancelExport().
    connect(m_cancel, &StudioButton::clicked, &model, [&model] { model.cancelExport(); });
}

ExportPathChooser exportSavePanel(QWidget* parent)
{
    // The chooser keeps only `parent` and makes a new dialog helper on each call, so it can be
    // stored and called many times.
    return [parent](const QString& proposedName, ScreenshotFormat format) -> std::optional<QString> {
        QtStudioDialogs dialogs(parent);
        const std::optional<QUrl> chosen = dialogs.runSavePanel({QStringLiteral("Export image"),
                                                                 {ImageExportPresenter::fileType(format)},
                                                                 proposedName,
                                                                 ImageExportPresenter::fileExtension(format),
                                                                 FilePanelKind::images});
        // A cancelled panel yields no URL, and so no export.
        if (!chosen)
            return std::nullopt;
        // Not every panel adds the extension, and a name may carry the other format's.
        const QString path = ImageExportPresenter::exportPath(chosen->toLocalFile(), format);
        // mayWriteCorrected is given both the chosen URL and the corrected path; when it answers
        // false the export is dropped just as on cancel.
        if (!mayWriteCorrected(dialogs, FilePanelKind::images, *chosen, QUrl::fromLocalFile(path)))
            return std::nullopt;
        return path;
    };
}

void exportImage(ScreenshotModel& model, ScreenshotFormat format, double quality, double scale,
                 const ExportPathChooser& choosePath)
{
    const std::optional<QString> path =
        choosePath(ImageExportPresenter::proposedFileName(model.sourceURL(), format), format);
    // An empty path counts as a cancel too, so a chooser may signal cancel either way.
    if (!path || path->isEmpty())
        return;
    // Only the model renders and writes; this call hands over the destination and the three
    // choices.
    model.exportImage(QUrl::fromLocalFile(*path), format, quality, scale, false);
}

}  // namespace sablewick
