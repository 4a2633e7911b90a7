/*
 * Exercises the studio's composite panels and the application theme by building each one inside a
 * test host and checking its geometry, accessible names and grabbed pixels. The host, environment,
 * click, grabImage, pixel, shareOf, colourDistance and strongestContrast helpers come from the
 * kit's test support. Tests that take preferences build a Preferences bundle, so each starts from
 * an empty memory store and a fake desktop appearance. The theme and gallery tests install the
 * studio style and a StudioTheme, which change the application's palette and font for the whole
 * process; the theme test resets the appearance at its end.
 */
#include "KitTestSupport.h"

#include "GalleryWindow.h"
#include "components/StudioAccentPicker.h"
#include "components/StudioButton.h"
#include "components/StudioEditorWorkspace.h"
#include "components/StudioInspector.h"
#include "components/StudioLabel.h"
#include "components/StudioMusicRow.h"
#include "components/StudioStyle.h"
#include "components/StudioTile.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

using namespace sablewick::test;

// The accent that most environments here are built with; the music row test also looks for it in
// grabbed pixels, with a tolerance of 60.
const QColor greenAccent(0x00AD83);

// Members are constructed in declaration order, so the store and the shared fake system already
// exist when preferences takes them in its initializer. The system is shared so that tests can
// change its fields and emit its changed signal.
struct Preferences {
    MemoryPreferencesStore store;
    std::shared_ptr<FakeSystemAppearance> system = std::make_shared<FakeSystemAppearance>();
    AppPreferences preferences{store, system};
};

TEST(StudioInspector, HeaderBackgroundWrappingAndScrollingForm)
{
    // With reduced transparency the header must be exactly the window colour; without it, it must
    // differ from it.
    for (bool reduce : {false, true}) {
        Host host(environment(StudioColorScheme::light, greenAccent, reduce), {300, 260});
        auto* inspector = host.add(new StudioInspector(QStringLiteral("Canvas"), QStringLiteral("photo"),
                                                       QStringLiteral("Background and frame.")));
        auto* content = new QWidget;
        // Nine hundred pixels is far taller than the 260-pixel host, so the form must scroll and
        // its bar's maximum rises above zero.
        content->setMinimumHeight(900);
        inspector->setContent(content);
        host.show();
        // Sampled four pixels into the header's corner, which is expected to show only the
        // header's background.
        const QColor header = pixel(grabImage(inspector->header()), 4, 4);
        const StudioColors colors = StudioColors::from(environment(StudioColorScheme::light, greenAccent, reduce));
        if (reduce)
            EXPECT_EQ(header, colors.window) << "opaque window colour";
        else
            EXPECT_NE(header, colors.window) << "the bar material";
        // Tall content scrolls inside the form; the header stays where it is.
        QScrollBar* bar = inspector->form()->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        // The header's position is taken before scrolling to the end; had the header scrolled with
        // the content, its y would change.
        const int headerTop = inspector->header()->y();
        bar->setValue(bar->maximum());
        EXPECT_EQ(inspector->header()->y(), headerTop);
        EXPECT_EQ(inspector->content(), content);
    }

    // A narrow 260-pixel column, so that the long subtitle set below has to wrap onto several
    // lines.
    Host host(environment(StudioColorScheme::dark, greenAccent), {260, 400});
    auto* inspector = host.add(new StudioInspector(QStringLiteral("Focus"), QStringLiteral("scope"),
                                                   QStringLiteral("Short.")));
    host.show();
    const int shortHeight = inspector->header()->height();
    inspector->setHeader(QStringLiteral("Focus"), QStringLiteral("scope"),
                         QStringLiteral("A long explanation of what the focus points do, which wraps onto "
                                        "several lines in a narrow inspector column."));
    // Activating the layout and processing events lets the new subtitle's height take effect
    // before the header is measured.
    host.layout->activate();
    QApplication::processEvents();
    EXPECT_GT(inspector->header()->height(), shortHeight + 10) << "a long subtitle wraps and the header grows";
    // Header and form together fill the inspector's height exactly, with no gap or overlap.
    EXPECT_EQ(inspector->header()->height() + inspector->form()->height(), inspector->height());
}

