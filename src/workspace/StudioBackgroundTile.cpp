/*
 * Lays out background tiles: AdaptiveGrid places a list of widgets it owns in as many equal
 * columns as its width allows, and StudioBackgroundTile is a tile button that stacks a
 * fixed-height preview over a centred, elided caption. The grid asks for height-for-width, so its
 * parent layout first chooses a width and then asks heightForWidth for the height. Each column
 * count and width comes from the grid's Metrics, and the tile's size hints use the backgroundTiles
 * metrics so that one tile fits any column the grid can make.
 */
#include "workspace/StudioBackgroundTile.h"

#include "components/StudioSelectionBadge.h"
#include "components/StudioElidedLabel.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sablewick {

AdaptiveGrid::AdaptiveGrid(Metrics metrics, QWidget* parent) : QWidget(parent), m_metrics(metrics)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag, layouts never call heightForWidth and the grid gets a height that ignores
    // its row count.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveGrid::setCells(const std::vector<QWidget*>& cells)
{
    // Every earlier cell is deleted here, so the grid owns each widget it is handed.
    for (QWidget* old : m_cells)
        delete old;
    m_cells = cells;
    for (QWidget* cell : m_cells) {
        cell->setParent(this);
        cell->show();
    }
    // updateGeometry makes the parent ask for the new height; layoutCells places the cells now,
    // since the size may not change and so no resize event may come.
    updateGeometry();
    layoutCells();
}

AdaptiveGrid::Columns AdaptiveGrid::columnsFor(double width) const
{
    // Zero, negative or NaN widths give one column of zero width, so the divisions below never see
    // a zero count.
    if (!(width > 0))
        return {1, 0};
    const double gap = m_metrics.columnSpacing;
    // Each column takes its minimum plus one gap, and the last column needs no gap. For example,
    // with width 500, gap 10 and minimumColumn 150: floor(510 / 160) = 3 columns, and share = (500
    // - 20) / 3 = 160, then capped at maximumColumn. A width below the minimum still gets one
    // column, narrower than the minimum.
    const int count = std::max(1, int(std::floor((width + gap) / (m_metrics.minimumColumn + gap))));
    const double share = (width - gap * (count - 1)) / count;
    return {count, std::min(share, m_metrics.maximumColumn)};
}

int AdaptiveGrid::cellHeight() const
{
    int height = 0;
    for (const QWidget* cell : m_cells)
        height = std::max({height, cell->sizeHint().height(), cell->minimumSize().height()});
    return height;
}

int AdaptiveGrid::heightForWidth(int width) const
{
    if (m_cells.empty())
        return 0;
    const Columns columns = columnsFor(width);
    // Ceiling division: 7 cells in 3 columns need 3 rows.
    const int rows = (int(m_cells.size()) + columns.count - 1) / columns.count;
    // For example, 3 rows of 100 with a rowSpacing of 8 give 3 × 100 + 2 × 8 = 316.
    return int(std::ceil(rows * cellHeight() + (rows - 1) * m_metrics.rowSpacing));
}

QSize AdaptiveGrid::sizeHint() const
{
    // The preferred width holds three full-width columns and the two gaps between them.
    const int width = int(3 * m_metrics.maximumColumn + 2 * m_metrics.columnSpacing);
    return {width, heightForWidth(width)};
}

QSize AdaptiveGrid::minimumSizeHint() const
{
    // The least width, but not the height of that width: its height follows the width it is
    // given. A minimum of one column stacked down would hold every column of the form above it
    // (and the scroll area around it) to that height, a long blank run below the last cell.
    return {int(m_metrics.minimumColumn), heightForWidth(sizeHint().width())};
}

void AdaptiveGrid::resizeEvent(QResizeEvent*)
{
    layoutCells();
}

void AdaptiveGrid::layoutCells()
{
    const Columns columns = columnsFor(width());
    const double used = columns.count * columns.width + (columns.count - 1) * m_metrics.columnSpacing;
    // When maximumColumn caps the column width, the leftover space is split evenly on both sides,
    // so the grid stays centred.
    const double left = (width() - used) / 2;
    const int height = cellHeight();
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const int row = int(i) / columns.count;
        const int column = int(i) % columns.count;
        const double x = left + column * (columns.width + m_metrics.columnSpacing);
        const int x0 = int(std::round(x));
        const int y0 = int(std::round(row * (height + m_metrics.rowSpacing)));
        // The width is the rounded right edge minus the rounded left edge, so neighbouring cells
        // meet without overlap or a one-pixel gap from rounding.
        m_cells[i]->setGeometry(x0, y0, int(std::round(x + columns.width)) - x0, height);
    }
}

StudioBackgroundTile::StudioBackgroundTile(const QString& title, bool selected, QWidget* preview, QWidget* parent)
    : StudioTileButton(selected, parent), m_title(title)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The preview gets exactly this area and is clipped to it.
    m_area = new QWidget(this);
    // The area and the preview let clicks through, so presses reach the tile button itself.
    m_area->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_area->setFixedHeight(previewHeight);
    auto* areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_preview = preview;
    m_preview->setParent(m_area);
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    areaLayout->addWidget(m_preview);
    column->addWidget(m_area);
    m_label = new StudioElidedLabel(title, StudioTextStyle::caption2, StudioLabelRole::secondary, this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setContentsMargins(5, 7, 5, 7);
    column->addWidget(m_label);
    setToolTip(title);
    setAccessibleName(title);
    // Applies the label role and the badge for the starting state, the same way a later selection
    // change does.
    setSelected(selected);
}

void StudioBackgroundTile::setSelected(bool selected)
{
    StudioTileButton::setSelected(selected);
    m_label->setRole(selected ? StudioLabelRole::accent : StudioLabelRole::secondary);
    studioSelectionBadge(m_area, selected);
}

QString StudioBackgroundTile::shownTitle() const
{
    return m_label->shownText();
}

QSize StudioBackgroundTile::sizeHint() const
{
    // Heights match minimumSizeHint; only the width differs, taking the largest and smallest grid
    // column.
    return {int(AdaptiveGrid::backgroundTiles.maximumColumn), previewHeight + m_label->minimumSizeHint().height()};
}

QSize StudioBackgroundTile::minimumSizeHint() const
{
    return {int(AdaptiveGrid::backgroundTiles.minimumColumn), previewHeight + m_label->minimumSizeHint().height()};
}

}  // namespace sablewick
