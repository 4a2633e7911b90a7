/*
 * Sizes and paints the kit's buttons. StudioStyledButton builds its plate from the variant, layout
 * and destructive role through appearance(), and its symbol and title through paintContent.
 * StudioButton overrides contentWidth and paintContent to add a loading spinner. StudioIconButton
 * shows its symbol alone, or its title in words when symbols are not readable. Setters that can
 * change the size call updateSizing; those that only change colours call update. isInteractive
 * gates hits, keys and painting alike.
 */
#include "components/StudioButton.h"

#include "components/ControlKeys.h"
#include "components/StudioAccessibility.h"
#include "components/StudioIcons.h"
#include "components/StudioPaint.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace sablewick {

namespace {

constexpr int symbolGap = 6;
constexpr int spinnerPixelSize = 12;
constexpr int spinnerSegments = 12;

QColor fadedBy(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

// Draws twelve spokes 30 degrees apart, starting at the top and going clockwise. The spoke at
// phase has age 0 and full ink (0.25 + 0.75 × 12/12 = 1.0). The one just before it has age 11 and
// fades to 0.3125.
void paintSpinner(QPainter& painter, const QRectF& rect, const QColor& ink, int phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = rect.center();
    const double outer = rect.width() / 2;
    for (int i = 0; i < spinnerSegments; ++i) {
        const double angle = 2 * M_PI * i / spinnerSegments;
        const int age = (i - phase + spinnerSegments) % spinnerSegments;
        QPen pen(fadedBy(ink, 0.25 + 0.75 * (spinnerSegments - age) / spinnerSegments), 1.6,
                 Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const QPointF d(std::sin(angle), -std::cos(angle));
        // Each spoke runs from 45% of the radius out to the edge.
        painter.drawLine(c + d * outer * 0.45, c + d * outer);
    }
    painter.restore();
}

} // namespace

StudioStyledButton::StudioStyledButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Before anything announces a change, or Qt makes and keeps its generic interface.
    ensureStudioAccessibility();
    // Hover events let underMouse() drive the hover plate.
    setAttribute(Qt::WA_Hover);
    // Reached by the keyboard only, as desktop buttons are; a click never leaves a focus ring.
    setFocusPolicy(Qt::TabFocus);
    takeControlKeys(this, ControlKeys::pressOrReturn);
    // Sizes for the default member values; the titled constructor sizes again once its members are
    // set.
    updateSizing();
}

StudioStyledButton::StudioStyledButton(const QString& title, StudioButtonVariant variant,
                                       StudioControlSize size, StudioButtonLayout layout,
                                       QWidget* parent)
    : StudioStyledButton(parent)
{
    // The members are assigned directly rather than through the setters, so sizing runs once,
    // below.
    setText(title);
    m_variant = variant;
    m_size = size;
    m_layout = layout;
    updateSizing();
}

void StudioStyledButton::setVariant(StudioButtonVariant variant)
{
    if (m_variant == variant)
        return;
    m_variant = variant;
    // The variant only changes colours, never the size.
    update();
}

void StudioStyledButton::setControlSize(StudioControlSize size)
{
    if (m_size == size)
        return;
    m_size = size;
    updateSizing();
}

void StudioStyledButton::setButtonLayout(StudioButtonLayout layout)
{
    if (m_layout == layout)
        return;
    m_layout = layout;
    updateSizing();
}

void StudioStyledButton::setDestructiveRole(bool destructive)
{
    if (m_destructiveRole == destructive)
        return;
    m_destructiveRole = destructive;
    update();
}

void StudioStyledButton::setSystemImage(const QString& symbol)
{
    if (m_systemImage == symbol)
        return;
    m_systemImage = symbol;
    updateSizing();
}

ButtonAppearance StudioStyledButton::appearance() const
{
    return buttonAppearance(m_variant, m_layout, m_destructiveRole);
}

PlatformControlSize StudioStyledButton::platformControlSize() const
{
    return buttonControlSize(m_size, m_layout);
}

bool StudioStyledButton::showsWordsForSymbol() const
{
    // Words replace the symbol only in the icon layout, only when symbols are not readable, and
    // only when there is an accessible name to show.
    return m_layout == StudioButtonLayout::icon && !studioSymbolsReadable() && !accessibleName().isEmpty();
}

bool StudioStyledButton::showsSymbolAlone() const
{
    return m_layout == StudioButtonLayout::icon && !showsWordsForSymbol();
}

bool StudioStyledButton::showsSymbol() const
{
    if (m_systemImage.isEmpty())
        return false;
    // The words say more than a stand-in that may look like another symbol's.
    return studioSymbolsReadable() || shownTitle().isEmpty();
}

QString StudioStyledButton::shownTitle() const
{
    return showsWordsForSymbol() ? accessibleName() : text();
}

// Called by every change that can alter the width or the height.
void StudioStyledButton::updateSizing()
{
    const int height = metrics(platformControlSize()).height;
    if (showsSymbolAlone()) {
        // A symbol alone gets a square as tall as the control.
        setFixedSize(height, height);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        // Clears the fixed width that an earlier symbol-alone state may have left, before fixing
        // only the height.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setFixedHeight(height);
        setSizePolicy(m_layout == StudioButtonLayout::row ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                      QSizePolicy::Fixed);
    }
    updateGeometry();
    update();
}

QFont StudioStyledButton::labelFont() const
{
    // The icon layout takes its font size from the control size, not from the platform metrics.
    if (m_layout == StudioButtonLayout::icon)
        return studioFont(iconLabelFontPixelSize(m_size), QFont::Medium);
    return studioFont(metrics(platformControlSize()).fontPixelSize, QFont::Normal);
}

int StudioStyledButton::symbolPixelSize() const
{
    // For example, a 10 px icon label font gives a 13 px symbol.
    if (m_layout == StudioButtonLayout::icon)
        return qRound(iconLabelFontPixelSize(m_size) * 1.3);
    return metrics(platformControlSize()).iconPixelSize;
}

int StudioStyledButton::contentWidth() const
{
    const QFontMetrics fm(labelFont());
    const QString title = shownTitle();
    int width = fm.horizontalAdvance(title);
    if (showsSymbol())
        width += symbolPixelSize() + (title.isEmpty() ? 0 : symbolGap);
    return width;
}

QSize StudioStyledButton::sizeHint() const
{
    const int height = metrics(platformControlSize()).height;
    if (showsSymbolAlone())
        return {height, height};
    // With 72 px of content and 10 px padding, the hint is 72 + 20 + 2 = 94 px, but never narrower
    // than the height.
    const int padding = buttonHorizontalPadding(platformControlSize());
    // One spare pixel on each side keeps text from being elided by rounding.
    return {std::max(height, contentWidth() + 2 * padding + 2), height};
}

QSize StudioStyledButton::minimumSizeHint() const
{
    // Equal to the hint, so layouts never squeeze the label below its content.
    return sizeHint();
}

bool StudioStyledButton::hitButton(const QPoint& pos) const
{
    // A button that is not interactive takes no clicks.
    return isInteractive() && QAbstractButton::hitButton(pos);
}

void StudioStyledButton::keyPressEvent(QKeyEvent* event)
{
    if (!isInteractive()) {
        // Ignored, the key goes on to the parent widget instead of pressing this button.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void StudioStyledButton::changeEvent(QEvent* event)
{
    // A new font changes the label width, so the layout must ask for the hint again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void StudioStyledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StudioColors colors = StudioColors::of(this);
    const ButtonAppearance look = appearance();
    const bool interactive = isInteractive();
    if (!interactive)
        painter.setOpacity(disabledControlOpacity);

    // The half-pixel inset puts one-pixel strokes on pixel centres.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.0);
    const bool iconOnly = showsSymbolAlone();
    // A symbol shown alone takes the border of its own layout; an icon button showing words takes
    // the label border.
    const ButtonBorderShape border = buttonBorderShape(iconOnly ? m_layout : StudioButtonLayout::label);
    const QPainterPath shape = controlShape(bounds, border);
    // Hover and press are drawn only while the button is interactive.
    const PlateState state{interactive && underMouse(), interactive && isDown()};

    QColor tint;
    if (look.tint == ButtonTint::red)
        tint = colors.red;
    else if (look.tint == ButtonTint::accent)
        tint = colors.accent;

    QColor ink = colors.label;
    bool filled = false;
    if (look.chrome == ButtonChrome::borderless) {
        paintBorderlessPlate(painter, shape, colors, state);
        if (look.destructive)
            ink = colors.red;
    } else {
        const GlassControlStyle style = nativeGlassControlStyle(colors.glassInputs(), look.prominent);
        paintControlPlate(painter, shape, style, tint, colors, state);
        // The ink flips for contrast only on a prominent plate with a valid tint.
        filled = look.prominent && tint.isValid();
        if (filled)
            ink = StudioColors::inkOn(tint);
    }
    // A filled plate gets a ring drawn in the ink colour, so the ring stands out against the fill.
    if (hasFocus() && filled)
        paintFocusRingOnFill(painter, bounds, border, ink);
    else if (hasFocus())
        paintFocusRing(painter, shape, colors);

    QRectF content = QRectF(rect()).adjusted(0, 0, 0, -0.5);
    if (!iconOnly) {
        const int padding = buttonHorizontalPadding(platformControlSize());
        content = content.adjusted(padding, 0, -padding, 0);
    }
    painter.setFont(labelFont());
    paintContent(painter, content, ink);
}

void StudioStyledButton::paintContent(QPainter& painter, const QRectF& contentRect, const QColor& ink)
{
    const int symbolSize = symbolPixelSize();
    const bool symbol = showsSymbol();
    const QString title = shownTitle();
    const bool iconOnly = showsSymbolAlone();
    const bool titleShown = !iconOnly && !title.isEmpty();
    const double width = std::min<double>(contentWidth(), contentRect.width());
    // The row layout starts at the left; the others centre the content width, clamped to the space
    // available.
    double x = m_layout == StudioButtonLayout::row ? contentRect.left()
                                                   : contentRect.center().x() - width / 2;
    if (iconOnly)
        x = contentRect.center().x() - symbolSize / 2.0;
    if (symbol) {
        const QPixmap pixmap = studioSymbolPixmap(m_systemImage, symbolSize, ink, devicePixelRatioF());
        const QRectF target(x, contentRect.center().y() - symbolSize / 2.0, symbolSize, symbolSize);
        if (!pixmap.isNull())
            painter.drawPixmap(target.topLeft(), pixmap);
        // The title moves past the symbol's slot even when the pixmap is null.
        x += symbolSize + symbolGap;
    }
    if (titleShown) {
        painter.setPen(ink);
        const QRectF textRect(x, contentRect.top(), contentRect.right() - x, contentRect.height());
        const QString shown =
            QFontMetrics(painter.font()).elidedText(title, Qt::ElideRight, qCeil(textRect.width()) + 1);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

StudioButton::StudioButton(const QString& title, const QString& systemImage,
                           StudioButtonVariant variant, StudioControlSize size, QWidget* parent)
    : StudioStyledButton(title, variant, size, StudioButtonLayout::label, parent)
{
    // No accessible name of its own: assistive tools read the title, also after setText().
    setSystemImage(systemImage);
}

StudioButton::StudioButton(const QString& title, QWidget* parent)
    : StudioButton(title, QString(), StudioButtonVariant::secondary, StudioControlSize::regular, parent)
{
}

void StudioButton::setFillsWidth(bool fills)
{
    if (m_fillsWidth == fills)
        return;
    m_fillsWidth = fills;
    setSizePolicy(fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void StudioButton::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    // The description carries the busy state for assistive tools.
    setAccessibleDescription(loading ? inProgressText : QString());
    if (loading) {
        // The timer is made on the first loading and reused after that. At 80 ms a step, one turn
        // of twelve spokes takes 960 ms.
        if (!m_spinnerTimer) {
            m_spinnerTimer = new QTimer(this);
            m_spinnerTimer->setInterval(80);
            connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
                m_spinnerPhase = (m_spinnerPhase + 1) % spinnerSegments;
                update();
            });
        }
        // With reduced motion the spinner stands still; it still says "busy".
        if (!StudioTheme::environment(this).reduceMotion)
            m_spinnerTimer->start();
        // A button held down when loading starts does not stay pressed.
        setDown(false);
    } else if (m_spinnerTimer) {
        m_spinnerTimer->stop();
    }
    updateGeometry();
    update();
}

int StudioButton::contentWidth() const
{
    int width = StudioStyledButton::contentWidth();
    // Adds 12 + 6 = 18 px for the spinner and its gap.
    if (m_loading)
        width += spinnerPixelSize + symbolGap;
    return width;
}

void StudioButton::paintContent(QPainter& painter, const QRectF& contentRect, const QColor& ink)
{
    if (!m_loading) {
        StudioStyledButton::paintContent(painter, contentRect, ink);
        return;
    }
    // While loading, the spinner takes the place of the symbol, and the title is drawn without
    // eliding.
    const double width = std::min<double>(contentWidth(), contentRect.width());
    const double x = contentRect.center().x() - width / 2;
    paintSpinner(painter,
                 QRectF(x, contentRect.center().y() - spinnerPixelSize / 2.0, spinnerPixelSize,
                        spinnerPixelSize),
                 ink, m_spinnerPhase);
    const double textLeft = x + spinnerPixelSize + symbolGap;
    painter.setPen(ink);
    painter.drawText(QRectF(textLeft, contentRect.top(), contentRect.right() - textLeft,
                            contentRect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

StudioIconButton::StudioIconButton(const QString& title, const QString& systemImage,
                                   StudioButtonVariant variant, StudioControlSize size, QWidget* parent)
    : StudioStyledButton(QString(), variant, size, StudioButtonLayout::icon, parent)
{
    setTitleAndSymbol(title, systemImage);
}

void StudioIconButton::setTitleAndSymbol(const QString& title, const QString& systemImage)
{
    setToolTip(title);
    setAccessibleName(title);
    setSystemImage(systemImage);
    // Shown in words, a new title needs another width.
    updateSizing();
}

} // namespace sablewick
