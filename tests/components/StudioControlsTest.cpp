/*
 * Checks the kit's choice and input controls: segments, menu pickers, the tool rail, sliders and
 * slider fields, the glass surface, the switch, the selection badge, text fields and the style
 * applied to menus. Most controls take a StudioBinding, a getter and setter over a local variable;
 * tests change that variable directly to show the control re-reads it, and count or inspect writes
 * to show that clicks, keys and accessibility actions go through the setter. Rendering is checked
 * by grabbing images and comparing pixels with the accent or window colour. Tests of plain Qt
 * widgets and menus call StudioStyle::install() before building the Host.
 */
#include "KitTestSupport.h"

#include "components/StudioGlassSurface.h"
#include "components/StudioIconToggle.h"
#include "components/StudioMenuPicker.h"
#include "components/StudioSegments.h"
#include "components/StudioSelectionBadge.h"
#include "components/StudioSwitch.h"
#include "components/StudioSlider.h"
#include "components/StudioStyle.h"
#include "components/StudioTextField.h"
#include "components/StudioTile.h"
#include "components/StudioToolRail.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>

#include <gtest/gtest.h>

#include <cmath>

namespace sablewick {
namespace {

using namespace sablewick::test;

// The accent used by these tests; the slider test later switches to orange to show an accent
// change.
const QColor violetAccent(0x7B3FF2);

enum class Format { mp4, mov, gif };

TEST(StudioSegments, OptionsAreToldApartByValueNotText)
{
    Host host(environment(StudioColorScheme::light, violetAccent));
    Format chosen = Format::mov;
    int writes = 0;
    // A hand-built binding whose setter counts writes, so each test step can check that exactly
    // one write happened.
    StudioBinding<Format> binding{[&] { return chosen; }, [&](const Format& f) { chosen = f; ++writes; }};
    // Two options with the same text still stand for different values.
    auto* segments = host.add(StudioSegments::make<Format>(
        QStringLiteral("Format"), binding, {Format::mp4, Format::mov, Format::gif},
        [](Format f) { return f == Format::mp4 ? QStringLiteral("MP4") : QStringLiteral("Movie"); }));
    host.show();
    EXPECT_EQ(segments->accessibleName(), QStringLiteral("Format"));
    // mov is the second option, index 1.
    EXPECT_EQ(segments->selectedIndex(), 1);
    EXPECT_EQ(segments->height(), 24);
    // The third segment is chosen as gif even though its text equals the second's.
    click(segments, segments->segmentRect(2).center());
    EXPECT_EQ(chosen, Format::gif);
    EXPECT_EQ(writes, 1);
    // The display follows the caller, not the click.
    chosen = Format::mp4;
    EXPECT_EQ(segments->selectedIndex(), 0);
    // The Right key moves from the index read from the caller (0, mp4) to 1, mov, not from the
    // segment last clicked.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(segments, &right);
    EXPECT_EQ(chosen, Format::mov);
    // A press that ends on another segment chooses nothing.
    press(segments, segments->segmentRect(0).center());
    release(segments, segments->segmentRect(2).center());
    // The earlier value stays, with no write.
    EXPECT_EQ(chosen, Format::mov);
}

TEST(StudioMenuPicker, MenuChecksTheChoiceAndWritesTheNewOne)
{
    Host host(environment(StudioColorScheme::dark, violetAccent));
    int resolution = 1080;
    auto* picker = host.add(StudioMenuPicker::make<int>(
        QStringLiteral("Resolution"), StudioBinding<int>::to(resolution), {720, 1080, 1440, 2160},
        [](int r) { return QStringLiteral("%1p").arg(r); }));
    host.show();
    // 1080 is the second option, index 1.
    EXPECT_EQ(picker->selectedIndex(), 1);
    EXPECT_EQ(picker->height(), 24);
    click(picker);
    // openMenu returns the menu while it is open.
    QMenu* menu = picker->openMenu();
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[3]->text(), QStringLiteral("2160p"));
    // Only the current choice, index 1, is checked.
    for (int i = 0; i < actions.size(); ++i)
        EXPECT_EQ(actions[i]->isChecked(), i == 1);
    EXPECT_EQ(menu->activeAction(), actions[1]) << "the keyboard starts from the current choice";
    // Triggering the 2160p row writes 2160 through the binding.
    actions[3]->trigger();
    EXPECT_EQ(resolution, 2160);
    menu->close();
    // Lets the closing menu finish before the index is read.
    QApplication::processEvents();
    EXPECT_EQ(picker->selectedIndex(), 3);
}

TEST(StudioSegments, AssistiveToolsReadTheChosenOption)
{
    Host host(environment(StudioColorScheme::light, violetAccent));
    Format chosen = Format::mov;
    auto* segments = host.add(StudioSegments::make<Format>(
        QStringLiteral("Format"), StudioBinding<Format>::to(chosen), {Format::mp4, Format::mov, Format::gif},
        [](Format f) { return f == Format::mp4 ? QStringLiteral("MP4") : f == Format::mov ? QStringLiteral("MOV") : QStringLiteral("GIF"); }));
    int resolution = 1080;
    auto* picker = host.add(StudioMenuPicker::make<int>(
        QStringLiteral("Resolution"), StudioBinding<int>::to(resolution), {720, 1080},
        [](int r) { return QStringLiteral("%1p").arg(r); }));
    host.show();
    for (QWidget* choice : {static_cast<QWidget*>(segments), static_cast<QWidget*>(picker)}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(choice);
        ASSERT_NE(accessible, nullptr);
        // Segments and pickers both report the combo box role.
        EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    }
    QAccessibleInterface* format = QAccessible::queryAccessibleInterface(segments);
    EXPECT_EQ(format->text(QAccessible::Name), QStringLiteral("Format"));
    EXPECT_EQ(format->text(QAccessible::Value), QStringLiteral("MOV"));
    click(segments, segments->segmentRect(2).center());
    EXPECT_EQ(format->text(QAccessible::Value), QStringLiteral("GIF"));
    // The value is the caller's, read when asked.
    QAccessibleInterface* size = QAccessible::queryAccessibleInterface(picker);
    EXPECT_EQ(size->text(QAccessible::Name), QStringLiteral("Resolution"));
    EXPECT_EQ(size->text(QAccessible::Value), QStringLiteral("1080p"));
    resolution = 720;
    EXPECT_EQ(size->text(QAccessible::Value), QStringLiteral("720p"));
    // 1 matches no option.
    resolution = 1;
    EXPECT_EQ(size->text(QAccessible::Value), QString()) << "a value that is none of the options reads as nothing";
    ASSERT_NE(size->actionInterface(), nullptr);
    // The show-menu action opens the same menu a click does.
    size->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_NE(picker->openMenu(), nullptr) << "the menu opens from assistive tools too";
    picker->openMenu()->close();
}

TEST(StudioStyle, MenusUseTheKitRowsAndAnAccentHighlight)
{
    // Installed before the Host is built, so the picker's menu is drawn by the kit style.
    StudioStyle::install();
    Host host(environment(StudioColorScheme::light, violetAccent));
    int chosen = 0;
    auto* picker = host.add(new StudioMenuPicker(QStringLiteral("Quality"), StudioBinding<int>::to(chosen),
                                                 {QStringLiteral("Low"), QStringLiteral("High")}));
    host.show();
    picker->showMenu();
    QMenu* menu = picker->openMenu();
    ASSERT_NE(menu, nullptr);
    // Lets the menu lay out before row geometry is read.
    QApplication::processEvents();
    // Menu rows are 24 px high, like regular controls.
    EXPECT_EQ(menu->actionGeometry(menu->actions()[0]).height(), 24);
    menu->setActiveAction(menu->actions()[1]);
    const QImage image = grabImage(menu);
    const QRect highlighted = menu->actionGeometry(menu->actions()[1]);
    // Over half the row's pixels lie within 10 of the accent.
    EXPECT_GT(shareOf(image, highlighted, violetAccent, 10), 0.5) << "the row under the pointer is the accent";
    // The rect trims 24 px at the left and 10 px at the right, leaving the row's text.
    EXPECT_GE(strongestContrast(image, highlighted.adjusted(24, 2, -10, -2), violetAccent), 4.5);
    menu->close();
}

enum class Page { canvas, focus, cursor, audio };

TEST(StudioToolRail, ClicksSelectAndShowButNeverHide)
{
    // A narrow 66 px window, as a rail would sit in.
    Host host(environment(StudioColorScheme::light, violetAccent), {66, 400});
    Page page = Page::focus;
    bool shown = false;
    std::vector<Page> reported;
    const std::vector<Page> pages{Page::canvas, Page::focus, Page::cursor, Page::audio};
    // Arguments: the page binding, the inspector-shown binding, the pages in order, a title per
    // page, a symbol per page, and a callback that records each reported page.
    auto* rail = host.add(StudioToolRail::make<Page>(
        StudioBinding<Page>::to(page), StudioBinding<bool>::to(shown), pages,
        [](Page p) { return QStringLiteral("Page %1").arg(static_cast<int>(p)); },
        [](Page) { return QStringLiteral("scope"); }, [&](const Page& p) { reported.push_back(p); }));
    host.show();
    ASSERT_EQ(rail->count(), 4);
    EXPECT_EQ(rail->toggle(0)->height(), 36) << "regular icon toggles";
    // Hidden inspector: nothing lit, not even the selected page.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(rail->isActive(i));
    // One click selects the page, shows the inspector and reports the page once.
    click(rail->toggle(3));
    EXPECT_EQ(page, Page::audio);
    EXPECT_TRUE(shown);
    EXPECT_EQ(reported, std::vector<Page>{Page::audio});
    EXPECT_TRUE(rail->isActive(3));
    // The initially selected page (index 1) is no longer lit.
    EXPECT_FALSE(rail->isActive(1));
    // The lit item: no change, no report.
    click(rail->toggle(3));
    EXPECT_TRUE(shown);
    // Clicking the lit item again writes nothing and reports nothing more.
    EXPECT_EQ(reported.size(), 1u);
    // The items sit 18 px from the top, 10 px apart.
    const QWidget* first = rail->toggle(0)->parentWidget();
    const QWidget* second = rail->toggle(1)->parentWidget();
    EXPECT_EQ(first->y(), StudioToolRail::topPadding);
    // The gap runs from the bottom of the first item to the top of the second.
    EXPECT_EQ(second->y() - (first->y() + first->height()), StudioToolRail::itemSpacing);
}

TEST(StudioSlider, SteppedAndContinuousValuesThroughTheBinding)
{
    Host host(environment(StudioColorScheme::light, violetAccent), {300, 120});
    double stepped = 3.4;
    double smooth = 0.25;
    // Range 0 to 10 with a step of 1.0.
    auto* steps = host.add(new StudioSlider(StudioBinding<double>::to(stepped), 0, 10, 1.0));
    auto* free = host.add(new StudioSlider(StudioBinding<double>::to(smooth), 0, 1));
    host.show();
    // 3.4 is shown at the nearest step, 3.
    EXPECT_EQ(steps->value(), 3) << "shown at the nearest step";
    EXPECT_DOUBLE_EQ(stepped, 3.4) << "showing does not write";
    steps->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step up from the shown 3 writes 4.0, not 4.4.
    EXPECT_DOUBLE_EQ(stepped, 4.0);
    steps->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(stepped, 10.0);
    // A third of the slider's maximum maps to about 1/3 of the 0 to 1 range.
    free->setValue(free->maximum() / 3);
    EXPECT_NEAR(smooth, 1.0 / 3.0, 1e-3);
    // About 1/3 gives 3333 on the left and round(3.33) × 1000 = 3000 on the right, so the value
    // was not snapped to tenths.
    EXPECT_NE(smooth * 10000, std::round(smooth * 10) * 1000) << "continuous values are not rounded to steps";

    // The caller's value moves the thumb, except while the user drags it.
    smooth = 0.9;
    // refresh re-reads the binding into the thumb.
    free->refresh();
    EXPECT_NEAR(free->displayedValue(), 0.9, 1e-3);
    // Marks the thumb as held, as during a drag, so the refresh below must leave it at 0.9.
    free->setSliderDown(true);
    smooth = 0.1;
    free->refresh();
    EXPECT_NEAR(free->displayedValue(), 0.9, 1e-3);
    free->setSliderDown(false);
    // Once released, the next refresh takes the caller's 0.1.
    free->refresh();
    EXPECT_NEAR(free->displayedValue(), 0.1, 1e-3);

    // The filled part of the track is the accent; a change of accent shows at once.
    smooth = 0.8;
    free->refresh();
    // At value 0.8 the point 30 px in at mid-height lies in the filled part of the track.
    const int y = free->height() / 2;
    EXPECT_LE(colourDistance(pixel(grabImage(free), 30, y), violetAccent), 20);
    // Changing the window's environment repaints with the new accent without a refresh call.
    StudioTheme::setEnvironment(host.window.get(), environment(StudioColorScheme::light, QColor(0xFF9500)));
    EXPECT_LE(colourDistance(pixel(grabImage(free), 30, y), QColor(0xFF9500)), 20);
}

TEST(StudioSlider, AClickOnTheTrackLandsOnTheNearestStepAndDragsFromThere)
{
    Host host(environment(StudioColorScheme::light, violetAccent), {420, 80});
    double quality = 0;
    auto* slider = host.add(new StudioSlider(StudioBinding<double>::to(quality), 0, 2, 1.0));
    slider->setMinimumWidth(400);
    host.show();
    // The knob centre runs from half a knob in from the left to half a knob in from the right, so
    // positions are mapped over width minus one knob.
    const double left = StudioSlider::knobDiameter / 2.0;
    const double span = slider->width() - StudioSlider::knobDiameter;
    // Turns a fraction of the range into a point on the track at mid-height.
    const auto at = [&](double fraction) { return QPoint(qRound(left + fraction * span), slider->height() / 2); };

    // 40 % of the way is nearest to the middle step, well away from the knob at the start.
    press(slider, at(0.4));
    // 40 % of the 0 to 2 range is 0.8, nearest step 1.
    EXPECT_DOUBLE_EQ(quality, 1.0);
    release(slider, at(0.4));
    EXPECT_DOUBLE_EQ(quality, 1.0) << "the press must not page back towards the old value";
    EXPECT_FALSE(slider->isSliderDown());

    // Pressing on the knob and dragging moves it with the pointer.
    press(slider, at(0.5));
    // A move with the left button still held; 95 % of the range is 1.9, nearest step 2.
    QMouseEvent move(QEvent::MouseMove, QPointF(at(0.95)), slider->mapToGlobal(QPointF(at(0.95))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    EXPECT_TRUE(slider->isSliderDown());
    EXPECT_DOUBLE_EQ(quality, 2.0);
    release(slider, at(0.95));
    EXPECT_DOUBLE_EQ(quality, 2.0);
}

TEST(StudioSliderField, ShowsTheCallersTextAndNamesItsSlider)
{
    Host host(environment(StudioColorScheme::dark, violetAccent), {300, 120});
    double padding = 64;
    auto* field = host.add(new StudioSliderField(QStringLiteral("Padding"), StudioBinding<double>::to(padding), 0,
                                                 200, QStringLiteral("64 pt")));
    host.show();
    EXPECT_EQ(field->slider()->accessibleName(), QStringLiteral("Padding"));
    // Without a step the field's slider is continuous.
    EXPECT_FALSE(field->slider()->scale().stepped());
    field->slider()->setValue(field->slider()->maximum() / 2);
    // Half of the 0 to 200 range is 100, written straight to the caller.
    EXPECT_DOUBLE_EQ(padding, 100);
    EXPECT_EQ(field->formattedValue(), QStringLiteral("64 pt")) << "the field never formats by itself";
    // The caller supplies the new text itself.
    field->setFormattedValue(QStringLiteral("100 pt"));
    EXPECT_EQ(field->formattedValue(), QStringLiteral("100 pt"));
}

TEST(StudioSlider, AssistiveToolsGetTheCallersValueNotTheControlsPosition)
{
    Host host(environment(StudioColorScheme::light, violetAccent), {300, 120});
    double padding = 64;
    auto* field = host.add(new StudioSliderField(QStringLiteral("Padding"), StudioBinding<double>::to(padding), 0,
                                                 200, QStringLiteral("64 pt")));
    double level = 1;
    auto* stepped = host.add(new StudioSlider(StudioBinding<double>::to(level), 0, 2, 1.0));
    host.show();

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field->slider());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Padding"));
    // A slider inside a field reports the field's text as its value.
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("64 pt")) << "a field's slider reads the field's text";
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_NEAR(value->currentValue().toDouble(), 64, 0.05);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 200);
    // 150 set by an assistive tool is written through the binding.
    value->setCurrentValue(150.0);
    EXPECT_NEAR(padding, 150, 0.05) << "a value set by an assistive tool reaches the caller";

