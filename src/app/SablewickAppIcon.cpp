#include "app/SablewickAppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The picture is compiled into this library; a static library's resources are registered by hand.
static void registerIconResource()
{
    Q_INIT_RESOURCE(sablewick_icon);
}

namespace sablewick {

QIcon sablewickApplicationIcon()
{
    registerIconResource();
    QSvgRenderer renderer(QStringLiteral(":/sablewick/sablewick.svg"));
    if (!renderer.isValid())
        return {};
    // Drawn at the sizes window managers and task bars ask for, without an icon engine plugin.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace sablewick
