#pragma once

#include <QFocusFrame>

namespace sablewick {

// A widget that only repeats for the eye what its neighbour already tells assistive tools (a
// caption under a labelled control, a check mark over a selected tile). It is left out of the
// accessible tree altogether, so a screen reader never meets it beside the control it repeats:
// Qt's accessibility passes over focus frames, the kind of widget it knows to be drawn over or
// beside another, and a decoration is one (without a widget to frame). It takes no clicks.
class StudioDecoration : public QFocusFrame {
    Q_OBJECT

public:
    explicit StudioDecoration(QWidget* parent);
};

} // namespace sablewick
