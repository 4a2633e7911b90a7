/*
 * Checks the kit's button-like controls (text and icon buttons, icon toggles, colour swatches,
 * tiles) and the focus ring shared with the slider. Each test builds its own Host from a colour
 * scheme and accent, adds widgets, usually shows the window, then drives the widgets with
 * synthetic clicks, presses and focus changes. Results are read three ways: size and state queried
 * directly, pixels sampled from grabbed images and compared by colour distance or contrast, and
 * names, values and states read from the QAccessible interface. No state is shared between tests.
 */
#include "KitTestSupport.h"

#include "components/StudioButton.h"
#include "components/StudioColorSwatch.h"
#include "components/StudioIconToggle.h"
#include "components/StudioSlider.h"
#include "components/StudioTile.h"

#include <QAccessible>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

using namespace sablewick::test;

// The accent passed into most environments here; pixel checks measure how close a sample is to it.
const QColor orange(0xFF9500);
const QColor lightRed(0xFF3B30);

TEST(StudioButton, HeightsAndTextSizesComeFromTheTokens)
{
    Host host(environment(StudioColorScheme::light, orange));
    // One table row per control size, with the height its text button must report.
    struct Row { StudioControlSize size; int height; int font; };
    // Text buttons are 20, 24 and 30 px high for compact, regular and large.
    const Row rows[] = {{StudioControlSize::compact, 20, 11},
                        {StudioControlSize::regular, 24, 13},
                        {StudioControlSize::large, 30, 13}};
    for (const Row& row : rows) {
        auto* button = host.add(new StudioButton(QStringLiteral("Export"), QString(),
                                                 StudioButtonVariant::secondary, row.size));
        EXPECT_EQ(button->sizeHint().height(), row.height);
        auto* icon = host.add(new StudioIconButton(QStringLiteral("Record"), QStringLiteral("record.circle"),
                                                   StudioButtonVariant::secondary, row.size));
        // Icon buttons and toggles are circles of their own size, 30 px when compact and 36 px
        // otherwise, so a regular icon button is 36 px while its text sibling is 24 px.
        const int iconDiameter = row.size == StudioControlSize::compact ? 30 : 36;
        EXPECT_EQ(icon->sizeHint(), QSize(iconDiameter, iconDiameter));
        auto* toggle = host.add(new StudioIconToggle(QStringLiteral("Pointer"), QStringLiteral("cursorarrow"),
                                                     {[] { return false; }, [](const bool&) {}}, row.size));
        EXPECT_EQ(toggle->sizeHint(), QSize(iconDiameter, iconDiameter));
    }
    host.show();
    // After layout, each widget found as a StudioButton must keep the height its size token gives,
    // so layout cannot stretch it.
    for (auto* button : host.window->findChildren<StudioButton*>())
        EXPECT_EQ(button->height(), metrics(button->platformControlSize()).height);
}

TEST(StudioButton, LoadingShowsSpinnerRefusesClicksAndRestores)
{
    Host host(environment(StudioColorScheme::light, orange));
    auto* button = host.add(new StudioButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"),
                                             StudioButtonVariant::primary, StudioControlSize::regular),
                            Qt::AlignLeft);
    host.show();
    int clicks = 0;
    // A running click count; every later check compares against the total so far.
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    click(button);
    EXPECT_EQ(clicks, 1);

    // Taken before loading so the image after loading clears can be compared pixel for pixel.
    const QImage before = grabImage(button);
    button->setLoading(true);
    // Lets the loading change settle before the next click and grab.
    QApplication::processEvents();
    click(button);
    // Written as 0 + 1 to show that the click made while loading added nothing.
    EXPECT_EQ(clicks, 0 + 1) << "a loading button cannot be clicked";
    EXPECT_EQ(button->accessibleDescription(), StudioButton::inProgressText);
    EXPECT_NE(grabImage(button), before);

    button->setLoading(false);
    QApplication::processEvents();
    EXPECT_EQ(button->accessibleDescription(), QString());
    click(button);
    EXPECT_EQ(clicks, 2);
    // Whole-image equality, so any trace of the spinner left after loading ends fails the test.
    EXPECT_EQ(grabImage(button), before) << "clearing the spinner restores the symbol";

    // Assistive tools hear that it is busy and cannot press it meanwhile.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Export"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QString());
    // Before loading, assistive tools see an enabled button with no value text.
    EXPECT_FALSE(accessible->state().disabled);
    button->setLoading(true);
    EXPECT_EQ(accessible->text(QAccessible::Value), StudioButton::inProgressText);
    // While loading, the accessible state reports disabled even though the caller never disabled
    // the button.
    EXPECT_TRUE(accessible->state().disabled);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 2) << "no press from assistive tools while loading";
    button->setLoading(false);
    // Once loading ends the same press action goes through again, taking the count to 3.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 3);

    // A caller's disabling outlives the spinner.
    button->setEnabled(false);
    button->setLoading(true);
    // So setLoading(false) cannot simply re-enable the button, and the click below leaves the
    // count at 3.
    button->setLoading(false);
    click(button);
    EXPECT_EQ(clicks, 3);
}

