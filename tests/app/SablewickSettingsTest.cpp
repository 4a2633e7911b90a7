/*
 * Tests the settings window and the free helpers beside it: tab names parsed from raw text, how
 * the shortcuts tab is split into sections, how a colour becomes a packed custom accent, and the
 * live form built over in-memory preferences. The fixture puts one MemoryPreferencesStore under
 * both AppPreferences and SablewickSettings. A click on a form widget can therefore be checked
 * three ways: through the preferences object, through the raw store and through the signals
 * emitted. A fake system appearance stands in for the desktop theme. The colour dialog is replaced
 * by a lambda that returns the fixture's nextColor, so a test can choose a colour or cancel
 * without a dialog.
 */
#include "app/SablewickSettings.h"

#include "app/StudioShortcutRecorder.h"
#include "components/StudioAccentPicker.h"
#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioTile.h"
#include "components/WidgetFit.h"
#include "components/StudioSegments.h"
#include "components/StudioSwitch.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"

#include <QRegularExpression>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <ranges>

namespace sablewick {
namespace {

using A = StudioShortcutAction;

TEST(SettingsTabTest, TabsAndTheirRawValues)
{
    // Raw values match case-sensitively: the capitalised label parses, while the lower-case
    // spelling and the empty string both give nullopt.
    EXPECT_EQ(settingsTabFromRawValue("General"), SettingsTab::general);
    EXPECT_EQ(settingsTabFromRawValue("Shortcuts"), SettingsTab::shortcuts);
    EXPECT_EQ(settingsTabFromRawValue("general"), std::nullopt);
    EXPECT_EQ(settingsTabFromRawValue(""), std::nullopt);
}

TEST(SettingsTabTest, ShortcutSectionsSplitTheGlobalActionsFromTheEditorOnes)
{
    // The expected layout is a section of keys that work in any app, a section of editor keys, and
    // a third section with no header.
    const auto sections = settingsSections(SettingsTab::shortcuts);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].header, "Recording · works in any app");
    EXPECT_EQ(sections[1].header, "Editor · when Sablewick is active");
    EXPECT_TRUE(sections[2].header.isEmpty());
    std::vector<A> global, editor;
    // The desktop's word on system-wide keys comes first, once for the three rows.
    ASSERT_FALSE(sections[0].items.empty());
    EXPECT_EQ(sections[0].items.front().kind, SettingsItem::Kind::systemWideKeysNote);
    // The note row at the front carries no action, so it is skipped before each remaining item's
    // action is dereferenced; every other row in both sections must hold an action.
    for (const auto& item : sections[0].items | std::views::drop(1))
        global.push_back(*item.action);
    for (const auto& item : sections[1].items)
        editor.push_back(*item.action);
    EXPECT_EQ(global, (std::vector<A>{A::recording, A::markZoom, A::captureScreenshot}));
    // Fifteen editor actions plus the three global ones make the eighteen recorders that
    // RestoringShortcutsBringsBackEveryDefault counts on the shortcuts tab.
    ASSERT_EQ(editor.size(), 15u);
    EXPECT_EQ(editor.front(), A::openImage);
    EXPECT_EQ(editor.back(), A::loop);
}

TEST(SettingsTabTest, CustomColourRoundsHalvesAwayFromZero)
{
    // Each channel is scaled to 0–255 and halves round up. For example, 0.5 gives 127.5, stored as
    // 0x80 (128), and 0.25 gives 63.75, stored as 0x40 (64).
    const std::pair<QColor, quint32> cases[] = {
        {QColor::fromRgbF(0.5f, 0.25f, 1.0f), 0x8040FFu},
        {QColor::fromRgbF(0, 0, 0), 0x000000u},
        {QColor::fromRgbF(1, 1, 1), 0xFFFFFFu},
        {QColor(0x6B, 0x88, 0xFF), 0x6B88FFu},
        {QColor::fromHsvF(0.0f, 1.0f, 1.0f), 0xFF0000u},  // another colour model converts first
    };
    for (const auto& [color, rgb] : cases)
        EXPECT_EQ(customAccentFromColor(color), rgb) << color.name().toStdString();
    // An invalid QColor has no channels to pack, so it yields no custom accent.
    EXPECT_EQ(customAccentFromColor(QColor()), std::nullopt);
    // Turning a packed value into a colour and back must return the same integer.
    EXPECT_EQ(customAccentFromColor(colorFromCustomAccent(0x12AB34)), 0x12AB34u);
}

