/*
 * Tests how the desktop's appearance is read and passed on. parsePortalAppearance turns a portal
 * settings map into DesktopSettings, and colorSchemeOfPalette judges light or dark from a palette
 * when the portal names no scheme. A portal source whose bus cannot be reached answers empty
 * settings. A scripted source stands in for the portal, to check that DesktopSystemAppearance
 * reads once, and only when first asked. It also checks that changes pushed through the watch
 * callback reach AppPreferences, which signals only when the settings differ.
 */
#include "preferences/SystemAppearance.h"

#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

using Scheme = StudioColorScheme;

TEST(PortalAppearanceTest, ReadsColourSchemeMotionAndContrast)
{
    struct Case {
        const char* label;
        QVariantMap map;
        DesktopSettings expected;
    };
    // Only integers count, signed or unsigned and also when wrapped in a QDBusVariant: 1 is dark,
    // 2 is light, and 0, 7 or the text "1" leave the scheme unset. The switches take only 0 or 1,
    // so 2 leaves reduceMotion unset.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"prefers dark", {{"color-scheme", 1u}}, {Scheme::dark, {}, {}}},
        {"prefers light", {{"color-scheme", 2u}}, {Scheme::light, {}, {}}},
        {"no preference", {{"color-scheme", 0u}}, {}},
        {"unknown value", {{"color-scheme", 7u}}, {}},
        {"signed number", {{"color-scheme", 1}}, {Scheme::dark, {}, {}}},
        {"text", {{"color-scheme", QStringLiteral("1")}}, {}},
        {"wrapped in a variant", {{"color-scheme", QVariant::fromValue(QDBusVariant(1u))}}, {Scheme::dark, {}, {}}},
        {"all three", {{"color-scheme", 2u}, {"reduced-motion", 1u}, {"contrast", 1u}}, {Scheme::light, true, true}},
        {"switches off", {{"reduced-motion", 0u}, {"contrast", 0u}}, {std::nullopt, false, false}},
        {"switch out of range", {{"reduced-motion", 2u}}, {}},
    };
    for (const Case& c : cases) {
        const DesktopSettings got = parsePortalAppearance(c.map);
        EXPECT_EQ(got.colorScheme, c.expected.colorScheme) << c.label;
        EXPECT_EQ(got.reduceMotion, c.expected.reduceMotion) << c.label;
        EXPECT_EQ(got.highContrast, c.expected.highContrast) << c.label;
    }
}

TEST(PortalAppearanceTest, PaletteBrightnessDecidesWhenThePortalIsSilent)
{
    EXPECT_EQ(colorSchemeOfPalette(studioPalette(Scheme::dark, Qt::blue)), Scheme::dark);
    EXPECT_EQ(colorSchemeOfPalette(studioPalette(Scheme::light, Qt::blue)), Scheme::light);
    // A grey of 0x7A7A7A reads as dark and 0x808080 as light, so the cut between dark and light
    // lies between these two levels.
    EXPECT_EQ(colorSchemeOfPalette(QPalette(QColor::fromRgb(0x7A7A7A), QColor::fromRgb(0x7A7A7A))), Scheme::dark);
    EXPECT_EQ(colorSchemeOfPalette(QPalette(QColor::fromRgb(0x808080), QColor::fromRgb(0x808080))), Scheme::light);
}

TEST(PortalAppearanceTest, NoBusMeansNoAnswer)
{
    // The address names a socket that does not exist, so the source cannot connect and read() must
    // return default settings.
    const auto source = makePortalSettingsSource(200, QStringLiteral("unix:path=/nonexistent/sablewick-test-bus"));
    EXPECT_EQ(source->read(), DesktopSettings{});
}

// Counts reads and keeps the watch callback, so a test can push changes as if the desktop had sent
// them.
class ScriptedSource final : public DesktopSettingsSource {
public:
    DesktopSettings answer;
    int reads = 0;
    std::function<void(const DesktopSettings&)> changed;

    DesktopSettings read() override
    {
        ++reads;
        return answer;
    }
    void watch(std::function<void(const DesktopSettings&)> callback) override { changed = std::move(callback); }
};

TEST(DesktopSystemAppearanceTest, AsksThePortalOnceAndFallsBackToThePalette)
{
    auto owned = std::make_unique<ScriptedSource>();
    ScriptedSource* source = owned.get();
    // With no scheme from the source, colorScheme() must fall back to the palette.
    source->answer = {std::nullopt, true, false};
    DesktopSystemAppearance desktop(std::move(owned));
    EXPECT_EQ(source->reads, 0);  // nothing is asked before it is needed
    // No QGuiApplication here: the built-in light palette stands in for the desktop's.
    EXPECT_EQ(desktop.colorScheme(), Scheme::light);
    EXPECT_TRUE(desktop.reduceMotion());
    EXPECT_FALSE(desktop.reduceTransparency());
    EXPECT_EQ(source->reads, 1);
}

TEST(DesktopSystemAppearanceTest, DesktopChangesReachThePreferences)
{
    auto owned = std::make_unique<ScriptedSource>();
    ScriptedSource* source = owned.get();
    source->answer = {Scheme::light, false, false};
    auto desktop = std::make_shared<DesktopSystemAppearance>(std::move(owned));
    MemoryPreferencesStore store;
    AppPreferences prefs(store, desktop);
    int notices = 0;
    QObject::connect(&prefs, &AppPreferences::systemAppearanceChanged, [&] { ++notices; });

    EXPECT_EQ(prefs.effectiveColorScheme(), Scheme::light);
    ASSERT_TRUE(source->changed);
    // Calling the kept callback plays the part of the desktop announcing new settings.
    source->changed({Scheme::dark, false, true});
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(prefs.effectiveColorScheme(), Scheme::dark);
    EXPECT_TRUE(prefs.studioReduceTransparency());
    // The same settings again are no change.
    source->changed({Scheme::dark, false, true});
    EXPECT_EQ(notices, 1);
    // Still one read: later settings come through the callback, not through another read().
    EXPECT_EQ(source->reads, 1);
}

}  // namespace
}  // namespace sablewick