    QAccessibleInterface* steps = QAccessible::queryAccessibleInterface(stepped);
    ASSERT_NE(steps, nullptr);
    // Without value text, the stepped slider's value is the number in the current locale.
    EXPECT_EQ(steps->text(QAccessible::Value), QLocale().toString(1.0));
    stepped->setValueText([](double v) { return v >= 2 ? QStringLiteral("High") : QStringLiteral("Low"); });
    // 1.7 snaps to step 2, which the value text then reads as "High".
    steps->valueInterface()->setCurrentValue(1.7);
    EXPECT_DOUBLE_EQ(level, 2.0) << "set to the nearest step";
    EXPECT_EQ(steps->text(QAccessible::Value), QStringLiteral("High"));
    // The minimum step reported to assistive tools is the slider's step.
    EXPECT_DOUBLE_EQ(steps->valueInterface()->minimumStepSize().toDouble(), 1.0);
}

TEST(StudioGlassSurface, MaterialOrSolidWithTheBorderInside)
{
    for (bool reduce : {false, true}) {
        // The environment's reduce flag switches the surface between solid and material.
        Host host(environment(StudioColorScheme::light, violetAccent, reduce), {200, 120});
        auto* badgeHost = host.add(new QWidget);
        badgeHost->setFixedSize(120, 80);
        auto* surface = new StudioGlassSurface(StudioGlassSurface::Shape::circle, 0, badgeHost);
        // A 23 px circle placed at (10, 10), so (21, 21) is near its centre and y = 10 its top
        // edge.
        surface->setGeometry(10, 10, 23, 23);
        host.show();
        const QImage image = grabImage(badgeHost);
        const QColor centre = pixel(image, 21, 21);
        const QColor window = StudioColors::from(environment(StudioColorScheme::light, violetAccent)).window;
        if (reduce) {
            EXPECT_EQ(centre, QColor(Qt::white)) << "solid: the opaque text-background colour";
            // The stronger border: 22 % of the label colour at the very edge, inside the circle.
            EXPECT_LT(std::min(pixel(image, 21, 10).lightness(), pixel(image, 21, 11).lightness()), 215);
        } else {
            EXPECT_NE(centre, QColor(Qt::white)) << "material: lightly translucent";
            EXPECT_GT(centre.lightness(), window.lightness());
        }
        // Nothing is drawn outside the 23 px circle.
        EXPECT_LE(colourDistance(pixel(image, 10 + 23, 21), window), 4);
        EXPECT_LE(colourDistance(pixel(image, 9, 21), window), 4);
    }
}

