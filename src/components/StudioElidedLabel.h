#pragma once

#include "components/StudioLabel.h"

#include <QWidget>

namespace sablewick {

// One line of text in a kit text style and colour role, cut where it does not fit: in the middle
// by default, so both ends of a file name or a long title stay readable. It may be given more
// lines, which it fills at word boundaries before its last is cut.
class StudioElidedLabel final : public QWidget {
    Q_OBJECT

public:
    StudioElidedLabel(const QString& text, StudioTextStyle style, StudioLabelRole role, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setRole(StudioLabelRole role);
    // The text as it is drawn now, with its ellipsis.
    QString shownText() const;
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    // A sentence reads better cut at its end.
    void setElideMode(Qt::TextElideMode mode);
    // How many lines the text may take; the label is as tall as that many, its text centred in it.
    void setMaximumLines(int lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    StudioLabelRole m_role;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::TextElideMode m_elideMode = Qt::ElideMiddle;
    int m_lines = 1;
};

}  // namespace sablewick