TEST(StudioMusicRow, SelectionPlayingAndActionsAreIndependent)
{
    Host host(environment(StudioColorScheme::light, greenAccent), {420, 200});
    int selects = 0;
    int auditions = 0;
    // The assertions below read the two flags as not selected and playing: the audition button
    // starts as "Stop preview" with stop.fill.
    auto* row = host.add(new StudioMusicRow(QStringLiteral("Daybreak"), QStringLiteral("Bright pulse."), false, true,
                                            [&] { ++selects; }, [&] { ++auditions; }));
    host.show();
    EXPECT_GE(row->tile()->height(), StudioMusicRow::minimumTileHeight);
    EXPECT_EQ(row->tile()->accessibleName(), QStringLiteral("Use Daybreak"));
    EXPECT_EQ(row->auditionButton()->accessibleName(), QStringLiteral("Stop preview Daybreak"));
    EXPECT_EQ(row->auditionButton()->systemImage(), QStringLiteral("stop.fill"));
    EXPECT_EQ(row->auditionButton()->controlSize(), StudioControlSize::regular);
    EXPECT_EQ(row->auditionButton()->variant(), StudioButtonVariant::secondary);
    EXPECT_FALSE(row->tile()->isSelected());
    // Clicking the audition button counts an audition but no selection; the click at (40, 20)
    // lands on the tile away from the button and counts only a selection.
    click(row->auditionButton());
    EXPECT_EQ(auditions, 1);
    EXPECT_EQ(selects, 0);
    click(row->tile(), QPoint(40, 20));
    EXPECT_EQ(selects, 1);

    // Grabbed before selecting so that it serves as the baseline for the trailing-strip
    // comparison.
    const QImage unselected = grabImage(row->tile());
    row->setSelected(true);
    row->setPlaying(false);
    EXPECT_EQ(row->auditionButton()->accessibleName(), QStringLiteral("Preview Daybreak"));
    EXPECT_EQ(row->auditionButton()->systemImage(), QStringLiteral("play.fill"));
    const QImage selected = grabImage(row->tile());
    // A light accent wash and the accent check mark at the trailing edge.
    const QRect trailing(selected.width() - 40, 0, 40, selected.height());
    // More than 1% of the trailing 40-pixel strip lies within 60 of the accent once selected,
    // against under 0.1% before.
    EXPECT_GT(shareOf(selected, trailing, greenAccent, 60), 0.01);
    EXPECT_LT(shareOf(unselected, trailing, greenAccent, 60), 0.001);

    // A long detail wraps and the row grows.
    auto* wrapped = host.add(new StudioMusicRow(
        QStringLiteral("Night Drive"),
        QStringLiteral("A warm synth bed that moves slowly under the voice, with soft drums arriving after the "
                       "first minute and a long fade at the end."),
        false, false, {}, {}));
    host.layout->activate();
    QApplication::processEvents();
    // Growing more than ten pixels past the minimum shows the detail wrapped onto further lines.
    EXPECT_GT(wrapped->tile()->height(), StudioMusicRow::minimumTileHeight + 10);
}