class SablewickSettingsTest : public ::testing::Test {
protected:
    // A desktop with a tray; the Wayland tests meet one without.
    SablewickSettingsTest()
    {
        // Forcing the check to true gives every test the form shown when a tray is present; a test
        // can swap the check later to see the other form.
        settings.setTrayHostCheck([] { return true; });
    }

    // Searches only the form's children, not the whole window, and returns the first widget of
    // type T whose text matches. An empty text accepts any widget of that type; T must offer
    // text().
    template <class T>
    T* find(const QString& text = {})
    {
        for (T* widget : settings.form()->findChildren<T*>()) {
            if (text.isEmpty() || widget->text() == text)
                return widget;
        }
        return nullptr;
    }

    MemoryPreferencesStore store;
    AppPreferences preferences{store, std::make_shared<test::FakeSystemAppearance>()};
    std::optional<QColor> nextColor;
    // The picker ignores the starting colour and parent and returns nextColor, so an empty
    // nextColor acts as a cancelled dialog.
    SablewickSettings settings{preferences, store, [this](const QColor&, QWidget*) { return nextColor; }};
};

TEST_F(SablewickSettingsTest, OpensOnAppearanceWithThreeTabs)
{
    EXPECT_EQ(settings.tab(), SettingsTab::appearance);
    // Index 1 of the three labels is Appearance, the tab the window opens on.
    EXPECT_EQ(settings.size(), QSize(650, 610));
    auto* picker = settings.findChild<StudioSegments*>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->labels(), (QStringList{"General", "Appearance", "Shortcuts"}));
    EXPECT_EQ(picker->selectedIndex(), 1);
}

// Every accent card, the selected one's ring with it, is seen whole once scrolled to: none loses
// its bottom edge or corners to the card below it or to the palette's own edge.
TEST_F(SablewickSettingsTest, EveryAccentCardIsSeenWhole)
{
    // Choosing custom first makes the custom card the selected one, so its ring is among the cards
    // checked.
    preferences.setAccent(StudioAccent::custom);
    settings.show();
    auto* picker = settings.form()->findChild<StudioAccentPicker*>();
    ASSERT_TRUE(picker);
    // The form sits inside the scroll area's viewport, so its grandparent is the QScrollArea that
    // ensureWidgetVisible scrolls.
    auto* scroll = qobject_cast<QScrollArea*>(settings.form()->parentWidget()->parentWidget());
    ASSERT_TRUE(scroll);
    std::vector<StudioAccent> accents(classicStudioAccents.begin(), classicStudioAccents.end());
    accents.insert(accents.end(), vibrantStudioAccents.begin(), vibrantStudioAccents.end());
    for (StudioAccent accent : accents) {
        StudioTileButton* tile = picker->tile(accent);
        ASSERT_TRUE(tile);
        // Zero margins scroll just far enough to bring the tile in, which is the strictest case
        // for clipping at the viewport's edge.
        scroll->ensureWidgetVisible(tile, 0, 0);
        // clippingOf returns an empty string when no part of the tile is cut off; the accent's raw
        // name labels any failure.
        EXPECT_EQ(test::clippingOf(tile), "") << rawValue(accent).toStdString();
    }
}

