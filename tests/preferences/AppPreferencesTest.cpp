/*
 * AppPreferences is checked here against an in-memory store and a fake desktop appearance that
 * each test shares with every instance it builds, so a fresh instance read from the same store
 * shows exactly what an earlier one wrote. The tests follow stored values through the decoding
 * rules, then through the setters, which write at once and signal only on a change, and through
 * shortcut overrides, which are filtered on reading and written only on an explicit save. They
 * also cover the ordered validation rules and the way the accent, scheme and reduce switches are
 * combined with the desktop's own settings.
 */
#include "preferences/AppPreferences.h"

#include "platform/system/PreferencesStore.h"
#include "preferences/FakeSystemAppearance.h"
#include "preferences/KeyBindingLiteral.h"

#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

using A = StudioShortcutAction;
using B = StudioKeyBinding;

// Counts the emissions of one signal.
class SignalCount {
public:
    // Signal is any pointer to an AppPreferences signal; the lambda takes no arguments, which Qt
    // accepts for signals with parameters, so one counter type serves every signal here.
    template <typename Signal>
    SignalCount(AppPreferences* sender, Signal signal)
    {
        // m_context as the connection's context object ties the connection to this counter: when
        // the counter is destroyed the connection goes with it, so the lambda never runs with a
        // destroyed this.
        QObject::connect(sender, signal, &m_context, [this] { ++m_count; });
    }
    int count() const { return m_count; }

private:
    QObject m_context;
    int m_count = 0;
};

// Store and desktop live as long as the test, longer than any AppPreferences built over them, and
// several instances may read the same store at once.
class AppPreferencesTest : public testing::Test {
protected:
    std::unique_ptr<AppPreferences> read()
    {
        // Each call reads the store as it stands at that moment, which is how tests check that a
        // write was persisted rather than only held in memory.
        return std::make_unique<AppPreferences>(store, desktop);
    }

    // Starts empty, which the first test relies on to see the defaults and to prove that reading
    // alone writes no key.
    MemoryPreferencesStore store;
    // Shared with each AppPreferences, so a test can change the desktop's scheme, accent or
    // switches after construction and see the next query follow.
    std::shared_ptr<test::FakeSystemAppearance> desktop = std::make_shared<test::FakeSystemAppearance>();
};

// The six keys that an instance might write. The kept-aside key for unreadable shortcuts is not
// among them because it appears only after a save.
const QString kAllKeys[] = {AppPreferences::appearanceKey,    AppPreferences::accentKey,
                            AppPreferences::customAccentKey,  AppPreferences::reduceMotionKey,
                            AppPreferences::reduceTransparencyKey, AppPreferences::shortcutsKey};

TEST_F(AppPreferencesTest, AnEmptyStoreGivesTheDefaultsAndWritesNothing)
{
    const auto prefs = read();
    EXPECT_EQ(prefs->appearance(), StudioAppearance::system);
    EXPECT_EQ(prefs->accent(), StudioAccent::blue);
    // The default custom colour; resetAppearance writes the same value, and as a colour it is 107,
    // 136, 255 (0x6B, 0x88, 0xFF).
    EXPECT_EQ(prefs->customAccent(), 0x6B88FFu);
    EXPECT_FALSE(prefs->reduceMotion());
    EXPECT_FALSE(prefs->reduceTransparency());
    EXPECT_TRUE(prefs->shortcutOverrides().empty());
    EXPECT_EQ(prefs->shortcutCapture(), std::nullopt);
    EXPECT_TRUE(prefs->registrationErrors().empty());
    for (const QString& key : kAllKeys)
        EXPECT_FALSE(store.contains(key)) << key.toStdString();
}

struct ReadCase {
    QVariant stored;
    int expected;
};

TEST_F(AppPreferencesTest, AppearanceMatchesExactly)
{
    // Only the exact raw strings match. Other case, a leading space, an integer, or a byte array
    // holding the same letters all fall back to system, so both the variant's type and its text
    // count.
    const std::pair<QVariant, StudioAppearance> cases[] = {
        {QVariant(), StudioAppearance::system},
        {QStringLiteral("System"), StudioAppearance::system},
        {QStringLiteral("Light"), StudioAppearance::light},
        {QStringLiteral("Dark"), StudioAppearance::dark},
        {QStringLiteral("dark"), StudioAppearance::system},
        {QStringLiteral("DARK"), StudioAppearance::system},
        {QStringLiteral(" Dark"), StudioAppearance::system},
        {QVariant::fromValue<qint64>(2), StudioAppearance::system},
        {QByteArray("Dark"), StudioAppearance::system},
    };
    for (const auto& [stored, expected] : cases) {
        // Clearing first lets an invalid QVariant stand for a missing key, and it stops one case
        // from leaking into the next.
        store.removeValue(AppPreferences::appearanceKey);
        if (stored.isValid())
            store.setValue(AppPreferences::appearanceKey, stored);
        // For the missing-key case the label is empty, since an invalid variant converts to an
        // empty string.
        EXPECT_EQ(read()->appearance(), expected) << stored.toString().toStdString();
    }
}