// The light appearance draws a white knob on a white track: the knob's rim must still stand out
// from the track round it, all the way round.
TEST(StudioSwitch, TheKnobOfAnOffSwitchIsSeenOnTheLightTrack)
{
    for (StudioControlSize size : {StudioControlSize::regular, StudioControlSize::compact}) {
        // Names the size in any failure from this iteration.
        SCOPED_TRACE(std::string(rawValue(size)));
        Host host(environment(StudioColorScheme::light, violetAccent), {240, 80});
        bool on = false;
        auto* toggle = host.add(new StudioSwitch(QStringLiteral("Include pointer"), StudioBinding<bool>::to(on), size));
        host.show();
        const QImage image = grabImage(toggle);
        const QRectF track = toggle->trackRect();
        // Off: the knob sits at the leading end; the trailing end is bare track.
        const double radius = (track.height() - 4) / 2;
        const QPointF centre(track.left() + 2 + radius, track.center().y());
        // Half a track height in from the trailing end, the middle of the trailing cap, where no
        // knob lies when off.
        const QPoint bare = QPointF(track.right() - track.height() / 2, track.center().y()).toPoint();
        const QColor trackColour = pixel(image, bare.x(), bare.y());
        int faintest = 1000;
        // Sixteen points around the rim, π/8 apart, keeping the faintest difference from the
        // track.
        for (int step = 0; step < 16; ++step) {
            const double angle = step * M_PI / 8;
            const QPointF rim = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
            faintest = std::min(faintest, colourDistance(pixel(image, int(std::floor(rim.x())), int(std::floor(rim.y()))),
                                                         trackColour));
        }
        // Every rim point must differ from the track by at least 30.
        EXPECT_GE(faintest, 30) << "the knob's rim melts into the track";
    }
}

