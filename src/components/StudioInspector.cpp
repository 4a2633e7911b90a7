/*
 * Builds an inspector panel: a header (symbol, heading title, wrapping subtitle) above a frameless
 * scroll view. The scroll view's only widget is a themed canvas that holds the current content
 * above a stretch. setHeader refreshes the three header parts and the panel's accessible name.
 * setContent wraps each new content widget in a fresh canvas and deletes the previous canvas with
 * everything still in it. StudioFormSection groups rows on a rounded panel under an optional
 * caption, and its paintEvent draws that panel and the one-pixel rules that addRow slots in
 * between rows.
 */
#include "components/StudioInspector.h"

#include "components/StudioAccessibility.h"
#include "components/StudioLabel.h"
#include "components/StudioPaint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace sablewick {

namespace {

constexpr int headerSymbolSize = 16;

// The form's backdrop and the panels of its sections are drawn with the theme's colours.
class FormCanvas final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Reads the theme on every paint, so the backdrop follows light and dark switches without
    // being rebuilt.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const StudioColors colors = StudioColors::of(this);
        painter.fillRect(rect(), colors.window);
    }
};

} // namespace

// Holds the three header widgets, which StudioInspector sets directly through these public
// pointers; all three are children of the header and go with it.
class StudioInspector::Header final : public QWidget {
public:
    explicit Header(QWidget* parent)
        : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(22, 18, 22, 14);
        column->setSpacing(5);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(7);
        symbol = new StudioSymbolView(QString(), headerSymbolSize, StudioLabelRole::accent, this);
        title = new StudioLabel(QString(), StudioTextStyle::headline, StudioLabelRole::primary, this);
        markAsAccessibleHeading(title);
        titleRow->addWidget(symbol);
        // Only the title stretches, so the symbol keeps its size at the left and a long title
        // takes the remaining width.
        titleRow->addWidget(title, 1);
        column->addLayout(titleRow);
        subtitle = new StudioLabel(QString(), StudioTextStyle::caption, StudioLabelRole::secondary, this);
        subtitle->setWordWrap(true);
        column->addWidget(subtitle);
        // The header is as tall as its wrapped subtitle needs at its width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    StudioSymbolView* symbol;
    StudioLabel* title;
    StudioLabel* subtitle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const StudioColors colors = StudioColors::of(this);
        // The fill is the opaque window colour when inspectorHeaderBackground picks opaqueWindow
        // for the current glass inputs, otherwise the translucent material fill; either way the
        // bottom pixel row is a separator line.
        const bool opaque = inspectorHeaderBackground(colors.glassInputs()) == HeaderBackground::opaqueWindow;
        painter.fillRect(rect(), opaque ? colors.window : colors.materialFill);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), colors.separator);
    }
};

// updateGeometry makes the enclosing layout ask sizeHint again; a width of zero or less hands the
// width back to QWidget's own hint.
void StudioInspector::setIdealWidth(int width)
{
    m_idealWidth = width;
    updateGeometry();
}

QSize StudioInspector::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // For example, an ideal width of 320 gives a hint 320 wide whatever the content asks for, with
    // the layout's height kept.
    if (m_idealWidth > 0)
        hint.setWidth(m_idealWidth);
    return hint;
}

StudioInspector::StudioInspector(const QString& title, const QString& symbol, const QString& subtitle,
                                 QWidget* parent)
    : QWidget(parent)
    , m_header(new Header(this))
    , m_scroll(new QScrollArea(this))
{
    // The header keeps its natural height, and the scroll view's stretch of 1 gives it all the
    // height left over.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal bar, the canvas is always as wide as the viewport,
    // so content is squeezed to fit rather than scrolled sideways.
    m_scroll->setWidgetResizable(true);
    // Tab goes to the controls inside, which the view scrolls into sight; the view itself would
    // be a stop that shows nothing.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);
    // An empty placeholder is installed at once, so content() and the scroll view's widget are set
    // from construction on.
    setHeader(title, symbol, subtitle);
    setContent(new QWidget);
}