TEST_F(AppPreferencesTest, AccentMatchesTheDisplayName)
{
    // The stored form is the display name with its space ("Electric Blue"), not the enumerator's
    // spelling; anything else, the empty string included, reads as blue.
    const std::pair<QVariant, StudioAccent> cases[] = {
        {QVariant(), StudioAccent::blue},
        {QStringLiteral("Electric Blue"), StudioAccent::electricBlue},
        {QStringLiteral("electricBlue"), StudioAccent::blue},
        {QStringLiteral("Custom"), StudioAccent::custom},
        {QStringLiteral("System"), StudioAccent::system},
        {QStringLiteral("Violet"), StudioAccent::violet},
        {QStringLiteral(""), StudioAccent::blue},
        {QVariant::fromValue<qint64>(3), StudioAccent::blue},
    };
    for (const auto& [stored, expected] : cases) {
        store.removeValue(AppPreferences::accentKey);
        if (stored.isValid())
            store.setValue(AppPreferences::accentKey, stored);
        EXPECT_EQ(read()->accent(), expected) << stored.toString().toStdString();
    }
}

TEST_F(AppPreferencesTest, CustomAccentMustBeAnIntegerAndIsClampedAndMasked)
{
    // Only an integer variant counts: digits in a string, a double and a boolean give the default.
    // The integer is clamped to 0..0xFFFFFFFF and then masked to 24 bits. For example, 4294967296
    // is clamped to 0xFFFFFFFF and masked to 0xFFFFFF, whereas masking alone would give 0; -5
    // clamps to 0.
    const std::pair<QVariant, quint32> cases[] = {
        {QVariant(), 0x6B88FF},
        {QVariant::fromValue<qint64>(-5), 0x000000},
        {QVariant::fromValue<qint64>(0), 0x000000},
        {QVariant::fromValue<qint64>(0x123456), 0x123456},
        {QVariant::fromValue<qint64>(33488896), 0xFF0000},  // 0x1FF0000: the top byte is dropped
        {QVariant::fromValue<qint64>(4294967295), 0xFFFFFF},
        {QVariant::fromValue<qint64>(4294967296), 0xFFFFFF},
        {QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max()), 0xFFFFFF},
        {QStringLiteral("16711680"), 0x6B88FF},  // digits, not an integer
        {QVariant(255.0), 0x6B88FF},
        {QVariant(true), 0x6B88FF},
    };
    for (const auto& [stored, expected] : cases) {
        store.removeValue(AppPreferences::customAccentKey);
        if (stored.isValid())
            store.setValue(AppPreferences::customAccentKey, stored);
        EXPECT_EQ(read()->customAccent(), expected) << stored.toString().toStdString();
    }
}

