#include "platform/screen/DisplayLayout.h"

#include <algorithm>
#include <cmath>

namespace sablewick {

const DisplayInfo* DisplayLayout::main() const
{
    if (displays.empty())
        return nullptr;
    auto primary = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.primary; });
    return primary != displays.end() ? &*primary : &displays.front();
}

const DisplayInfo* DisplayLayout::find(std::uint32_t id) const
{
    auto it = std::find_if(displays.begin(), displays.end(), [id](const DisplayInfo& d) { return d.id == id; });
    return it != displays.end() ? &*it : nullptr;
}

QRectF DisplayLayout::globalFrame(const QRect& geometry) const
{
    return QRectF(geometry.x(), root.height() - geometry.y() - geometry.height(), geometry.width(), geometry.height());
}

QPointF DisplayLayout::globalPoint(QPoint pixel) const
{
    return {pixel.x() + 0.5, root.height() - pixel.y() - 0.5};
}

QPoint DisplayLayout::pixelAt(QPointF global) const
{
    return {static_cast<int>(std::floor(global.x())), static_cast<int>(std::floor(root.height() - global.y()))};
}

}  // namespace sablewick
