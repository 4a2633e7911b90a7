/*
 * A vertical column of tool items stacked from the top, with a stretch below. Each item is a cell
 * holding an icon toggle over a caption. Each item brings its own active getter and setter. The
 * toggle's binding wraps the setter so that any write repaints the whole rail, since turning one
 * item on may turn another off. Captions call the same getter at paint time to pick their weight
 * and colour.
 */
#include "components/StudioToolRail.h"

#include "components/StudioDecoration.h"
#include "components/StudioIconToggle.h"
#include "components/StudioPaint.h"

#include <QPainter>
#include <QVBoxLayout>

namespace sablewick {

namespace {

constexpr int captionPixelSize = 10;

// The caption under a rail item: semibold and primary while lit, regular and secondary otherwise.
// The toggle above already carries the title for assistive tools.
class RailCaption final : public StudioDecoration {
public:
    RailCaption(QString text, std::function<bool()> active, QWidget* parent)
        : StudioDecoration(parent)
        , m_text(std::move(text))
        , m_active(std::move(active))
    {
        // Measured with the semibold face that the caption uses while active.
        const QFontMetrics fm(studioFont(captionPixelSize, QFont::DemiBold));
        setFixedHeight(fm.height());
        setMinimumWidth(fm.horizontalAdvance(m_text));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const StudioColors colors = StudioColors::of(this);
        // The state is read at each paint, never stored, so a repaint alone brings the caption up
        // to date.
        const bool active = m_active();
        painter.setFont(studioFont(captionPixelSize, active ? QFont::DemiBold : QFont::Normal));
        painter.setPen(active ? colors.label : colors.secondaryLabel);
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    std::function<bool()> m_active;
};

} // namespace

StudioToolRail::StudioToolRail(std::vector<Item> items, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, topPadding, 0, 0);
    layout->setSpacing(itemSpacing);
    for (const Item& item : m_items) {
        auto* cell = new QWidget(this);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 3, 0, 3);
        cellLayout->setSpacing(5);
        // Writing through the toggle repaints the whole rail: another item may have gone dark.
        StudioBinding<bool> binding{item.active.get, [this, set = item.active.set](const bool& on) {
                                        set(on);
                                        // Runs after the item's setter, so every widget repaints
                                        // with the new state.
                                        refresh();
                                    }};
        auto* toggle = new StudioIconToggle(item.title, item.symbol, binding,
                                            StudioControlSize::regular, cell);
        cellLayout->addWidget(toggle, 0, Qt::AlignHCenter);
        cellLayout->addWidget(new RailCaption(item.title, item.active.get, cell), 0, Qt::AlignHCenter);
        layout->addWidget(cell, 0, Qt::AlignHCenter);
        // m_toggles follows the order of m_items.
        m_toggles.push_back(toggle);
    }
    // The stretch packs the items at the top rather than spreading them down the rail.
    layout->addStretch(1);
}

bool StudioToolRail::isActive(int index) const
{
    // at() throws out_of_range for a bad index; a negative one becomes huge after the cast and
    // throws too.
    return m_items.at(static_cast<std::size_t>(index)).active.get();
}

void StudioToolRail::refresh()
{
    update();
    // findChildren searches recursively, so every toggle and caption repaints and calls its getter
    // again.
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

} // namespace sablewick