TEST(StudioAccentPicker, OneMarkFollowsThePreferences)
{
    Preferences p;
    Host host(environment(StudioColorScheme::light, greenAccent), {420, 360});
    auto* picker = host.add(new StudioAccentPicker(p.preferences, p.system));
    host.show();
    const auto selectedCount = [&] {
        int n = 0;
        // Every accent's tile is counted, so a stale mark left on a previous choice would give
        // two.
        for (StudioAccent a : allStudioAccents)
            n += picker->tile(a)->isSelected() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(selectedCount(), 1);
    EXPECT_TRUE(picker->tile(StudioAccent::blue)->isSelected());
    EXPECT_EQ(picker->tile(StudioAccent::electricBlue)->accessibleName(), QStringLiteral("Electric Blue accent"));

    click(picker->tile(StudioAccent::mint));
    EXPECT_EQ(p.preferences.accent(), StudioAccent::mint);
    // The choice is written to the store under the accent key as its name, "Mint".
    EXPECT_EQ(p.store.value(AppPreferences::accentKey).toString(), QStringLiteral("Mint"));
    EXPECT_EQ(selectedCount(), 1);
    EXPECT_TRUE(picker->tile(StudioAccent::mint)->isSelected());

    p.preferences.setAccent(StudioAccent::custom);
    EXPECT_TRUE(picker->tile(StudioAccent::custom)->isSelected());
    // The custom swatch has this colour before any custom value is set.
    EXPECT_EQ(picker->swatchColor(StudioAccent::custom, StudioColorScheme::light), QColor(107, 136, 255));
    p.preferences.setCustomAccent(0xFFFFA0);
    // The swatch shows the raw custom value even in the dark scheme.
    EXPECT_EQ(picker->swatchColor(StudioAccent::custom, StudioColorScheme::dark), QColor(0xFF, 0xFF, 0xA0));
    EXPECT_TRUE(picker->tile(StudioAccent::custom)->isSelected());
    // A pale swatch carries a black check mark; a dark one a white mark.
    const QImage pale = grabImage(picker->tile(StudioAccent::custom));
    // A 12-by-12 square centred horizontally, twelve pixels from the top, where the check mark is
    // expected to lie; more than 5% of it must be near black or near white.
    const QRect swatch(pale.width() / 2 - 6, 12, 12, 12);
    EXPECT_GT(shareOf(pale, swatch, Qt::black, 200), 0.05);
    p.preferences.setCustomAccent(0x101030);
    const QImage dark = grabImage(picker->tile(StudioAccent::custom));
    EXPECT_GT(shareOf(dark, swatch, Qt::white, 200), 0.05);

    // The system swatch is the desktop's accent, whatever the application's palette says now.
    EXPECT_EQ(picker->swatchColor(StudioAccent::system, StudioColorScheme::light), p.system->accent);
    // Vibrant accents are drawn in their value for the scheme.
    EXPECT_EQ(picker->swatchColor(StudioAccent::gold, StudioColorScheme::light), QColor(0xEAA300));
    // Gold has a different value in each scheme: 0xEAA300 in light and 0xFFCF3A in dark.
    EXPECT_EQ(picker->swatchColor(StudioAccent::gold, StudioColorScheme::dark), QColor(0xFFCF3A));
    // Resetting the appearance returns the selection to blue, still with a single mark.
    p.preferences.resetAppearance();
    EXPECT_TRUE(picker->tile(StudioAccent::blue)->isSelected());
    EXPECT_EQ(selectedCount(), 1);
}

TEST(StudioEditorWorkspace, RailKeepsItsWidthAndTheTimelineItsHeight)
{
    // Zero margins let the workspace fill the whole 900-by-600 host, so the expected sizes below
    // are exact.
    Host host(environment(StudioColorScheme::dark, greenAccent), {900, 600});
    host.layout->setContentsMargins(0, 0, 0, 0);
    auto* timeline = new QWidget;
    timeline->setFixedHeight(120);
    auto* workspace = host.add(new StudioEditorWorkspace(new QWidget, new QWidget, timeline));
    host.show();
    // The rail is 66 wide along the right edge (x = 834); the preview gets 834 by 600 - 120 = 480
    // beside it.
    EXPECT_EQ(workspace->rail()->width(), 66);
    EXPECT_EQ(workspace->rail()->height(), 600);
    EXPECT_EQ(workspace->timeline()->height(), 120);
    EXPECT_EQ(workspace->preview()->height(), 600 - 120);
    EXPECT_EQ(workspace->preview()->width(), 900 - 66);
    EXPECT_EQ(workspace->rail()->x(), 900 - 66);
    // Shrunk to 150 wide, the rail keeps its 66 and the preview is left with 84.
    host.window->resize(150, 400);
    host.layout->activate();
    QApplication::processEvents();
    EXPECT_EQ(workspace->rail()->width(), 66) << "the work area gives up width first";
    EXPECT_EQ(workspace->preview()->width(), 150 - 66);
}

TEST(StudioTheme, CarriesPreferencesIntoTheApplication)
{
    Preferences p;
    StudioStyle::install();
    p.preferences.applyApplicationAppearance();
    StudioTheme theme(p.preferences);
    // Before any choice the highlight is the default blue accent, 0x007AFF.
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Highlight), QColor(0x007AFF));
    EXPECT_EQ(QApplication::font().pixelSize(), StudioTheme::bodyPixelSize);

    // Setting the accent reaches the application palette with no second applyApplicationAppearance
    // call, while the theme object is alive.
    p.preferences.setAccent(StudioAccent::orange);
    EXPECT_EQ(StudioTheme::applicationEnvironment().accent, QColor(0xFF9500));
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Highlight), QColor(0xFF9500));

    // The custom colour itself, not a readable-contrast variant of it.
    p.preferences.setCustomAccent(0xFFEE99);
    p.preferences.setAccent(StudioAccent::custom);
    EXPECT_EQ(StudioTheme::applicationEnvironment().accent, QColor(0xFF, 0xEE, 0x99));
    // The pale custom accent gets black highlighted text.
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::black));

    p.preferences.setAppearance(StudioAppearance::dark);
    EXPECT_TRUE(StudioTheme::applicationEnvironment().isDark());
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);

    EXPECT_FALSE(StudioTheme::applicationEnvironment().reduceTransparency);
    // Only the fake desktop's switch is on here: the environment reports reduced transparency
    // while the application's own preference stays off.
    p.system->transparency = true;
    emit p.system->changed();
    EXPECT_TRUE(StudioTheme::applicationEnvironment().reduceTransparency) << "the desktop's switch counts";
    EXPECT_FALSE(StudioTheme::applicationEnvironment().transparencyReduction);
    p.system->transparency = false;
    p.preferences.setReduceTransparency(true);
    EXPECT_TRUE(StudioTheme::applicationEnvironment().reduceTransparency);
    p.preferences.setReduceMotion(true);
    EXPECT_TRUE(StudioTheme::applicationEnvironment().reduceMotion);

    // A window forced into its own environment keeps it; the rest follows the application.
    QWidget forced;
    auto* inner = new QWidget(&forced);
    QWidget other;
    // The forced window's environment reaches its child; the separate window still follows the
    // application, which is dark by now.
    StudioTheme::setEnvironment(&forced, environment(StudioColorScheme::light, QColor(0x34C759)));
    EXPECT_EQ(StudioTheme::environment(inner).accent, QColor(0x34C759));
    EXPECT_FALSE(StudioTheme::environment(inner).isDark());
    EXPECT_TRUE(StudioTheme::environment(&other).isDark());

    // Restores the appearance so that the application-wide state changed here does not reach later
    // tests in the same process.
    p.preferences.resetAppearance();
}