TEST_F(SablewickSettingsTest, MenuBarSwitchIsOnUntilTurnedOff)
{
    settings.setTab(SettingsTab::general);
    // The switch's label names the system tray, while its store key and signal keep the menu-bar
    // name.
    auto* toggle = find<StudioSwitch>("Show Sablewick in the system tray");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isChecked());
    std::vector<bool> told;
    QObject::connect(&settings, &SablewickSettings::showMenuBarIconChanged, [&](bool shown) { told.push_back(shown); });
    toggle->click();
    // One click writes false under showMenuBarIcon, the free reader sees it, and the signal fires
    // exactly once with the new value.
    EXPECT_EQ(store.value("showMenuBarIcon"), QVariant(false));
    EXPECT_FALSE(showMenuBarIcon(store));
    EXPECT_EQ(told, std::vector<bool>{false});
}

// The tray icon lives in the system tray here; no text of any tab names a thing of another desktop.
TEST_F(SablewickSettingsTest, EveryTabSpeaksOfThisDesktop)
{
    // The pattern holds words of another desktop, matched case-insensitively, plus the command-key
    // glyph; the \b anchors stop "Mac" from matching inside longer words.
    const QRegularExpression foreign(QStringLiteral("menu bar|menu-bar|\\bMac\\b|macOS|Finder|System Settings|\u2318"),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList general;
    for (const SettingsTab tab : allSettingsTabs) {
        settings.setTab(tab);
        QStringList texts;
        for (const SettingsSection& section : settingsSections(tab)) {
            texts << section.header;
            for (const SettingsItem& item : section.items)
                texts << item.text;
        }
        // The scan covers the section model and then every live widget, including accessible names
        // and any text property, so text set only on a widget is caught too.
        for (const QWidget* widget : settings.findChildren<QWidget*>()) {
            texts << widget->accessibleName();
            if (const QVariant text = widget->property("text"); text.canConvert<QString>())
                texts << text.toString();
        }
        for (const QString& text : texts)
            EXPECT_FALSE(foreign.match(text).hasMatch()) << rawValue(tab).toStdString() << ": " << text.toStdString();
        if (tab == SettingsTab::general)
            general = texts;
    }
    // The general tab must still name the tray, which also shows that the scan above ran over that
    // tab's texts.
    EXPECT_TRUE(general.contains("System tray")) << general.join(" | ").toStdString();
    EXPECT_TRUE(general.contains("Show Sablewick in the system tray")) << general.join(" | ").toStdString();
}

// With a tray the note says what its icon offers; the note on a missing tray, and the header of
// keys that work in no other app, wait for a desktop without them.
TEST_F(SablewickSettingsTest, TheNotesFollowTheTrayAndTheSystemWideKeys)
{
    // Counts only labels in the form that are visible relative to the settings window, and matches
    // by prefix so a longer note still counts.
    const auto shown = [&](const QString& text) {
        for (const StudioLabel* label : settings.form()->findChildren<StudioLabel*>())
            if (label->isVisibleTo(&settings) && label->text().startsWith(text))
                return true;
        return false;
    };
    settings.setTab(SettingsTab::general);
    EXPECT_TRUE(shown("Start or stop recordings and return to the editor from any app."));
    EXPECT_FALSE(shown("No system tray is running"));
    // Swapping the tray check takes effect without reopening the tab: the note on what the icon
    // offers gives way to the missing-tray note.
    settings.setTrayHostCheck([] { return false; });
    EXPECT_FALSE(shown("Start or stop recordings"));
    EXPECT_TRUE(shown("No system tray is running"));

    settings.setTab(SettingsTab::shortcuts);
    EXPECT_TRUE(shown("Recording · works in any app"));
    // A desktop note drops the "works in any app" part of the header and leaves "Recording";
    // clearing the note brings the full header back.
    preferences.setSystemWideKeysNote(QStringLiteral("No system-wide keys here."));
    EXPECT_FALSE(shown("Recording · works in any app"));
    EXPECT_TRUE(shown("Recording"));
    preferences.setSystemWideKeysNote(std::nullopt);
    EXPECT_TRUE(shown("Recording · works in any app"));
}

TEST_F(SablewickSettingsTest, ChosenColourBecomesTheCustomAccent)
{
    preferences.setAccent(StudioAccent::green);
    nextColor = QColor::fromRgbF(0.5f, 0.25f, 1.0f);
    // The chosen colour is packed into the custom accent, and the accent switches from green to
    // custom.
    settings.chooseCustomColor();
    EXPECT_EQ(preferences.customAccent(), 0x8040FFu);
    EXPECT_EQ(preferences.accent(), StudioAccent::custom);

    preferences.setAccent(StudioAccent::blue);
    // A cancelled pick changes neither the accent nor the custom colour kept from the earlier
    // pick.
    nextColor.reset();  // cancelled
    settings.chooseCustomColor();
    EXPECT_EQ(preferences.accent(), StudioAccent::blue);
    EXPECT_EQ(preferences.customAccent(), 0x8040FFu);
}

TEST_F(SablewickSettingsTest, RestoringAppearanceLeavesShortcutsAndTheMenuBarSwitch)
{
    // Every appearance field is moved off its default, and a shortcut override and the tray switch
    // are set too, so the restore can be shown to touch only appearance.
    store.setValue("showMenuBarIcon", false);
    preferences.setShortcutOverrides({{A::loop, {std::nullopt}}});
    preferences.setAppearance(StudioAppearance::dark);
    preferences.setAccent(StudioAccent::custom);
    preferences.setCustomAccent(0x123456);
    preferences.setReduceMotion(true);
    preferences.setReduceTransparency(true);
    auto* motion = find<StudioSwitch>("Reduce interface motion");
    ASSERT_TRUE(motion);
    EXPECT_TRUE(motion->isChecked());

    find<StudioButton>("Restore appearance defaults")->click();
    // The defaults come back as system appearance, blue accent, 0x6B88FF and both reductions off,
    // and the switch already on screen follows without being rebuilt.
    EXPECT_EQ(preferences.appearance(), StudioAppearance::system);
    EXPECT_EQ(preferences.accent(), StudioAccent::blue);
    EXPECT_EQ(preferences.customAccent(), 0x6B88FFu);
    EXPECT_FALSE(preferences.reduceMotion());
    EXPECT_FALSE(preferences.reduceTransparency());
    EXPECT_FALSE(motion->isChecked());
    // The loop key stays unbound as overridden, and the tray switch stays off.
    EXPECT_EQ(preferences.binding(A::loop), std::nullopt);
    EXPECT_FALSE(showMenuBarIcon(store));
}

TEST_F(SablewickSettingsTest, RestoringShortcutsBringsBackEveryDefault)
{
    // Overrides that differ from the defaults: save is rebound and loop is left unbound.
    const StudioKeyBinding other{QStringLiteral("j"), 38, StudioKeyBinding::commandBit};
    preferences.setShortcutOverrides({{A::loop, {std::nullopt}}, {A::save, {other}}});
    preferences.setAccent(StudioAccent::green);
    settings.setTab(SettingsTab::shortcuts);
    EXPECT_EQ(settings.form()->findChildren<StudioShortcutRecorder*>().size(), 18);

    find<StudioButton>("Restore shortcut defaults")->click();
    EXPECT_EQ(preferences.binding(A::loop), defaultBinding(A::loop));
    EXPECT_EQ(preferences.binding(A::save), defaultBinding(A::save));
    // Restoring removes every override, leaving an empty JSON object under the shortcuts key, and
    // leaves the accent alone.
    EXPECT_EQ(store.value(AppPreferences::shortcutsKey).toByteArray(), QByteArray("{}"));
    EXPECT_EQ(preferences.accent(), StudioAccent::green);
}

}  // namespace
}  // namespace sablewick