TEST(StudioButton, FillsWidthSpansItsContainer)
{
    // The host window is 400 by 100 px here.
    Host host(environment(StudioColorScheme::light, orange), {400, 100});
    auto* plain = host.add(new StudioButton(QStringLiteral("Save"), QString(), StudioButtonVariant::secondary,
                                            StudioControlSize::regular));
    auto* wide = host.add(new StudioButton(QStringLiteral("Save"), QString(), StudioButtonVariant::secondary,
                                           StudioControlSize::regular));
    wide->setFillsWidth(true);
    host.show();
    // A filling button spans the host width less 20 px, 400 − 20 = 380.
    EXPECT_EQ(wide->width(), 400 - 20);
    // The plain button keeps its natural width, under 120 px for "Save".
    EXPECT_LT(plain->width(), 120);
}

// Samples the plate a little inside the leading edge, where no label is drawn.
QColor plateColour(QWidget* button)
{
    const QImage image = grabImage(button);
    // Mid-height keeps the sample away from the top and bottom edges of the plate.
    return pixel(image, 5, image.height() / 2);
}

TEST(StudioButton, VariantsTintAndKeepTheirTextReadable)
{
    for (StudioColorScheme scheme : {StudioColorScheme::light, StudioColorScheme::dark}) {
        Host host(environment(scheme, orange));
        // The window colour for this scheme, against which the plateless tertiary button is
        // checked.
        const QColor window = StudioColors::from(environment(scheme, orange)).window;
        // role is passed to setDestructiveRole; plate is the colour expected at the leading edge.
        struct Row { StudioButtonVariant variant; bool role; QColor plate; };
        const Row rows[] = {
            {StudioButtonVariant::primary, false, orange},
            {StudioButtonVariant::destructive, false, StudioSystemColors::red().resolved(scheme)},
            // The destructive role turns any variant red, even a primary one.
            {StudioButtonVariant::secondary, true, StudioSystemColors::red().resolved(scheme)},
            {StudioButtonVariant::primary, true, StudioSystemColors::red().resolved(scheme)},
        };
        std::vector<StudioButton*> buttons;
        for (const Row& row : rows) {
            auto* b = host.add(new StudioButton(QStringLiteral("Export"), QString(), row.variant,
                                                StudioControlSize::large), Qt::AlignLeft);
            b->setDestructiveRole(row.role);
            buttons.push_back(b);
        }
        auto* secondary = host.add(new StudioButton(QStringLiteral("Export"), QString(),
                                                    StudioButtonVariant::secondary, StudioControlSize::large),
                                   Qt::AlignLeft);
        auto* tertiary = host.add(new StudioButton(QStringLiteral("Export"), QString(),
                                                   StudioButtonVariant::tertiary, StudioControlSize::large),
                                  Qt::AlignLeft);
        host.show();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const QColor plate = plateColour(buttons[i]);
            // Each filled plate must lie within a colour distance of 24 of its expected colour in
            // both schemes.
            EXPECT_LE(colourDistance(plate, rows[i].plate), 24) << "row " << i << " scheme "
                                                                << static_cast<int>(scheme);
            const QImage image = grabImage(buttons[i]);
            // Filled plates: white or black ink, whichever reads better, at least 3:1 (UI text on
            // a tinted control).
            EXPECT_GE(strongestContrast(image, image.rect().adjusted(10, 4, -10, -4), plate), 3.0);
        }
        // A secondary button is untinted: a neutral plate, not the window's accent.
        const QColor neutral = plateColour(secondary);
        // A distance above 120 from orange shows the secondary plate takes no accent tint.
        EXPECT_GT(colourDistance(neutral, orange), 120);
        const QImage secondaryImage = grabImage(secondary);
        // Secondary ink must reach 4.5:1, stricter than the 3:1 asked of tinted plates.
        EXPECT_GE(strongestContrast(secondaryImage, secondaryImage.rect().adjusted(10, 4, -10, -4), neutral), 4.5);
        // A tertiary label button has no plate at all.
        EXPECT_LE(colourDistance(plateColour(tertiary), window), 6);
        const QImage tertiaryImage = grabImage(tertiary);
        // With no plate, the label must reach 4.5:1 against the window itself.
        EXPECT_GE(strongestContrast(tertiaryImage, tertiaryImage.rect().adjusted(10, 4, -10, -4), window), 4.5);
    }
}

