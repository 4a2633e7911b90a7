/*
 * Tests the shortcut actions, their key bindings and the JSON coding of user overrides. The
 * kDefaults table gives each action's expected name, title, default binding, display text, Qt
 * combination and X11 keysym and mask, and drives the first two tests. Each binding is checked in
 * both directions: binding to Qt and X11 values, and back again through capture and fromX11.
 * Smaller case tables built with kb(key, keyCode, modifiers) cover validity, display text, unusual
 * keys and capture. The coding tests check the exact encoded bytes, what the decoder tolerates,
 * and that one malformed member rejects the whole document.
 */
#include "preferences/StudioKeyBinding.h"
#include "preferences/StudioShortcutAction.h"
#include "preferences/StudioShortcutOverride.h"
#include "preferences/KeyBindingLiteral.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

using A = StudioShortcutAction;

// X11 masks: Shift 1, Lock 2, Control 4, Mod1 (Alt) 8, Mod2 (Num Lock) 16, Mod4 (Super) 64.
struct DefaultCase {
    // The action the row describes; the row's position must match its place in
    // allStudioShortcutActions.
    A action;
    // The stored name, which is case-sensitive and spelled "export" even though the enumerator is
    // export_.
    const char* rawValue;
    const char* title;
    // The kb modifier bits, as the table shows: Ctrl 1, Alt 2, Meta 4, Shift 8. For example, 7 is
    // Meta+Ctrl+Alt and 9 is Ctrl+Shift.
    StudioKeyBinding binding;
    // The text Qt's PortableText gives for the same combination, in the order Meta, Ctrl, Alt,
    // Shift.
    const char* display;
    QKeyCombination qt;
    // An ASCII key is its own lowercase code; special keys use X11 keysyms such as 0xff08 for
    // Backspace and 0xff51 for Left.
    quint32 keysym;
    // Built from the masks in the comment above. Ctrl+Shift is 4|1 = 5, and Meta+Ctrl+Alt is
    // 4|8|64 = 76.
    quint32 x11Mask;
};

// Short names, so the table's Qt combinations can be written as ctrl | shift | Qt::Key_X.
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto alt = Qt::AltModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto meta = Qt::MetaModifier;

// The order is significant: only the first three rows (recording, markZoom, captureScreenshot) are
// system-wide, and the test checks this with i < 3. The deleteZoom row stores the key name
// "delete" but shows and sends Backspace.
const DefaultCase kDefaults[] = {
    {A::recording, "recording", "Start / stop recording", kb("r", 15, 7), "Meta+Ctrl+Alt+R", meta | ctrl | alt | Qt::Key_R, 'r', 4 | 8 | 64},
    {A::markZoom, "markZoom", "Mark zoom at pointer", kb("m", 46, 7), "Meta+Ctrl+Alt+M", meta | ctrl | alt | Qt::Key_M, 'm', 4 | 8 | 64},
    {A::captureScreenshot, "captureScreenshot", "Take screenshot", kb("s", 1, 7), "Meta+Ctrl+Alt+S", meta | ctrl | alt | Qt::Key_S, 's', 4 | 8 | 64},
    {A::openImage, "openImage", "Open image", kb("i", 34, 9), "Ctrl+Shift+I", ctrl | shift | Qt::Key_I, 'i', 4 | 1},
    {A::copyImage, "copyImage", "Copy edited image", kb("c", 8, 9), "Ctrl+Shift+C", ctrl | shift | Qt::Key_C, 'c', 4 | 1},
    {A::openVideo, "openVideo", "Open video", kb("o", 31, 1), "Ctrl+O", ctrl | Qt::Key_O, 'o', 4},
    {A::openProject, "openProject", "Open project", kb("o", 31, 9), "Ctrl+Shift+O", ctrl | shift | Qt::Key_O, 'o', 4 | 1},
    {A::save, "save", "Save project", kb("s", 1, 1), "Ctrl+S", ctrl | Qt::Key_S, 's', 4},
    {A::export_, "export", "Export video / image", kb("e", 14, 1), "Ctrl+E", ctrl | Qt::Key_E, 'e', 4},
    {A::playback, "playback", "Play / pause", kb("space", 49, 0), "Space", QKeyCombination(Qt::Key_Space), 0x20, 0},
    {A::addZoom, "addZoom", "Add zoom in editor", kb("a", 0, 9), "Ctrl+Shift+A", ctrl | shift | Qt::Key_A, 'a', 4 | 1},
    {A::deleteZoom, "deleteZoom", "Delete selected zoom / annotation", kb("delete", 51, 1), "Ctrl+Backspace", ctrl | Qt::Key_Backspace, 0xff08, 4},
    {A::inspector, "inspector", "Show / hide inspector", kb("i", 34, 3), "Ctrl+Alt+I", ctrl | alt | Qt::Key_I, 'i', 4 | 8},
    {A::undo, "undo", "Undo", kb("z", 6, 1), "Ctrl+Z", ctrl | Qt::Key_Z, 'z', 4},
    {A::redo, "redo", "Redo", kb("z", 6, 9), "Ctrl+Shift+Z", ctrl | shift | Qt::Key_Z, 'z', 4 | 1},
    {A::backward, "backward", "Back five seconds", kb("left", 123, 1), "Ctrl+Left", ctrl | Qt::Key_Left, 0xff51, 4},
    {A::forward, "forward", "Forward five seconds", kb("right", 124, 1), "Ctrl+Right", ctrl | Qt::Key_Right, 0xff53, 4},
    {A::loop, "loop", "Loop playback", kb("l", 37, 1), "Ctrl+L", ctrl | Qt::Key_L, 'l', 4},
};