void StudioInspector::setHeader(const QString& title, const QString& symbol, const QString& subtitle)
{
    m_header->title->setText(title);
    m_header->symbol->setSymbol(symbol);
    m_header->subtitle->setText(subtitle);
    // A new subtitle may wrap onto more or fewer lines: the column lays the header out again.
    m_header->updateGeometry();
    // The panel's accessible name follows the title on every change.
    setAccessibleName(title);
}

void StudioInspector::setContent(QWidget* content)
{
    // A new canvas for each call; the scroll view takes ownership of it below.
    auto* canvas = new FormCanvas;
    auto* column = new QVBoxLayout(canvas);
    column->setContentsMargins(16, 14, 16, 18);
    column->setSpacing(14);
    column->addWidget(content);
    // The stretch keeps short content at the top of the viewport instead of spreading it out.
    column->addStretch(1);
    m_content = content;
    // The content is already reparented into the new canvas before the old canvas is deleted, so
    // passing the current content again keeps it alive; any other earlier content is deleted with
    // the old canvas.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(canvas);
}

QWidget* StudioInspector::header() const
{
    return m_header;
}

QWidget* StudioInspector::content() const
{
    return m_content;
}

// The caption label exists only for a non-empty caption; rows go into m_rows inside m_panel, the
// area that paintEvent outlines.
StudioFormSection::StudioFormSection(const QString& caption, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!caption.isEmpty()) {
        auto* label = new StudioLabel(caption, StudioTextStyle::subheadline, StudioLabelRole::secondary, this);
        label->setTextStyle(StudioTextStyle::subheadline, QFont::DemiBold);
        label->setContentsMargins(6, 0, 0, 0);
        column->addWidget(label);
    }
    m_panel = new QWidget(this);
    m_rows = new QVBoxLayout(m_panel);
    m_rows->setContentsMargins(12, 6, 12, 6);
    m_rows->setSpacing(0);
    column->addWidget(m_panel);
}

// The label sits at the left and the stretch pushes the control to the right edge; the finished
// row is then added like any other widget.
void StudioFormSection::addRow(const QString& label, QWidget* control)
{
    auto* row = new QWidget(m_panel);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    layout->addWidget(new StudioLabel(label, StudioTextStyle::body, StudioLabelRole::primary, row));
    layout->addStretch(1);
    layout->addWidget(control);
    addRow(row);
}

void StudioFormSection::addRow(QWidget* widget)
{
    // A rule comes before every row but the first; for a third row the count is 3 (row, rule,
    // row), so a rule is added. The object name is how paintEvent finds the rules again.
    if (m_rows->count() > 0) {
        auto* rule = new QWidget(m_panel);
        rule->setFixedHeight(1);
        rule->setObjectName(QStringLiteral("studioFormRule"));
        m_rows->addWidget(rule);
    }
    widget->setParent(m_panel);
    // A widget keeps its own margins only if it has a layout and a non-zero top contents margin.
    // Otherwise, including rows built by the labelled overload (whose 6-pixel spacing is on the
    // layout, not the widget), it gets 4 pixels above and below.
    if (widget->layout() == nullptr || widget->contentsMargins().top() == 0)
        widget->setContentsMargins(0, 4, 0, 4);
    m_rows->addWidget(widget);
}

void StudioFormSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StudioColors colors = StudioColors::of(this);
    // The half-pixel inset puts the one-pixel pen on pixel centres, so the outline stays sharp.
    const QRectF panel = QRectF(m_panel->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool dark = colors.environment.isDark();
    painter.setPen(QPen(colors.separator, 1));
    // Translucent white: faint (alpha 14) over a dark window, nearly opaque (alpha 200) in light.
    painter.setBrush(dark ? QColor(255, 255, 255, 14) : QColor(255, 255, 255, 200));
    painter.drawRoundedRect(panel, 9, 9);
    // Rules are plain widgets that only reserve a one-pixel slot; their geometry is relative to
    // the panel, so it is moved by the panel's position into the section's coordinates.
    for (const QWidget* rule : m_panel->findChildren<QWidget*>(QStringLiteral("studioFormRule"))) {
        const QRect r = rule->geometry().translated(m_panel->pos());
        painter.fillRect(QRectF(r.left(), r.top(), r.width(), 1), colors.separator);
    }
}

} // namespace sablewick