TEST(Gallery, EveryControlInLightAndDarkWithTheAccent)
{
    Preferences p;
    p.preferences.setAccent(StudioAccent::violet);
    StudioStyle::install();
    p.preferences.applyApplicationAppearance();
    StudioTheme theme(p.preferences);
    GalleryWindow window(p.preferences, p.system);
    window.resize(1920, 1080);
    window.show();
    QApplication::processEvents();

    for (StudioColorScheme scheme : {StudioColorScheme::light, StudioColorScheme::dark}) {
        SCOPED_TRACE(scheme == StudioColorScheme::dark ? "dark" : "light");
        QWidget* pane = window.pane(scheme);
        // The gallery's violet has a different value in each scheme, and both pixel checks and
        // contrast use the one for the pane.
        const QColor violet = scheme == StudioColorScheme::dark ? QColor(0xAD83FF) : QColor(0x7B3FF2);
        const StudioColors colors = StudioColors::from(environment(scheme, violet));
        const QImage image = grabImage(pane);
        EXPECT_EQ(image.size(), pane->size());

        // Sizes from the tokens.
        for (StudioControlSize size : allStudioControlSizes) {
            // Buttons are found by object name, built from each control size's raw value, such as
            // button-primary-large.
            auto* button = pane->findChild<StudioButton*>(
                QStringLiteral("button-primary-%1").arg(QLatin1String(rawValue(size).data())));
            ASSERT_NE(button, nullptr);
            // Each height must match the size metrics for a button with a label.
            EXPECT_EQ(button->height(), metrics(buttonControlSize(size, StudioButtonLayout::label)).height);
        }
        EXPECT_EQ(pane->findChild<QWidget*>(QStringLiteral("icon-secondary"))->size(), QSize(36, 36));
        EXPECT_EQ(pane->findChild<QWidget*>(QStringLiteral("icon-compact"))->size(), QSize(30, 30));
        EXPECT_EQ(pane->findChild<QWidget*>(QStringLiteral("field-large"))->height(), 30);
        EXPECT_EQ(pane->findChild<QWidget*>(QStringLiteral("rail"))->width(), 66);

        // The accent is used: on the primary button, the lit rail item and the slider.
        auto* primary = pane->findChild<QWidget*>(QStringLiteral("button-primary-large"));
        // A point five pixels in from the button's left edge at half its height, mapped into pane
        // coordinates to index the pane's image.
        const QPoint plate = primary->mapTo(pane, QPoint(5, primary->height() / 2));
        EXPECT_LE(colourDistance(pixel(image, plate.x(), plate.y()), violet), 24);
        // More than 0.4% of the whole pane lies within 24 of violet, counting the rail item and
        // slider as well as the button.
        EXPECT_GT(shareOf(image, image.rect(), violet, 24), 0.004);

        // Readable text: every text label of the pane reaches 4.5:1 on the window, secondary
        // text included.
        for (StudioLabel* label : pane->findChildren<StudioLabel*>()) {
            // Hidden or empty labels draw no text to measure.
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QImage text = grabImage(label);
            // The label's top-left pixel is taken as the ground its text is drawn on.
            const QColor ground = pixel(text, 0, 0);
            EXPECT_GE(strongestContrast(text, text.rect(), ground), 4.5)
                << label->text().toStdString();
        }
        // The primary buttons' text on the accent.
        const QImage button = grabImage(primary);
        // Insetting by ten and four pixels keeps the measured area inside the button's plate.
        EXPECT_GE(strongestContrast(button, button.rect().adjusted(10, 4, -10, -4), violet), 3.0);
        (void)colors;
    }

    // The panes share the gallery's state: a choice in one shows in the other.
    auto* lightTile = window.pane(StudioColorScheme::light)->findChild<StudioTileButton*>(QStringLiteral("tile-2"));
    auto* darkTile = window.pane(StudioColorScheme::dark)->findChild<StudioTileButton*>(QStringLiteral("tile-2"));
    // Clicking tile 2 in the light pane updates the shared gallery state, and the dark pane's tile
    // 2 shows as selected.
    click(lightTile, QPoint(30, 30));
    EXPECT_EQ(window.state().tile, 2);
    EXPECT_TRUE(darkTile->isSelected());
}

} // namespace
} // namespace sablewick
