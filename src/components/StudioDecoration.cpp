#include "components/StudioDecoration.h"

namespace sablewick {

StudioDecoration::StudioDecoration(QWidget* parent)
    : QFocusFrame(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A focus frame keeps its parent from hearing of it; a decoration is an ordinary child, which
    // a layout may hold and must hear of when it goes.
    setAttribute(Qt::WA_NoChildEventsForParent, false);
    setFocusPolicy(Qt::NoFocus);
}

} // namespace sablewick