TEST(StudioButton, AssistiveToolsReadTheTitleShownNow)
{
    Host host(environment(StudioColorScheme::light, orange));
    auto* button = host.add(new StudioButton(QStringLiteral("Export MP4…"), QStringLiteral("square.and.arrow.up"),
                                             StudioButtonVariant::primary, StudioControlSize::regular));
    host.show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Export MP4…"));
    button->setText(QStringLiteral("Export GIF…"));
    // The accessible name follows setText at once, with no stale copy of the old title.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Export GIF…"));
}

TEST(StudioButton, IconButtonsAreCirclesWithTheirTitleAsTooltip)
{
    Host host(environment(StudioColorScheme::light, orange));
    auto* tertiary = host.add(new StudioIconButton(QStringLiteral("Zoom in"), QStringLiteral("plus.magnifyingglass"),
                                                   StudioButtonVariant::tertiary, StudioControlSize::regular));
    host.show();
    // The title becomes the tooltip and accessible name while the visible text stays empty.
    EXPECT_EQ(tertiary->toolTip(), QStringLiteral("Zoom in"));
    EXPECT_EQ(tertiary->accessibleName(), QStringLiteral("Zoom in"));
    EXPECT_TRUE(tertiary->text().isEmpty());
    // Even the tertiary variant is drawn with glass chrome.
    EXPECT_EQ(tertiary->appearance().chrome, ButtonChrome::glass);
    const QImage image = grabImage(tertiary);
    const QColor window = StudioColors::from(environment(StudioColorScheme::light, orange)).window;
    // A tertiary icon keeps its plate (a white disc here); the corners outside the circle stay window.
    EXPECT_LE(colourDistance(pixel(image, 6, image.height() / 2), QColor(Qt::white)), 12);
    // Pixel (1, 1) lies outside the circle, so it must match the window within 6.
    EXPECT_LE(colourDistance(pixel(image, 1, 1), window), 6);
    // The symbol is drawn, in ink that reads on the plate.
    EXPECT_GE(strongestContrast(image, QRect(10, 10, 16, 16), QColor(Qt::white)), 4.5);
}

TEST(StudioButton, OnlyKeyboardFocusShowsTheAccentRing)
{
    Host host(environment(StudioColorScheme::light, orange));
    auto* field = host.add(new QLineEdit);
    auto* button = host.add(new StudioButton(QStringLiteral("Open"), QString(), StudioButtonVariant::secondary,
                                             StudioControlSize::large),
                            Qt::AlignLeft);
    host.show();
    // Qt only grants focus inside the active window, so this must come before the focus calls
    // below.
    QApplication::setActiveWindow(host.window.get());
    // The field holds focus first, so the click below shows whether a click moves focus onto the
    // button.
    field->setFocus();
    click(button);
    EXPECT_FALSE(button->hasFocus()) << "a click does not focus a button";
    const QImage plain = grabImage(button);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    const QImage focused = grabImage(button);
    // The left edge at mid-height is where the ring would be drawn.
    const QPoint edge(0, plain.height() / 2);
    // The focused pixel must be at least 60 closer to the accent than the unfocused one.
    EXPECT_LT(colourDistance(pixel(focused, edge.x(), edge.y()), orange),
              colourDistance(pixel(plain, edge.x(), edge.y()), orange) - 60);
}

