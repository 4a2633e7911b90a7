/*
 * Paints text cut to the label's width. shownText breaks the text into whole lines at word
 * boundaries, at most one fewer than allowed, and elides whatever remains into the last line with
 * the chosen mode. The label takes no mouse input, may be squeezed to any width, and is fixed at
 * the height of its line count. A text change updates the accessible name and geometry; role and
 * elide mode changes only repaint.
 */
#include "components/StudioElidedLabel.h"

#include "components/StudioPaint.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace sablewick {

StudioElidedLabel::StudioElidedLabel(const QString& text, StudioTextStyle style, StudioLabelRole role, QWidget* parent)
    : QWidget(parent), m_text(text), m_role(role)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(studioFont(style));
    // Ignored horizontally so layouts may squeeze it below its text's width, which the eliding
    // handles; fixed vertically at the minimum hint's height.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void StudioElidedLabel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StudioElidedLabel::setRole(StudioLabelRole role)
{
    if (m_role == role)
        return;
    m_role = role;
    update();
}

void StudioElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

void StudioElidedLabel::setMaximumLines(int lines)
{
    // Zero or negative counts become a single line.
    m_lines = std::max(lines, 1);
    updateGeometry();
    update();
}

QString StudioElidedLabel::shownText() const
{
    const int width = std::max(contentsRect().width(), 0);
    // The lines before the last break where the text would; the last takes the rest, cut.
    QStringList lines;
    int rest = 0;
    if (m_lines > 1) {
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < m_lines - 1;
             line = layout.createLine()) {
            line.setLineWidth(width);
            // A line that reaches the end of the text is not taken, so the remainder stays
            // together for the last, elided line.
            if (line.textStart() + line.textLength() >= m_text.size())
                break;  // the rest fits on this line: it is the last
            lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
            // rest marks where the last line begins.
            rest = line.textStart() + line.textLength();
        }
        layout.endLayout();
    }
    // With one line, rest stays 0 and the whole text is elided on a single line.
    lines << fontMetrics().elidedText(m_text.mid(rest), m_elideMode, width);
    return lines.join(QLatin1Char('\n'));
}

QSize StudioElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Asks for the whole text's width on one line and for the height of all allowed lines.
    return {fontMetrics().horizontalAdvance(m_text) + m.left() + m.right(), minimumSizeHint().height()};
}

QSize StudioElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // e.g. three lines: one line's height plus two line spacings, plus the top and bottom margins.
    return {0, fontMetrics().height() + (m_lines - 1) * fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

void StudioElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(studioLabelColor(this, m_role));
    painter.drawText(contentsRect(), int(m_alignment), shownText());
}

}  // namespace sablewick