// The size check comes first, so a missing or extra action fails before the loop indexes past
// either array.
TEST(StudioShortcutActionTest, EighteenActionsInOrderWithTitlesAndDefaults)
{
    // ASSERT rather than EXPECT, because the loop below relies on the two sizes being equal.
    ASSERT_EQ(std::size(kDefaults), allStudioShortcutActions.size());
    for (std::size_t i = 0; i < std::size(kDefaults); ++i) {
        const DefaultCase& c = kDefaults[i];
        SCOPED_TRACE(c.rawValue);
        EXPECT_EQ(allStudioShortcutActions[i], c.action);
        EXPECT_EQ(rawValue(c.action), QString::fromLatin1(c.rawValue));
        EXPECT_EQ(studioShortcutActionFromRawValue(QString::fromLatin1(c.rawValue)), c.action);
        EXPECT_EQ(title(c.action), QString::fromLatin1(c.title));
        EXPECT_EQ(defaultBinding(c.action), c.binding);
        EXPECT_TRUE(c.binding.isValid());
        EXPECT_EQ(defaultBinding(c.action).display(), QString::fromLatin1(c.display));
        EXPECT_EQ(isSystemWide(c.action), i < 3);
    }
    // Name lookup is exact: neither a different case nor the enumerator's own spelling is
    // accepted.
    EXPECT_EQ(studioShortcutActionFromRawValue(QStringLiteral("Export")), std::nullopt);
    EXPECT_EQ(studioShortcutActionFromRawValue(QStringLiteral("export_")), std::nullopt);
}

// A round trip through Qt and X11 for every default, so the conversions in each direction must be
// inverses of each other on these bindings.
TEST(StudioKeyBindingTest, EveryDefaultMapsToQtAndX11AndBack)
{
    for (const DefaultCase& c : kDefaults) {
        SCOPED_TRACE(c.rawValue);
        const StudioKeyBinding& b = c.binding;
        EXPECT_EQ(b.qtShortcut(), c.qt);
        // capture takes the key and the modifiers separately; the Qt combination is split with
        // key() and keyboardModifiers().
        EXPECT_EQ(StudioKeyBinding::capture(c.qt.key(), c.qt.keyboardModifiers()), b);
        // Menus show Qt's own text for the same shortcut; the settings window must agree.
        EXPECT_EQ(QKeySequence(b.qtShortcut()).toString(QKeySequence::PortableText), b.display());

        // For "delete" this is 0xff08, the Backspace keysym, which matches the Qt side's
        // Key_Backspace.
        EXPECT_EQ(b.x11Keysym(), c.keysym);
        EXPECT_EQ(b.x11Modifiers(), c.x11Mask);
        EXPECT_EQ(StudioKeyBinding::fromX11(c.keysym, c.x11Mask), b);
        // Caps Lock and Num Lock do not change the binding.
        EXPECT_EQ(StudioKeyBinding::fromX11(c.keysym, c.x11Mask | 2 | 16), b);
    }
}

