/*
 * Shows an export's progress in a fixed-width panel and, after a failure, its reason in place of
 * the bar. Every text comes from ExportProgressText: setProgress applies the texts of make, and
 * showFailure applies those of failed. The m_failed flag ties the two together. showFailure sets
 * it and hides the bar row, and the next setProgress clears it and brings that row back. The
 * single button emits cancelRequested during an export and closeRequested once a failure is shown.
 */
#include "mainwindow/ExportProgressPanel.h"

#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioPaint.h"
#include "mainwindow/ExportProgressText.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sablewick {

ExportProgressPanel::ExportProgressPanel(QWidget* parent) : QWidget(parent)
{
    // A width of 390 with margins of 27 on each side leaves 336 pixels of content, and the fixed
    // label sizes below are worked out from that.
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(27, 27, 27, 27);
    column->setSpacing(17);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new StudioSymbolView(QStringLiteral("square.and.arrow.up"), 20, StudioLabelRole::accent, this));
    m_title = new StudioLabel(QString(), StudioTextStyle::title, StudioLabelRole::primary, this);
    m_title->setFont(studioFont(21, QFont::DemiBold));
    header->addWidget(m_title, 1);
    column->addLayout(header);

    m_bar = new QProgressBar(this);
    // A range of 0 to 1000 gives the bar tenths of a percent, finer than the whole-percent label
    // beside it.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Export progress"));
    column->addWidget(m_bar);

    auto* phaseRow = new QHBoxLayout;
    phaseRow->setSpacing(8);
    m_phase = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, this);
    m_percent = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, this);
    // Texts change with every percent: labels of fixed size take new text without laying the
    // sheet out again, which would cost the main thread a frame each time.
    const int percentWidth = m_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 2;
    const int lineHeight = m_percent->fontMetrics().height();
    m_percent->setFixedSize(percentWidth, lineHeight);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The phase label takes the row's width minus the percent label and the spacing: 390 - 54 -
    // percentWidth - 8.
    m_phase->setFixedSize(panelWidth - 2 * 27 - percentWidth - phaseRow->spacing(), lineHeight);
    // The title gets the header's width minus the 20-pixel symbol and the 12-pixel spacing, one
    // line high, so a new title never resizes the header.
    m_title->setFixedSize(panelWidth - 2 * 27 - 20 - header->spacing(), m_title->fontMetrics().height());
    phaseRow->addWidget(m_phase, 1);
    phaseRow->addWidget(m_percent);
    column->addLayout(phaseRow);
    // A failure's reason may name a long folder: it wraps, and the sheet grows to hold it.
    m_reason = new StudioLabel(QString(), StudioTextStyle::callout, StudioLabelRole::primary, this);
    m_reason->setWordWrap(true);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_reason->setFixedWidth(panelWidth - 2 * 27);
    m_reason->hide();
    column->addWidget(m_reason);

    m_cancel = new StudioButton(QString(), QString(), StudioButtonVariant::secondary, StudioControlSize::regular, this);
    // The button's meaning is decided by m_failed when it is clicked, not when it is connected.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_failed)
            emit closeRequested();
        else
            emit cancelRequested();
    });
    column->addWidget(m_cancel, 0, Qt::AlignRight);

    // The panel starts with the texts for zero progress rather than with blank labels.
    setProgress(0, false);
}

void ExportProgressPanel::setProgress(double progress, bool cancelling)
{
    const ExportProgressText text = ExportProgressText::make(progress, cancelling);
    // std::exchange reads and clears the flag in one step, so only the first setProgress after a
    // failure undoes the hiding that showFailure did.
    if (std::exchange(m_failed, false)) {
        m_reason->hide();
        m_reason->clear();
        m_bar->show();
        m_phase->show();
        m_percent->show();
    }
    m_title->setText(text.title);
    // The bar is set from the raw progress, so it repeats the clamp that make applies. For
    // example, 0.4237 gives 423.7, rounded to 424 of 1000, while the label reads a truncated 42%.
    m_bar->setValue(static_cast<int>(std::lround(std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0) * 1000)));
    m_bar->setAccessibleDescription(text.accessibleValue);
    m_phase->setText(text.phase);
    m_percent->setText(text.percentText);
    m_cancel->setText(text.buttonTitle);
    m_cancel->setAccessibleName(text.buttonTitle);
    // The button is disabled while cancelling, so a second cancel cannot be requested.
    m_cancel->setEnabled(text.buttonEnabled);
}

void ExportProgressPanel::showFailure(const QString& reason)
{
    const ExportProgressText text = ExportProgressText::failed(reason);
    m_failed = true;
    m_title->setText(text.title);
    m_bar->hide();
    m_phase->hide();
    m_percent->hide();
    // failed puts the reason in the phase field, so it is read from there.
    m_reason->setText(text.phase);
    m_reason->setAccessibleName(text.phase);
    m_reason->show();
    m_cancel->setText(text.buttonTitle);
    m_cancel->setAccessibleName(text.buttonTitle);
    // The button is enabled even if cancelling had disabled it, because after a failure it closes
    // the panel.
    m_cancel->setEnabled(true);
    // Focusing the button lets the keyboard close the panel right away.
    m_cancel->setFocus();
}

QString ExportProgressPanel::title() const { return m_title->text(); }
QString ExportProgressPanel::phase() const { return m_phase->text(); }
QString ExportProgressPanel::percentText() const { return m_percent->text(); }
// m_reason is cleared only by the next setProgress, so the flag, not the label, decides whether a
// reason is reported.
QString ExportProgressPanel::reason() const { return m_failed ? m_reason->text() : QString(); }

}  // namespace sablewick