TEST(StudioSlider, SlidersAndSwatchesShowKeyboardFocusButNoRingAfterAClick)
{
    Host host(environment(StudioColorScheme::light, orange), {300, 120});
    auto* field = host.add(new QLineEdit);
    double value = 0.5;
    auto* slider = host.add(new StudioSlider(StudioBinding<double>::to(value), 0, 1));
    auto* swatch = host.add(new StudioColorSwatch(QColor(0x36E6B3), QStringLiteral("Mint"), false));
    host.show();
    QApplication::setActiveWindow(host.window.get());
    struct Case { QWidget* control; QPoint ringPoint; };
    // One pixel above the top of the centred knob, where its focus ring is drawn.
    const QPoint knobTop(slider->width() / 2, slider->height() / 2 - StudioSlider::knobDiameter / 2 - 1);
    // Two pixels left of the swatch circle, where its ring is drawn.
    const QPoint circleLeft(swatch->width() / 2 - StudioColorSwatch::diameter / 2 - 2, swatch->height() / 2);
    for (const Case& c : {Case{slider, knobTop}, Case{swatch, circleLeft}}) {
        field->setFocus();
        // A click may focus the control (a slider then takes the wheel) but draws no ring.
        click(c.control);
        const QImage plain = grabImage(c.control);
        // The click may already have focused the control, so focus goes back to the field first to
        // make the tab focus a real change.
        field->setFocus();
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.control->hasFocus());
        const QImage focused = grabImage(c.control);
        EXPECT_LT(colourDistance(pixel(focused, c.ringPoint.x(), c.ringPoint.y()), orange),
                  colourDistance(pixel(plain, c.ringPoint.x(), c.ringPoint.y()), orange) - 60)
            << c.control->metaObject()->className();
    }
}

TEST(StudioIconToggle, WritesThroughItsBindingAndShowsWhatItReads)
{
    Host host(environment(StudioColorScheme::dark, orange));
    bool on = false;
    int writes = 0;
    // The setter stores the value and counts writes, so each click can be shown to write exactly
    // once.
    auto* toggle = host.add(new StudioIconToggle(QStringLiteral("Pointer"), QStringLiteral("cursorarrow"),
                                                 {[&] { return on; }, [&](const bool& v) { on = v; ++writes; }},
                                                 StudioControlSize::regular));
    bool refused = false;
    // The getter always returns false and the setter drops the write, so the toggle can only show
    // what the caller keeps.
    auto* stubborn = host.add(new StudioIconToggle(QStringLiteral("Sounds"), QStringLiteral("speaker.slash"),
                                                   {[&] { return refused; }, [](const bool&) {}},
                                                   StudioControlSize::regular));
    host.show();
    const QImage off = grabImage(toggle);
    // Sampled 6 px in from the left at mid-height (18 of the 36 px circle), on the plate rather
    // than the symbol.
    EXPECT_GT(colourDistance(pixel(off, 6, 18), orange), 100) << "off: untinted";
    click(toggle);
    EXPECT_TRUE(on);
    EXPECT_EQ(writes, 1);
    // isOn reflects the value read back through the getter.
    EXPECT_TRUE(toggle->isOn());
    EXPECT_LE(colourDistance(pixel(grabImage(toggle), 6, 18), orange), 24) << "on: the accent";
    click(toggle);
    // The second click writes the opposite value, false.
    EXPECT_FALSE(on);
    // A caller that refuses the write keeps the toggle off.
    click(stubborn);
    // The click was sent, but the display follows the getter, which still reads false.
    EXPECT_FALSE(stubborn->isOn());
}

TEST(StudioIconToggle, AssistiveToolsSeeTheCallersFlagAsCheckedAndCanToggleIt)
{
    Host host(environment(StudioColorScheme::light, orange));
    bool on = false;
    auto* toggle = host.add(new StudioIconToggle(QStringLiteral("Pointer"), QStringLiteral("cursorarrow"),
                                                 StudioBinding<bool>::to(on), StudioControlSize::regular));
    host.show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Pointer"));
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_FALSE(accessible->state().checked);
    // The variable is changed with no notification, so the checked state below must be read from
    // the getter.
    on = true;
    EXPECT_TRUE(accessible->state().checked) << "read from the caller each time";
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // The toggle action writes the negated value, true to false, through the binding.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(on);
    EXPECT_FALSE(accessible->state().checked);
}