TEST_F(AppPreferencesTest, ReduceSwitchesUseTheBooleanReading)
{
    // Strings are read as words, so "YES" and "true" are true and "no" and "0" are false. A
    // nonzero double counts as true. A byte array is not read as a boolean at all, even when it
    // holds "1", and falls back to false.
    const std::pair<QVariant, bool> cases[] = {
        {QVariant(), false},
        {QVariant(true), true},
        {QVariant(false), false},
        {QVariant::fromValue<qint64>(1), true},
        {QVariant::fromValue<qint64>(0), false},
        {QStringLiteral("YES"), true},
        {QStringLiteral("true"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("0"), false},
        {QVariant(0.5), true},
        {QByteArray("1"), false},
    };
    for (const auto& [stored, expected] : cases) {
        // Both keys get the same value so that one fresh read checks that both switches follow the
        // same rule.
        for (const QString& key : {AppPreferences::reduceMotionKey, AppPreferences::reduceTransparencyKey}) {
            store.removeValue(key);
            if (stored.isValid())
                store.setValue(key, stored);
        }
        const auto prefs = read();
        EXPECT_EQ(prefs->reduceMotion(), expected) << stored.toString().toStdString();
        EXPECT_EQ(prefs->reduceTransparency(), expected) << stored.toString().toStdString();
    }
}

TEST_F(AppPreferencesTest, SettersStoreAtOnceAndSignalChanges)
{
    auto prefs = read();
    // The counters connect before any setter runs, so each emission below is seen.
    SignalCount appearance(prefs.get(), &AppPreferences::appearanceChanged);
    SignalCount accent(prefs.get(), &AppPreferences::accentChanged);
    SignalCount custom(prefs.get(), &AppPreferences::customAccentChanged);
    SignalCount motion(prefs.get(), &AppPreferences::reduceMotionChanged);
    SignalCount transparency(prefs.get(), &AppPreferences::reduceTransparencyChanged);

    prefs->setAppearance(StudioAppearance::dark);
    prefs->setAccent(StudioAccent::electricBlue);
    // The top byte is outside the 24 colour bits; the store keeps it, and reading back masks it
    // away.
    prefs->setCustomAccent(0xFF123456u);
    prefs->setReduceMotion(true);
    prefs->setReduceTransparency(true);

    EXPECT_EQ(store.value(AppPreferences::appearanceKey), QVariant(QStringLiteral("Dark")));
    EXPECT_EQ(store.value(AppPreferences::accentKey), QVariant(QStringLiteral("Electric Blue")));
    // Written as given; the top byte only goes when it is read back.
    EXPECT_EQ(store.value(AppPreferences::customAccentKey), QVariant::fromValue<qint64>(0xFF123456));
    EXPECT_EQ(store.value(AppPreferences::reduceMotionKey), QVariant(true));
    EXPECT_EQ(store.value(AppPreferences::reduceTransparencyKey), QVariant(true));
    // Every value set differs from the empty store's default, so each setter must have emitted
    // exactly once.
    for (const SignalCount* spy : {&appearance, &accent, &custom, &motion, &transparency})
        EXPECT_EQ(spy->count(), 1);

    // The same value again: no notice.
    prefs->setAccent(StudioAccent::electricBlue);
    // setAccent compares with the current value and emits nothing when it is the same.
    EXPECT_EQ(accent.count(), 1);

    // A second instance over the same store sees every value without any save call, unlike
    // shortcut overrides.
    const auto again = read();
    EXPECT_EQ(again->appearance(), StudioAppearance::dark);
    EXPECT_EQ(again->accent(), StudioAccent::electricBlue);
    EXPECT_EQ(again->customAccent(), 0x123456u);
    EXPECT_TRUE(again->reduceMotion());
    EXPECT_TRUE(again->reduceTransparency());
}

TEST_F(AppPreferencesTest, SettingTheAppearanceBeforeTheApplicationStartsOnlyStoresIt)
{
    // Unit tests run under a QCoreApplication: there is no GUI application to apply it to.
    auto prefs = read();
    // This counts whether the appearance was pushed to a running GUI application; here it must
    // stay at zero while the value is still stored.
    SignalCount applied(prefs.get(), &AppPreferences::applicationAppearanceApplied);
    prefs->setAppearance(StudioAppearance::light);
    EXPECT_EQ(store.value(AppPreferences::appearanceKey), QVariant(QStringLiteral("Light")));
    EXPECT_EQ(applied.count(), 0);
}

TEST_F(AppPreferencesTest, ResetAppearanceWritesAllFiveKeysAndKeepsShortcuts)
{
    auto prefs = read();
    // Only accent and reduce-motion are written, so the assertion below can show that reset also
    // writes keys that were never stored.
    prefs->setAccent(StudioAccent::gold);
    prefs->setReduceMotion(true);
    prefs->setShortcutOverrides({{A::loop, {std::nullopt}}});
    prefs->saveShortcuts();
    const QVariant shortcuts = store.value(AppPreferences::shortcutsKey);
    for (const QString& key : {AppPreferences::appearanceKey, AppPreferences::customAccentKey,
                               AppPreferences::reduceTransparencyKey})
        ASSERT_FALSE(store.contains(key));

    // Writes defaults for all five appearance keys and leaves both the in-memory overrides and the
    // stored shortcut value untouched.
    prefs->resetAppearance();
    EXPECT_EQ(store.value(AppPreferences::appearanceKey), QVariant(QStringLiteral("System")));
    EXPECT_EQ(store.value(AppPreferences::accentKey), QVariant(QStringLiteral("Blue")));
    // Written as a qint64, the same type that the custom-accent reader accepts, so a reset value
    // reads back unchanged.
    EXPECT_EQ(store.value(AppPreferences::customAccentKey), QVariant::fromValue<qint64>(0x6B88FF));
    EXPECT_EQ(store.value(AppPreferences::reduceMotionKey), QVariant(false));
    EXPECT_EQ(store.value(AppPreferences::reduceTransparencyKey), QVariant(false));
    EXPECT_EQ(prefs->accent(), StudioAccent::blue);
    EXPECT_EQ(prefs->shortcutOverrides().size(), 1u);
    EXPECT_EQ(store.value(AppPreferences::shortcutsKey), shortcuts);
}

TEST_F(AppPreferencesTest, PreferencesSurviveTheFileStore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    {
        FilePreferencesStore file(path);
        AppPreferences prefs(file, desktop);
        prefs.setAccent(StudioAccent::custom);
        prefs.setCustomAccent(0xABCDEF);
        // A nullopt entry means the action was cleared on purpose, which must survive the file as
        // "no binding"; save has no entry at all and keeps its default.
        prefs.setShortcutOverrides({{A::export_, {kb("e", 14, 9)}}, {A::loop, {std::nullopt}}});
        prefs.saveShortcuts();
    }
    FilePreferencesStore file(path);
    AppPreferences prefs(file, desktop);
    EXPECT_EQ(prefs.accent(), StudioAccent::custom);
    EXPECT_EQ(prefs.customAccent(), 0xABCDEFu);
    EXPECT_EQ(prefs.binding(A::export_), kb("e", 14, 9));
    EXPECT_EQ(prefs.binding(A::loop), std::nullopt);
    EXPECT_EQ(prefs.binding(A::save), defaultBinding(A::save));
}

// ---- stored shortcuts ----

TEST_F(AppPreferencesTest, StoredShortcutsAreFilteredWhenRead)
{
    // Reading drops an unknown action name, undo's modifiers 16 (outside the modifier range, as in
    // the validation cases) and redo's key code 200 (out of range), and save's "f13", which fails
    // the form rule. An empty object means cleared.
    store.setValue(AppPreferences::shortcutsKey, QByteArray(R"({
        "export": {"binding": {"key": "e", "keyCode": 14, "modifiers": 9}},
        "loop": {},
        "removedAction": {"binding": {"key": "k", "keyCode": 40, "modifiers": 1}},
        "addZoom": {"binding": {"key": "a", "keyCode": 0, "modifiers": 0}},
        "undo": {"binding": {"key": "u", "keyCode": 32, "modifiers": 16}},
        "redo": {"binding": {"key": "y", "keyCode": 200, "modifiers": 1}},
        "save": {"binding": {"key": "f13", "keyCode": 105, "modifiers": 1}},
        "openVideo": {"binding": {"key": "s", "keyCode": 1, "modifiers": 1}}
    })"));
    // Captured so the end of the test can prove that reading never rewrites the stored value with
    // its filtered form.
    const QVariant before = store.value(AppPreferences::shortcutsKey);
    const auto prefs = read();
    const StudioShortcutOverrides expected{
        {A::export_, {kb("e", 14, 9)}},
        {A::loop, {std::nullopt}},
        // Passes the reading filter although assigning it would be refused.
        {A::addZoom, {kb("a", 0, 0)}},
        // No conflict rule is applied when reading.
        {A::openVideo, {kb("s", 1, 1)}},
    };
    EXPECT_EQ(prefs->shortcutOverrides(), expected);
    EXPECT_EQ(prefs->binding(A::loop), std::nullopt);
    EXPECT_EQ(prefs->binding(A::undo), defaultBinding(A::undo));
    // The filtered result is not written back.
    EXPECT_EQ(store.value(AppPreferences::shortcutsKey), before);
}

TEST_F(AppPreferencesTest, OneMalformedMemberDropsEveryOverride)
{
    // save's keyCode is a string, so the whole map is rejected and the valid export entry goes
    // with it, not just the bad member.
    store.setValue(AppPreferences::shortcutsKey, QByteArray(R"({
        "export": {"binding": {"key": "e", "keyCode": 14, "modifiers": 9}},
        "save": {"binding": {"key": "s", "keyCode": "1", "modifiers": 1}}})"));
    EXPECT_TRUE(read()->shortcutOverrides().empty());
}

TEST_F(AppPreferencesTest, SystemWideHotKeysReadBackMustPassValidation)
{
    // recording and markZoom are system-wide hot keys, so on reading they get full validation: a
    // plain letter fails the modifier rule and Ctrl+Q the reserved rule. captureScreenshot's bare
    // F5 passes. openImage is an in-window shortcut, so only the reading filter applies to it.
    store.setValue(AppPreferences::shortcutsKey, QByteArray(R"({
        "recording": {"binding": {"key": "a", "keyCode": 0, "modifiers": 0}},
        "markZoom": {"binding": {"key": "q", "keyCode": 12, "modifiers": 1}},
        "captureScreenshot": {"binding": {"key": "f5", "keyCode": 96, "modifiers": 0}},
        "openImage": {"binding": {"key": "b", "keyCode": 11, "modifiers": 0}}
    })"));
    auto prefs = read();
    // A plain letter and a reserved combination would grab keys from every application: dropped,
    // so the defaults apply. A bare function key is accepted by validation and stays.
    EXPECT_EQ(prefs->binding(A::recording), defaultBinding(A::recording));
    EXPECT_EQ(prefs->binding(A::markZoom), defaultBinding(A::markZoom));
    EXPECT_EQ(prefs->binding(A::captureScreenshot), kb("f5", 96, 0));
    // Shortcuts of the application's own windows keep the plain reading filter.
    EXPECT_EQ(prefs->binding(A::openImage), kb("b", 11, 0));

    // A hot key that would steal another action's combination is dropped too; a cleared one stays.
    store.setValue(AppPreferences::shortcutsKey, QByteArray(R"({
        "recording": {"binding": {"key": "s", "keyCode": 1, "modifiers": 1}},
        "markZoom": {}
    })"));
    // Ctrl+S here would conflict with save's default and is dropped, so recording falls back to
    // its default; an empty object still clears markZoom.
    prefs = read();
    EXPECT_EQ(prefs->binding(A::recording), defaultBinding(A::recording));
    EXPECT_EQ(prefs->binding(A::markZoom), std::nullopt);
}

TEST_F(AppPreferencesTest, UnreadableShortcutsAreKeptAsideBeforeTheFirstSave)
{
    // Two ways to be unreadable: JSON cut off mid-object, and a QString whose text is valid JSON
    // but whose type is not the byte array the reader expects.
    const std::pair<const char*, QVariant> unreadable[] = {
        {"malformed JSON", QByteArray("{\"export\": {\"binding\"")},
        {"not data", QStringLiteral("{}")},
    };
    for (const auto& [label, stored] : unreadable) {
        SCOPED_TRACE(label);
        // A fresh store per case, so a copy kept aside by one case cannot satisfy the next one's
        // checks.
        MemoryPreferencesStore memory;
        memory.setValue(AppPreferences::shortcutsKey, stored);
        AppPreferences prefs(memory, desktop);
        EXPECT_TRUE(prefs.shortcutOverrides().empty());
        // Reading alone changes nothing.
        EXPECT_EQ(memory.value(AppPreferences::shortcutsKey), stored);
        // Nothing is kept aside until a save would overwrite the unreadable value.
        EXPECT_FALSE(memory.contains(AppPreferences::unreadableShortcutsKey));

        // Ctrl+Alt+S going by the labelled validation cases (Ctrl is 1, Alt is 2); the saved JSON
        // below is the compact form of this single entry.
        prefs.setShortcutOverrides({{A::save, {kb("s", 1, 3)}}});
        prefs.saveShortcuts();
        EXPECT_EQ(memory.value(AppPreferences::unreadableShortcutsKey), stored);
        EXPECT_EQ(memory.value(AppPreferences::shortcutsKey),
                  QVariant(QByteArray(R"({"save":{"binding":{"key":"s","keyCode":1,"modifiers":3}}})")));

        // Later saves leave the kept copy alone.
        prefs.setShortcutOverrides({});
        // An empty override set saves as "{}", and the copy kept under the first key stays as it
        // was.
        prefs.saveShortcuts();
        EXPECT_EQ(memory.value(AppPreferences::unreadableShortcutsKey), stored);
        EXPECT_EQ(memory.value(AppPreferences::shortcutsKey), QVariant(QByteArray("{}")));

        // A value that turns unreadable in a later session never replaces the one kept before.
        memory.setValue(AppPreferences::shortcutsKey, QByteArray("[1]"));
        // A new session whose value is a JSON array, which is readable as JSON but not as an
        // override map; on save it is kept under the key with ".2" appended, because the plain key
        // is already taken.
        AppPreferences later(memory, desktop);
        later.saveShortcuts();
        EXPECT_EQ(memory.value(AppPreferences::unreadableShortcutsKey), stored);
        EXPECT_EQ(memory.value(AppPreferences::unreadableShortcutsKey + ".2"), QVariant(QByteArray("[1]")));
    }
}

TEST_F(AppPreferencesTest, ReadableShortcutsAreNotKeptAside)
{
    // Valid JSON whose only entry is an unknown action: it reads as no overrides and counts as
    // readable, so saving writes "{}" and keeps nothing aside.
    store.setValue(AppPreferences::shortcutsKey, QByteArray(R"({"removedAction": {}})"));
    auto prefs = read();
    prefs->saveShortcuts();
    EXPECT_FALSE(store.contains(AppPreferences::unreadableShortcutsKey));
    EXPECT_EQ(store.value(AppPreferences::shortcutsKey), QVariant(QByteArray("{}")));
}

TEST_F(AppPreferencesTest, SettingOverridesPersistsNothingUntilSaved)
{
    auto prefs = read();
    SignalCount changed(prefs.get(), &AppPreferences::shortcutOverridesChanged);
    // Takes effect for binding() at once and signals, but the store is written only by
    // saveShortcuts.
    prefs->setShortcutOverrides({{A::undo, {kb("u", 32, 1)}}});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(store.contains(AppPreferences::shortcutsKey));
    EXPECT_EQ(prefs->binding(A::undo), kb("u", 32, 1));
    prefs->saveShortcuts();
    // A fresh instance proves that the save reached the store.
    EXPECT_EQ(read()->binding(A::undo), kb("u", 32, 1));
}

TEST_F(AppPreferencesTest, HelpTextCarriesTheEffectiveBinding)
{
    auto prefs = read();
    // The help text is the title, a separator and the effective binding's text, here the default
    // Ctrl+E.
    EXPECT_EQ(prefs->help(QStringLiteral("Export"), A::export_), QString::fromUtf8("Export \xC2\xB7 Ctrl+E"));
    EXPECT_EQ(prefs->help(QStringLiteral("Play"), A::playback), QString::fromUtf8("Play \xC2\xB7 Space"));
    prefs->setShortcutOverrides({{A::export_, {std::nullopt}}});
    // With a cleared binding there is nothing to show, so only the title remains, without a
    // separator.
    EXPECT_EQ(prefs->help(QStringLiteral("Export"), A::export_), QStringLiteral("Export"));
}

TEST_F(AppPreferencesTest, EndingACaptureOnlyEndsItsOwnAction)
{
    auto prefs = read();
    SignalCount changed(prefs.get(), &AppPreferences::shortcutCaptureChanged);
    prefs->setShortcutCapture(A::undo);
    // Ending another action's capture is ignored, so that action cannot cancel the capture in
    // progress.
    prefs->endShortcutCapture(A::save);
    EXPECT_EQ(prefs->shortcutCapture(), A::undo);
    prefs->endShortcutCapture(A::undo);
    EXPECT_EQ(prefs->shortcutCapture(), std::nullopt);
    prefs->endShortcutCapture(A::undo);
    EXPECT_EQ(prefs->shortcutCapture(), std::nullopt);
    // Two emissions: one for starting the capture and one for the real end; ending a capture that
    // is no longer running emits nothing.
    EXPECT_EQ(changed.count(), 2);

    SignalCount errors(prefs.get(), &AppPreferences::registrationErrorsChanged);
    // The registration errors are held and reported as given, keyed by action.
    prefs->setRegistrationErrors({{A::recording, QStringLiteral("Taken")}});
    EXPECT_EQ(prefs->registrationErrors().at(A::recording), QStringLiteral("Taken"));
    EXPECT_EQ(errors.count(), 1);
}

// ---- validation ----

const QString kForm = QStringLiteral("Choose a letter, number, arrow or function key.");
// The modifier rule's message; the later cases show that Shift alone does not meet it.
const QString kModifier = QString::fromUtf8("Include Ctrl, Alt or Meta so the shortcut won\xE2\x80\x99t interrupt typing.");
const QString kReserved = QStringLiteral("That combination is reserved for the system or a standard window command.");

QString usedBy(const char* title)
{
    // Builds the conflict message around the title of the action that already holds the
    // combination, in the same quotation marks the messages use.
    return QString::fromUtf8("Already used by \xE2\x80\x9C") + QString::fromUtf8(title) + QString::fromUtf8("\xE2\x80\x9D.");
}

// A message of nullopt means the binding is accepted for that action.
struct ValidationCase {
    const char* label;
    StudioKeyBinding binding;
    A action;
    std::optional<QString> message;
};

TEST_F(AppPreferencesTest, ValidationAppliesItsRulesInOrder)
{
    const auto prefs = read();
    // Each case is chosen so that an earlier rule wins over a later one: "two letters" has Ctrl
    // and still fails on form. Going by the labels, modifiers are the bits Ctrl 1, Alt 2, Meta 4
    // and Shift 8, so 16 is out of range. Bare space is allowed only for playback, and a bare
    // function key for any action. Ctrl+W is reserved but Ctrl+Shift+W is not, while Ctrl+Q stays
    // reserved with Shift or Meta added. A conflict is found by a matching key name or a matching
    // key code, and an action's own binding never conflicts with itself.
    const ValidationCase cases[] = {
        // 1. form, before everything else
        {"two letters", kb("ab", 0, 1), A::loop, kForm},
        {"modifiers out of range", kb("q", 12, 16), A::loop, kForm},
        {"key code out of range", kb("s", 128, 1), A::loop, kForm},
        {"f13", kb("f13", 105, 0), A::loop, kForm},
        // 2. a typing-safe modifier, before the reserved rule
        {"plain letter", kb("a", 0, 0), A::loop, kModifier},
        {"shift alone", kb("q", 12, 8), A::loop, kModifier},
        {"bare space for loop", kb("space", 49, 0), A::loop, kModifier},
        {"shift space for playback", kb("space", 49, 8), A::playback, kModifier},
        {"bare F5", kb("f5", 96, 0), A::loop, std::nullopt},
        {"shift F5", kb("f5", 96, 8), A::openImage, std::nullopt},
        {"bare space for playback", kb("space", 49, 0), A::playback, std::nullopt},
        {"bare escape", kb("escape", 53, 0), A::loop, kModifier},
        // 3. reserved
        {"Ctrl+Q", kb("q", 12, 1), A::loop, kReserved},
        {"Ctrl+Shift+Q", kb("q", 12, 9), A::loop, kReserved},
        {"Meta+Ctrl+Q", kb("q", 12, 5), A::loop, kReserved},
        {"Ctrl+Alt+Esc", kb("escape", 53, 3), A::loop, kReserved},
        {"Ctrl+Tab", kb("tab", 48, 1), A::loop, kReserved},
        {"Ctrl+Shift+Tab", kb("tab", 48, 9), A::loop, kReserved},
        {"Ctrl+Space", kb("space", 49, 1), A::playback, kReserved},
        {"Ctrl+Alt+Space", kb("space", 49, 3), A::loop, kReserved},
        {"Ctrl+W", kb("w", 13, 1), A::loop, kReserved},
        {"Ctrl+H", kb("h", 4, 1), A::loop, kReserved},
        {"Ctrl+M", kb("m", 46, 1), A::loop, kReserved},
        {"Ctrl+,", kb(",", 43, 1), A::loop, kReserved},
        {"Ctrl+A", kb("a", 0, 1), A::save, kReserved},
        {"Ctrl+C", kb("c", 8, 1), A::loop, kReserved},
        {"Ctrl+V", kb("v", 9, 1), A::loop, kReserved},
        {"Ctrl+X", kb("x", 7, 1), A::loop, kReserved},
        {"Ctrl+Shift+W", kb("w", 13, 9), A::loop, std::nullopt},
        {"Meta+Alt+Q", kb("q", 12, 6), A::loop, std::nullopt},
        {"Alt+Esc", kb("escape", 53, 2), A::loop, std::nullopt},
        // 4. conflicts, the first action in order named
        {"Ctrl+S on export", kb("s", 1, 1), A::export_, usedBy("Save project")},
        {"Ctrl+O on loop", kb("o", 31, 1), A::loop, usedBy("Open video")},
        {"Ctrl+Shift+O on loop", kb("o", 31, 9), A::loop, usedBy("Open project")},
        {"Ctrl+Shift+Z on undo", kb("z", 6, 9), A::undo, usedBy("Redo")},
        {"hot key combination", kb("r", 15, 7), A::loop, usedBy("Start / stop recording")},
        {"same code, other name", kb("k", 1, 1), A::export_, usedBy("Save project")},
        {"same name, other code", kb("s", 99, 1), A::export_, usedBy("Save project")},
        {"own binding", kb("e", 14, 1), A::export_, std::nullopt},
        {"space for playback, own", kb("space", 49, 0), A::playback, std::nullopt},
        {"free combination", kb("k", 40, 3), A::loop, std::nullopt},
    };
    // validationError returns nullopt when every rule passes.
    for (const ValidationCase& c : cases)
        EXPECT_EQ(prefs->validationError(c.binding, c.action), c.message) << c.label;
}

TEST_F(AppPreferencesTest, ConflictsFollowTheEffectiveBindings)
{
    auto prefs = read();
    ASSERT_EQ(prefs->validationError(kb("s", 1, 1), A::export_), usedBy("Save project"));
    // Overrides are not validated when set, and the conflict check reads the effective bindings,
    // not the defaults.
    prefs->setShortcutOverrides({{A::save, {std::nullopt}}, {A::undo, {kb("u", 32, 1)}}});
    // save was cleared, undo moved: their old combinations are free, undo's new one is taken.
    EXPECT_EQ(prefs->validationError(kb("s", 1, 1), A::export_), std::nullopt);
    EXPECT_EQ(prefs->validationError(kb("z", 6, 1), A::loop), std::nullopt);
    EXPECT_EQ(prefs->validationError(kb("u", 32, 1), A::loop), usedBy("Undo"));
    // A bare space held by another action blocks playback from taking it.
    prefs->setShortcutOverrides({{A::loop, {kb("space", 49, 0)}}});
    // Loop's bare space comes from an override, since validation would refuse it for loop; once
    // held, it still blocks playback through the conflict rule.
    EXPECT_EQ(prefs->validationError(kb("space", 49, 0), A::playback), usedBy("Loop playback"));
}

// ---- accent colours and the desktop ----

TEST_F(AppPreferencesTest, NativeAccentUsesTheCustomColourOnlyForCustom)
{
    auto prefs = read();
    prefs->setAccent(StudioAccent::custom);
    const StudioDynamicColor custom = prefs->nativeAccent();
    // For custom, nativeAccent is the stored colour in both schemes, here the default 0x6B88FF.
    EXPECT_EQ(custom.light, QColor(107, 136, 255));
    EXPECT_EQ(custom.dark, QColor(107, 136, 255));
    // The custom colour is used as it is, not corrected, yet its readable form is.
    const StudioDynamicColor readable = prefs->readableAccent();
    // The readable form is adjusted for each scheme: darker on light (0x4F65BD) and lighter on
    // dark (0x7893FF).
    EXPECT_EQ(readable.light.rgb() & 0xFFFFFF, 0x4F65BDu);
    EXPECT_EQ(readable.dark.rgb() & 0xFFFFFF, 0x7893FFu);

    prefs->setAccent(StudioAccent::blue);
    // A named accent maps straight to the shared system colour.
    EXPECT_EQ(prefs->nativeAccent(), StudioSystemColors::blue());

    prefs->setAccent(StudioAccent::gold);
    // Gold's readable pair is a darker gold on light and a brighter one on dark.
    EXPECT_EQ(prefs->readableAccent().light.rgb() & 0xFFFFFF, 0x8E6300u);
    EXPECT_EQ(prefs->readableAccent().dark.rgb() & 0xFFFFFF, 0xFFCF3Au);

    prefs->setAccent(StudioAccent::system);
    desktop->accent = QColor::fromRgb(0x00FF00);
    // With the system accent the desktop's colour is used as a fixed colour for both schemes, read
    // at the time of the query.
    EXPECT_EQ(prefs->nativeAccent(), StudioDynamicColor::fixed(QColor::fromRgb(0x00FF00)));
    // Bright green is unreadable on the light window and darkened there.
    EXPECT_GE(StudioAccentContrast::ratio(prefs->readableAccent().light, StudioSystemColors::windowBackground().light), 4.5);
    // On the dark side bright green already reads well, so it is kept unchanged; only the light
    // side is corrected to reach a ratio of at least 4.5.
    EXPECT_EQ(prefs->readableAccent().dark, QColor::fromRgb(0x00FF00));
}

TEST_F(AppPreferencesTest, EffectiveSchemeFollowsTheDesktopOnlyForSystem)
{
    auto prefs = read();
    desktop->scheme = StudioColorScheme::dark;
    // With the system appearance the scheme follows the desktop on every query, with no change
    // signal needed.
    EXPECT_EQ(prefs->effectiveColorScheme(), StudioColorScheme::dark);
    desktop->scheme = StudioColorScheme::light;
    EXPECT_EQ(prefs->effectiveColorScheme(), StudioColorScheme::light);
    prefs->setAppearance(StudioAppearance::dark);
    EXPECT_EQ(prefs->effectiveColorScheme(), StudioColorScheme::dark);
    prefs->setAppearance(StudioAppearance::light);
    desktop->scheme = StudioColorScheme::dark;
    // An explicit appearance wins over the desktop, whatever the desktop reports.
    EXPECT_EQ(prefs->effectiveColorScheme(), StudioColorScheme::light);
}

TEST_F(AppPreferencesTest, ReduceSwitchesCombineTheDesktopsAndTheApplications)
{
    auto prefs = read();
    struct Case {
        bool desktop;
        bool app;
        bool expected;
    };
    // All four desktop and application combinations: a switch is on when either side asks for it,
    // a plain OR.
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, true}}) {
        desktop->motion = c.desktop;
        desktop->transparency = c.desktop;
        prefs->setReduceMotion(c.app);
        prefs->setReduceTransparency(c.app);
        EXPECT_EQ(prefs->studioReduceMotion(), c.expected) << c.desktop << c.app;
        EXPECT_EQ(prefs->studioReduceTransparency(), c.expected) << c.desktop << c.app;
    }
}

}  // namespace
}  // namespace sablewick