TEST(StudioSelectionBadge, SitsTopRightAndLetsClicksThrough)
{
    Host host(environment(StudioColorScheme::light, violetAccent), {200, 120});
    auto* tile = host.add(new StudioTileButton(true));
    tile->setFixedSize(96, 64);
    host.show();
    // Passing true creates or shows the badge on the tile.
    studioSelectionBadge(tile, true);
    auto* badge = tile->findChild<QWidget*>(QStringLiteral("studioSelectionBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    // 23 px square, 5 px in from the top and right: 96 − 5 − 23 = 68.
    EXPECT_EQ(badge->geometry(), QRect(96 - 5 - 23, 5, 23, 23));
    EXPECT_TRUE(badge->testAttribute(Qt::WA_TransparentForMouseEvents));
    int clicks = 0;
    QObject::connect(tile, &QAbstractButton::clicked, [&] { ++clicks; });
    const QPoint onBadge = badge->geometry().center();
    // The attribute makes childAt skip the badge, so clicks fall to the tile.
    EXPECT_EQ(tile->childAt(onBadge), nullptr) << "the badge takes no clicks";
    click(tile, onBadge);
    EXPECT_EQ(clicks, 1);
    // The check mark is in the accent made readable on the window.
    const QImage image = grabImage(badge);
    // The accent adjusted for legibility on 0xECECEC, taken here as the window colour.
    const QColor readable = StudioAccentContrast::readable(violetAccent, QColor(0xECECEC));
    // At least 1.5 % of the badge's pixels lie within 40 of that colour.
    EXPECT_GT(shareOf(image, image.rect(), readable, 40), 0.015);
    studioSelectionBadge(tile, false);
    EXPECT_FALSE(badge->isVisible());
    studioSelectionBadge(tile, true);
    // Showing again reuses the badge, so the tile still has exactly one.
    EXPECT_EQ(tile->findChildren<QWidget*>(QStringLiteral("studioSelectionBadge")).size(), 1);
}

TEST(StudioTextField, HeightsByTokenAndTheStyleForEveryField)
{
    // Installed first, so the plain QLineEdit below also takes the kit's style.
    StudioStyle::install();
    Host host(environment(StudioColorScheme::light, violetAccent), {300, 200});
    auto* compact = host.add(new StudioTextField(StudioControlSize::compact));
    auto* regular = host.add(new StudioTextField(StudioControlSize::regular));
    auto* large = host.add(new StudioTextField(StudioControlSize::large));
    auto* plain = host.add(new QLineEdit);
    host.show();
    // Text fields use the same 20, 24 and 30 px heights as buttons.
    EXPECT_EQ(compact->height(), 20);
    EXPECT_EQ(regular->height(), 24);
    EXPECT_EQ(large->height(), 30);
    EXPECT_EQ(plain->sizeHint().height(), 24) << "every line edit gets the regular size";
    // The rounded border: the corner pixel stays the window colour, the side is drawn.
    const QImage image = grabImage(regular);
    // The corner, outside the rounded border, stays within 40 of the window colour.
    EXPECT_LE(colourDistance(pixel(image, 0, 0), QColor(0xECECEC)), 40);
    // The left side at mid-height is darker than 236, so the border is drawn there.
    EXPECT_LT(pixel(image, 0, image.height() / 2).lightness(), 236);
}

} // namespace
} // namespace sablewick