TEST(StudioColorSwatch, WholeCellClicksAndRingsFollowSelection)
{
    Host host(environment(StudioColorScheme::light, orange), {200, 80});
    auto* swatch = host.add(new StudioColorSwatch(QColor(0x36E6B3), QStringLiteral("Mint"), false));
    host.show();
    EXPECT_GE(swatch->height(), StudioColorSwatch::minimumCellHeight);
    // More than three diameters wide, so the corner clicks below land well away from the circle.
    EXPECT_GT(swatch->width(), StudioColorSwatch::diameter * 3);
    int clicks = 0;
    QObject::connect(swatch, &QAbstractButton::clicked, [&] { ++clicks; });
    click(swatch, QPoint(2, 2));
    click(swatch, QPoint(swatch->width() - 2, swatch->height() - 2));
    // Both corner clicks count, so the whole cell, not just the circle, takes clicks.
    EXPECT_EQ(clicks, 2);

    // The top of the circle at the horizontal centre; the checks sample one pixel below it.
    const QPoint edge(swatch->width() / 2, swatch->height() / 2 - StudioColorSwatch::diameter / 2);
    const QImage plain = grabImage(swatch);
    swatch->setSelected(true);
    const QImage selected = grabImage(swatch);
    EXPECT_LE(colourDistance(pixel(selected, edge.x(), edge.y() + 1), orange), 60) << "accent ring";
    // Unselected, the same pixel is over 100 away from the accent, so the ring comes only from
    // selection.
    EXPECT_GT(colourDistance(pixel(plain, edge.x(), edge.y() + 1), orange), 100);
    // Selection also reaches the accessible state.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(swatch)->state().selected);
}

TEST(StudioColorSwatch, SelectionGivenAtCreationReachesAssistiveTools)
{
    // Lists build their swatches and tiles already selected; that must be announced as much as a
    // selection made later.
    Host host(environment(StudioColorScheme::light, orange));
    auto* swatch = host.add(new StudioColorSwatch(QColor(0x36E6B3), QStringLiteral("Mint"), true));
    // The constructor argument sets the tile's starting selection.
    auto* tile = host.add(new StudioTileButton(true));
    auto* plainTile = host.add(new StudioTileButton(false));
    const auto selected = [](QWidget* w) { return bool(QAccessible::queryAccessibleInterface(w)->state().selected); };
    // The window is never shown, so the accessible state must be right from construction.
    EXPECT_TRUE(selected(swatch));
    EXPECT_TRUE(selected(tile));
    EXPECT_FALSE(selected(plainTile));
    swatch->setSelected(false);
    tile->setSelected(false);
    EXPECT_FALSE(selected(swatch));
    EXPECT_FALSE(selected(tile));
}

TEST(StudioTile, OpacityForEnabledPressedAndDisabled)
{
    Host host(environment(StudioColorScheme::light, orange));
    auto* tile = host.add(new StudioTileButton(false));
    // Large enough that (40, 25) lies inside the tile.
    tile->setMinimumSize(80, 50);
    host.show();
    EXPECT_DOUBLE_EQ(tile->contentOpacity(), 1.0);
    press(tile, QPoint(40, 25));
    EXPECT_TRUE(tile->isDown());
    // While held down the content drops to 78 % opacity.
    EXPECT_DOUBLE_EQ(tile->contentOpacity(), 0.78);
    release(tile, QPoint(40, 25));
    EXPECT_DOUBLE_EQ(tile->contentOpacity(), 1.0);
    tile->setEnabled(false);
    // Disabled content is drawn at 42 %.
    EXPECT_DOUBLE_EQ(tile->contentOpacity(), 0.42);
    press(tile, QPoint(40, 25));
    EXPECT_DOUBLE_EQ(tile->contentOpacity(), 0.42) << "a disabled tile does not dim further";
    release(tile, QPoint(40, 25));
    // The rounded corner itself is not part of the tile.
    tile->setEnabled(true);
    int clicks = 0;
    QObject::connect(tile, &QAbstractButton::clicked, [&] { ++clicks; });
    // (0, 0) is outside the rounded shape and does not count, so only the centre click makes the
    // total 1.
    click(tile, QPoint(0, 0));
    click(tile, QPoint(40, 25));
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace sablewick
