// What assistive tools learn of the kit's selectable controls, headings and decorations.
#include "KitTestSupport.h"

#include "components/StudioAccentPicker.h"
#include "components/StudioAccessibility.h"
#include "components/StudioColorSwatch.h"
#include "components/StudioIconToggle.h"
#include "components/StudioInspector.h"
#include "components/StudioMusicRow.h"
#include "components/StudioSelectionBadge.h"
#include "components/StudioTile.h"
#include "components/StudioToolRail.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace sablewick {
namespace {

using namespace sablewick::test;

const QColor accent(0x00AD83);

QAccessible::State stateOf(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->state() : QAccessible::State();
}

TEST(StudioAccessibility, SelectedSwatchesAndTilesCarryTheSelectedState)
{
    MemoryPreferencesStore store;
    auto system = std::make_shared<FakeSystemAppearance>();
    AppPreferences preferences{store, system};
    Host host(environment(StudioColorScheme::light, accent), {480, 600});
    auto* swatch = host.add(new StudioColorSwatch(QColor(0x36E6B3), QStringLiteral("Mint"), true));
    auto* tile = host.add(new StudioTileButton(false));
    auto* row = host.add(new StudioMusicRow(QStringLiteral("Daybreak"), QStringLiteral("Bright pulse."), false, false,
                                            {}, {}));
    auto* picker = host.add(new StudioAccentPicker(preferences, system));
    host.show();

    struct Case {
        const char* name;
        QWidget* widget;
        std::function<bool()> isSelected;
        std::function<void(bool)> select;
    };
    const Case cases[] = {
        {"swatch", swatch, [&] { return swatch->isSelected(); }, [&](bool on) { swatch->setSelected(on); }},
        {"tile", tile, [&] { return tile->isSelected(); }, [&](bool on) { tile->setSelected(on); }},
        {"music tile", row->tile(), [&] { return row->tile()->isSelected(); }, [&](bool on) { row->setSelected(on); }},
        {"accent tile", picker->tile(StudioAccent::mint), [&] { return picker->tile(StudioAccent::mint)->isSelected(); },
         [&](bool on) { preferences.setAccent(on ? StudioAccent::mint : StudioAccent::blue); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool on : {true, false, true}) {
            c.select(on);
            ASSERT_EQ(c.isSelected(), on);
            const QAccessible::State state = stateOf(c.widget);
            EXPECT_TRUE(state.selectable);
            EXPECT_EQ(bool(state.selected), on);
        }
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.widget)->role(), QAccessible::Button);
    }
    // Selected from the start, as lists build them, it is selected for assistive tools at once.
    EXPECT_TRUE(stateOf(host.add(new StudioTileButton(true))).selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picker->tile(StudioAccent::mint))->text(QAccessible::Name),
              QStringLiteral("Mint accent"));
}

TEST(StudioAccessibility, InspectorTitleIsAHeading)
{
    Host host(environment(StudioColorScheme::dark, accent), {300, 260});
    auto* inspector = host.add(new StudioInspector(QStringLiteral("Canvas"), QStringLiteral("photo"),
                                                   QStringLiteral("Background and frame.")));
    host.show();
    int headings = 0;
    for (QLabel* label : inspector->header()->findChildren<QLabel*>()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(accessible, nullptr);
        if (accessible->role() != QAccessible::Heading)
            continue;
        ++headings;
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Canvas"));
    }
    EXPECT_EQ(headings, 1) << "the title, not the subtitle";
}

// Every object a screen reader meets walking down from the window.
void collectAccessibleTree(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& into)
{
    if (!node)
        return;
    into.push_back(node);
    for (int i = 0; i < node->childCount(); ++i)
        collectAccessibleTree(node->child(i), into);
}