// Checks the count and a sample of names. f13 and f0 fall just outside the f1 to f12 range that
// the sample covers.
TEST(StudioKeyBindingTest, SpecialKeysAreTheTwentyTwoNames)
{
    const std::set<QString>& keys = StudioKeyBinding::specialKeys();
    EXPECT_EQ(keys.size(), 22u);
    for (const char* name : {"f1", "f9", "f12", "space", "left", "right", "up", "down", "return", "tab", "delete",
                             "forwardDelete", "escape"})
        EXPECT_TRUE(keys.count(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(keys.count(QStringLiteral("f13")));
    EXPECT_FALSE(keys.count(QStringLiteral("f0")));
}

// The cases show the rules. keyCode must be 0 to 127 and modifiers 0 to 15. The key must be a
// special name or a single user-perceived character that is neither a control nor a format
// character. That is why "e" plus a combining accent, and an emoji made of two UTF-16 units, both
// pass.
TEST(StudioKeyBindingTest, Validity)
{
    struct Case {
        StudioKeyBinding binding;
        bool valid;
    };
    const Case cases[] = {
        {kb("a", 0, 0), true},
        {kb("a", 127, 15), true},
        {kb("a", 128, 1), false},
        {kb("a", 0, 16), false},
        {kb("a", 0, -1), false},
        {kb("f5", 96, 15), true},
        {kb("f13", 105, 1), false},  // not special, and three characters
        {kb("ab", 0, 1), false},
        {kb("", 0, 1), false},
        {kb(",", 43, 1), true},
        {kb("A", 0, 1), true},
        {kb("e\xCC\x81", 14, 1), true},       // e + combining acute: one character
        {kb("\xF0\x9F\x91\x8D", 0, 1), true},  // one emoji, two UTF-16 units
        {kb("\t", 48, 1), false},             // a control character
        {kb("\x7F", 51, 1), false},
        {kb("\xE2\x80\x8B", 0, 1), false},  // zero-width space, a format character
        {kb("\xC2\xAD", 0, 1), false},      // soft hyphen, a format character
    };
    // The message prints all three fields, so a failing case can be identified without an index.
    for (const Case& c : cases)
        EXPECT_EQ(c.binding.isValid(), c.valid) << c.binding.key.toStdString() << " " << c.binding.keyCode << " " << c.binding.modifiers;
}

// Special names map to Qt's key names (escape to Esc, forwardDelete to Del), and a character key
// is shown in upper case, so é becomes É.
TEST(StudioKeyBindingTest, DisplayTheLinuxWay)
{
    EXPECT_EQ(kb("f5", 96, 15).display(), QStringLiteral("Meta+Ctrl+Alt+Shift+F5"));
    EXPECT_EQ(kb(",", 43, 1).display(), QStringLiteral("Ctrl+,"));
    EXPECT_EQ(kb("escape", 53, 3).display(), QStringLiteral("Ctrl+Alt+Esc"));
    EXPECT_EQ(kb("forwardDelete", 117, 4).display(), QStringLiteral("Meta+Del"));
    EXPECT_EQ(kb("return", 36, 8).display(), QStringLiteral("Shift+Return"));
    EXPECT_EQ(kb("tab", 48, 0).display(), QStringLiteral("Tab"));
    EXPECT_EQ(kb("up", 126, 0).display(), QStringLiteral("Up"));
    EXPECT_EQ(kb("down", 125, 2).display(), QStringLiteral("Alt+Down"));
    EXPECT_EQ(kb("\xC3\xA9", 0, 1).display(), QString::fromUtf8("Ctrl+\xC3\x89"));
}

// Conversion does not require validity: the invalid "f13" and the empty key still produce a Qt
// combination, and the empty key gives Key_Space.
TEST(StudioKeyBindingTest, QtShortcutOfUnusualKeys)
{
    EXPECT_EQ(kb(",", 43, 1).qtShortcut(), ctrl | Qt::Key_Comma);
    EXPECT_EQ(kb("forwardDelete", 117, 0).qtShortcut(), QKeyCombination(Qt::Key_Delete));
    EXPECT_EQ(kb("escape", 53, 3).qtShortcut(), ctrl | alt | Qt::Key_Escape);
    EXPECT_EQ(kb("", 0, 1).qtShortcut(), ctrl | Qt::Key_Space);
    EXPECT_EQ(kb("f13", 105, 1).qtShortcut(), ctrl | Qt::Key_F13);
    EXPECT_EQ(kb("f99", 0, 1).qtShortcut(), ctrl | Qt::Key_F);
    EXPECT_EQ(kb("\xC3\xA9", 0, 1).qtShortcut(), ctrl | Qt::Key_Eacute);
    EXPECT_EQ(kb("!", 18, 9).qtShortcut(), ctrl | shift | Qt::Key_Exclam);
}

// A Latin-1 character's keysym is its code point. Other characters are 0x01000000 plus the code
// point, so the euro sign U+20AC gives 0x010020AC. A key of more than one character gives 0.
TEST(StudioKeyBindingTest, X11KeysymsOfUnusualKeys)
{
    EXPECT_EQ(kb("\xC3\xA9", 0, 0).x11Keysym(), 0xE9u);           // Latin-1: the code point
    EXPECT_EQ(kb("\xE2\x82\xAC", 0, 0).x11Keysym(), 0x010020ACu);  // the euro sign: Unicode range
    EXPECT_EQ(kb("f13", 105, 0).x11Keysym(), 0xffcau);
    EXPECT_EQ(kb("forwardDelete", 117, 0).x11Keysym(), 0xffffu);
    EXPECT_EQ(kb("ab", 0, 0).x11Keysym(), 0u);
}

TEST(StudioKeyBindingTest, CaptureFromQtKeys)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<StudioKeyBinding> expected;
    };
    // The keypad modifier is dropped, Backtab with Shift becomes tab plus Shift (8), and
    // modifier-only keys give no binding. Keys with no key code in the table also give none, even
    // where conversion in the other direction would work (Eacute, F13).
    const Case cases[] = {
        {Qt::Key_A, ctrl | shift, kb("a", 0, 9)},
        {Qt::Key_F5, Qt::KeypadModifier, kb("f5", 96, 0)},
        {Qt::Key_Backtab, shift, kb("tab", 48, 8)},
        {Qt::Key_Left, meta, kb("left", 123, 4)},
        {Qt::Key_Exclam, ctrl | shift, kb("!", 18, 9)},
        {Qt::Key_Comma, ctrl, kb(",", 43, 1)},
        {Qt::Key_Delete, Qt::NoModifier, kb("forwardDelete", 117, 0)},
        {Qt::Key_Escape, ctrl | alt, kb("escape", 53, 3)},
        {Qt::Key_Shift, shift, std::nullopt},
        {Qt::Key_Control, ctrl, std::nullopt},
        {Qt::Key_Eacute, ctrl, std::nullopt},  // no key of its own on the table's layout
        {Qt::Key_Dead_Acute, ctrl, std::nullopt},
        {Qt::Key_unknown, ctrl, std::nullopt},
        {Qt::Key_F13, ctrl, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudioKeyBinding::capture(c.key, c.modifiers), c.expected) << std::hex << c.key;

    // The event's text is "A", yet the binding holds "a": the key is taken from the Qt key code,
    // not the typed text.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_A, ctrl | shift, QStringLiteral("A"));
    EXPECT_EQ(StudioKeyBinding::capture(event), kb("a", 0, 9));
}

TEST(StudioKeyBindingTest, CaptureFromX11Keys)
{
    // The upper-case keysym 'A' with Shift|Control (1|4) becomes "a" with Ctrl+Shift (9), the same
    // binding the Qt capture gives.
    EXPECT_EQ(StudioKeyBinding::fromX11('A', 1 | 4), kb("a", 0, 9));
    // ISO_Left_Tab, the keysym that Shift+Tab produces, maps to tab plus Shift, like Backtab on
    // the Qt side.
    EXPECT_EQ(StudioKeyBinding::fromX11(0xfe20, 1), kb("tab", 48, 8));  // ISO_Left_Tab
    EXPECT_EQ(StudioKeyBinding::fromX11(0xffc2, 0), kb("f5", 96, 0));
    EXPECT_EQ(StudioKeyBinding::fromX11('!', 1 | 4), kb("!", 18, 9));
    EXPECT_EQ(StudioKeyBinding::fromX11(0xffe1, 1), std::nullopt);  // Shift_L alone
    // é has no key code of its own, just as Key_Eacute gives no capture above.
    EXPECT_EQ(StudioKeyBinding::fromX11(0xe9, 4), std::nullopt);
}

// A changed action stores its binding under the action's stored name, and a cleared action
// (nullopt) is written as an empty object. An empty override set encodes as "{}".
TEST(StudioShortcutCodingTest, WritesCompactJsonOfChangedAndClearedShortcuts)
{
    const StudioShortcutOverrides overrides{{A::export_, {kb("e", 14, 9)}}, {A::loop, {std::nullopt}}};
    const QByteArray data = StudioShortcutCoding::encode(overrides);
    EXPECT_EQ(data, QByteArray(R"({"export":{"binding":{"key":"e","keyCode":14,"modifiers":9}},"loop":{}})"));
    const auto decoded = StudioShortcutCoding::decode(data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), 2u);
    EXPECT_EQ(decoded->at(QStringLiteral("export")).binding, kb("e", 14, 9));
    EXPECT_EQ(decoded->at(QStringLiteral("loop")).binding, std::nullopt);
    EXPECT_EQ(StudioShortcutCoding::encode({}), QByteArray("{}"));
}