namespace sablewick {
namespace {

TEST(StudioAppearanceTest, RawValuesAndSchemes)
{
    // The raw values are the strings stored under the appearance key, the same ones the
    // exact-match reading accepts.
    EXPECT_EQ(rawValue(StudioAppearance::system), QStringLiteral("System"));
    EXPECT_EQ(rawValue(StudioAppearance::light), QStringLiteral("Light"));
    EXPECT_EQ(rawValue(StudioAppearance::dark), QStringLiteral("Dark"));
    // system has no fixed scheme, which is why the effective scheme falls back to the desktop.
    EXPECT_EQ(scheme(StudioAppearance::system), std::nullopt);
    EXPECT_EQ(scheme(StudioAppearance::light), StudioColorScheme::light);
    EXPECT_EQ(scheme(StudioAppearance::dark), StudioColorScheme::dark);
    // The shared surface colours follow the scheme; the separator is the text colour at 10 %.
    EXPECT_EQ(Studio::surface().resolved(StudioColorScheme::light), QColor::fromRgb(0xFFFFFF));
    EXPECT_EQ(Studio::surface().resolved(StudioColorScheme::dark), QColor::fromRgb(0x1E1E1E));
    EXPECT_EQ(Studio::separator().light.rgb() & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(Studio::separator().dark.rgb() & 0xFFFFFF, 0xFFFFFFu);
    // Alpha is held in 8 bits, so 10 % becomes 25 or 26 out of 255, about 0.098 or 0.102; hence
    // the 0.01 tolerance rather than exact equality.
    EXPECT_NEAR(Studio::separator().dark.alphaF(), 0.1, 0.01);
}

}  // namespace
}  // namespace sablewick