// The badge repeats the tile's selected state and a caption the toggle's title: a screen reader
// walking the window never meets either, while the tile and the toggles stay where they were.
TEST(StudioAccessibility, BadgeAndRailCaptionsAreLeftOutOfTheTree)
{
    Host host(environment(StudioColorScheme::light, accent), {200, 400});
    auto* tile = host.add(new StudioTileButton(true));
    tile->setFixedSize(96, 64);
    int page = 0;
    bool shown = true;
    auto* rail = host.add(StudioToolRail::make<int>(
        StudioBinding<int>::to(page), StudioBinding<bool>::to(shown), std::vector<int>{0, 1},
        [](int p) { return QStringLiteral("Page %1").arg(p); }, [](int) { return QStringLiteral("scope"); }, {}));
    host.show();
    studioSelectionBadge(tile, true);
    auto* badge = tile->findChild<QWidget*>(QStringLiteral("studioSelectionBadge"));
    ASSERT_NE(badge, nullptr);
    ASSERT_TRUE(badge->isVisible());

    std::vector<QWidget*> decorations{badge};
    for (QWidget* widget : rail->findChildren<QWidget*>()) {
        const bool insideToggle = qobject_cast<StudioIconToggle*>(widget) || qobject_cast<StudioIconToggle*>(widget->parentWidget());
        if (!insideToggle && widget->findChildren<QWidget*>().isEmpty())
            decorations.push_back(widget);  // a caption: the one leaf of a rail item that is not its toggle
    }
    ASSERT_EQ(decorations.size(), 3u) << "the badge and two captions";

    std::vector<QAccessibleInterface*> tree;
    collectAccessibleTree(QAccessible::queryAccessibleInterface(host.window.get()), tree);
    const auto met = [&](const QObject* object) {
        return std::any_of(tree.begin(), tree.end(), [&](QAccessibleInterface* node) { return node->object() == object; });
    };
    for (QWidget* decoration : decorations)
        EXPECT_FALSE(met(decoration)) << decoration->metaObject()->className() << " is in the tree";
    EXPECT_TRUE(met(tile));
    for (int i = 0; i < rail->count(); ++i) {
        EXPECT_TRUE(met(rail->toggle(i)));
        const QString title = QStringLiteral("Page %1").arg(i);
        EXPECT_EQ(std::count_if(tree.begin(), tree.end(),
                                [&](QAccessibleInterface* node) { return node->text(QAccessible::Name) == title; }),
                  1)
            << "only the toggle reads " << title.toStdString();
    }
    // Each node's parent finds it among its children: the tree holds together without them.
    for (QAccessibleInterface* node : tree) {
        if (QAccessibleInterface* parent = node->parent(); parent && node->object() != host.window.get()) {
            EXPECT_GE(parent->indexOfChild(node), 0) << node->object()->metaObject()->className();
        }
    }
}

// An assistive tool counts a scroll area's children, then asks for each by its index; a scroll bar
// that goes in between (its window put away for a recording) leaves an index past the end, which
// is answered with nothing, not read past the list. The children are Qt's: the viewport, then the
// scroll bar shown.
TEST(StudioAccessibility, AScrollAreaAnswersNothingPastItsChildren)
{
    ensureStudioAccessibility();
    QScrollArea area;
    area.resize(200, 150);
    auto* content = new QWidget;
    content->setMinimumSize(150, 600);
    area.setWidget(content);
    area.show();
    ASSERT_TRUE(area.verticalScrollBar()->isVisible());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(accessible, nullptr);
    ASSERT_EQ(accessible->childCount(), 2);
    EXPECT_EQ(accessible->child(0)->object(), area.viewport());
    QAccessibleInterface* bar = accessible->child(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->object(), area.verticalScrollBar()->parentWidget());
    EXPECT_EQ(accessible->indexOfChild(bar), 1);

    area.hide();
    EXPECT_EQ(accessible->childCount(), 1);
    for (const int index : {1, 2, 64, -1})
        EXPECT_EQ(accessible->child(index), nullptr) << "index " << index;
    EXPECT_EQ(accessible->indexOfChild(bar), -1);
    EXPECT_EQ(accessible->child(0)->object(), area.viewport());
}

}  // namespace
}  // namespace sablewick