TEST(StudioShortcutCodingTest, ReadsWhatAnyWriterMayHaveWritten)
{
    // The decoder accepts whitespace, a null binding, an integral double (32.0), unknown fields
    // and unknown action names. It also accepts values up to 4294967295 (2^32 - 1) even where
    // isValid would refuse them.
    const auto decoded = StudioShortcutCoding::decode(
        R"({"save": {"binding": null}, "undo": {"binding": {"key": "u", "keyCode": 32.0, "modifiers": 1, "extra": 1}},
            "removedAction": {}, "redo": {"binding": {"key": "\u00e9", "keyCode": 4294967295, "modifiers": 99}}})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->at(QStringLiteral("save")).binding, std::nullopt);
    EXPECT_EQ(decoded->at(QStringLiteral("undo")).binding, kb("u", 32, 1));
    EXPECT_TRUE(decoded->count(QStringLiteral("removedAction")));
    // Out of the valid ranges, yet well-formed: the reader's filter decides, not the decoder.
    EXPECT_EQ(decoded->at(QStringLiteral("redo")).binding, kb("\xC3\xA9", 4294967295u, 99));
}

// Each entry breaks the format in exactly one way. 4294967296 (2^32) is rejected while 4294967295
// above passes, which bounds numbers to unsigned 32 bits; 1.5, true, 1e30 and a byte that is not
// UTF-8 fail as well.
TEST(StudioShortcutCodingTest, OneMalformedMemberRejectsTheWhole)
{
    const char* malformed[] = {
        "",
        "not json",
        "[]",
        R"({"save": 5})",
        R"({"save": {"binding": []}})",
        R"({"save": {"binding": {"key": "s", "keyCode": "1", "modifiers": 1}}, "undo": {}})",
        R"({"save": {"binding": {"keyCode": 1, "modifiers": 1}}})",
        R"({"save": {"binding": {"key": "s", "modifiers": 1}}})",
        R"({"save": {"binding": {"key": "s", "keyCode": 1}}})",
        R"({"save": {"binding": {"key": 5, "keyCode": 1, "modifiers": 1}}})",
        R"({"save": {"binding": {"key": "s", "keyCode": -1, "modifiers": 1}}})",
        R"({"save": {"binding": {"key": "s", "keyCode": 4294967296, "modifiers": 1}}})",
        R"({"save": {"binding": {"key": "s", "keyCode": 1.5, "modifiers": 1}}})",
        R"({"save": {"binding": {"key": "s", "keyCode": 1, "modifiers": true}}})",
        R"({"save": {"binding": {"key": "s", "keyCode": 1, "modifiers": 1e30}}})",
        "{\"save\": {\"binding\": {\"key\": \"\xFF\", \"keyCode\": 1, \"modifiers\": 1}}}",  // not UTF-8
    };
    // The expected result is nullopt rather than a partial map, even when other members in the
    // same input, such as "undo", are well formed.
    for (const char* text : malformed)
        EXPECT_EQ(StudioShortcutCoding::decode(QByteArray(text)), std::nullopt) << text;
}

}  // namespace
}  // namespace sablewick
