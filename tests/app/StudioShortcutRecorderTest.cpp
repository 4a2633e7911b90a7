/*
 * Drives two StudioShortcutRecorder rows in a shown window with real mouse and key events. The
 * tests check each row's capturing state, record button text and message label, and the bindings
 * that AppPreferences holds. The fixture builds both rows over one preferences object, so starting
 * one row's capture ends the other's, and preferences.shortcutCapture() names the action being
 * recorded. A test first calls startRecording, then sends keys to whatever has focus. It then
 * compares the binding in memory with what a fresh AppPreferences reads back from the same
 * in-memory store.
 */
#include "app/StudioShortcutRecorder.h"

#include "components/StudioButton.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

using A = StudioShortcutAction;
// A modifier pair that the tests expect to be accepted with J, K or Escape, unlike Shift alone or
// the Control+Z that another action holds.
constexpr auto kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;

class StudioShortcutRecorderTest : public ::testing::Test {
protected:
    StudioShortcutRecorderTest()
    {
        auto* layout = new QVBoxLayout(&window);
        loop = new StudioShortcutRecorder(A::loop, preferences, &window);
        mark = new StudioShortcutRecorder(A::markZoom, preferences, &window);
        layout->addWidget(loop);
        layout->addWidget(mark);
        window.show();
        window.activateWindow();
        // Key events reach the focused widget and window shortcuts fire only once the window is
        // active. EXPECT is used because gtest's fatal ASSERT macros cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Clicks the record button and lets the row take the keyboard.
    void startRecording(StudioShortcutRecorder* row)
    {
        QTest::mouseClick(row->recordButton(), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Sends to the focused widget, or to the window when nothing has focus. With autoRepeat true
    // it sends the press alone, as for a key still held, though the event is not flagged as a
    // repeat.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::sendKeyEvent(QTest::Press, target, key, QString(), modifiers);
        if (!autoRepeat)
            QTest::sendKeyEvent(QTest::Release, target, key, QString(), modifiers);
    }
    // A second AppPreferences over the same store shows what was written to the store, not just
    // what `preferences` holds in memory.
    std::optional<StudioKeyBinding> stored(A action)
    {
        AppPreferences reread(store, std::make_shared<test::FakeSystemAppearance>());
        return reread.binding(action);
    }

    // Members are built in declaration order, so the store exists before preferences reads it, and
    // the window exists before the rows become its children.
    MemoryPreferencesStore store;
    AppPreferences preferences{store, std::make_shared<test::FakeSystemAppearance>()};
    QWidget window;
    StudioShortcutRecorder* loop = nullptr;
    StudioShortcutRecorder* mark = nullptr;
};

TEST_F(StudioShortcutRecorderTest, RecordsAndStoresACombination)
{
    EXPECT_EQ(loop->recordButton()->text(), defaultBinding(A::loop).display());
    startRecording(loop);
    EXPECT_TRUE(loop->isCapturing());
    EXPECT_EQ(preferences.shortcutCapture(), A::loop);
    EXPECT_EQ(loop->recordButton()->text(), StudioShortcutRecorder::promptText);
    // Assistive tools keep hearing the combination, not the prompt.
    EXPECT_EQ(loop->recordButton()->accessibleDescription(), defaultBinding(A::loop).display());

    // A lone Control press is part of a combination still being typed, so capture goes on and no
    // message appears.
    press(Qt::Key_Control, Qt::ControlModifier);  // on the way to the combination
    EXPECT_TRUE(loop->isCapturing());
    EXPECT_FALSE(loop->message());
    press(Qt::Key_J, kCtrlAlt);
    EXPECT_FALSE(loop->isCapturing());
    EXPECT_EQ(preferences.shortcutCapture(), std::nullopt);
    // capture returns an optional, which is dereferenced here on the expectation that
    // Control+Alt+J is a valid combination.
    const StudioKeyBinding expected = *StudioKeyBinding::capture(Qt::Key_J, kCtrlAlt);
    EXPECT_EQ(preferences.binding(A::loop), expected);
    EXPECT_EQ(stored(A::loop), expected) << "saved at once";
    EXPECT_EQ(loop->recordButton()->text(), expected.display());
}

TEST_F(StudioShortcutRecorderTest, KeysThatEndOrKeepTheRecording)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool stillRecording;
        std::optional<QString> message;  // empty string: any message
    };
    const Case cases[] = {
        {"escape alone cancels", Qt::Key_Escape, Qt::NoModifier, false, std::nullopt},
        {"a key the table does not know", Qt::Key_LaunchMail, Qt::ControlModifier, true,
         StudioShortcutRecorder::noKeyMessage},
        {"no modifier that spares typing", Qt::Key_Q, Qt::ShiftModifier, false, QString()},
        {"taken by another action", Qt::Key_Z, Qt::ControlModifier, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRecording(loop);
        ASSERT_TRUE(loop->isCapturing());
        press(c.key, c.modifiers);
        EXPECT_EQ(loop->isCapturing(), c.stillRecording);
        // Three outcomes: no message at all, some non-empty message (the empty-string case), or
        // exactly the given text.
        if (!c.message)
            EXPECT_FALSE(loop->message());
        else if (c.message->isEmpty())
            EXPECT_TRUE(loop->message() && !loop->message()->isEmpty());
        else
            EXPECT_EQ(loop->message(), c.message);
        // The label is visible exactly when the row holds a message.
        EXPECT_EQ(loop->messageLabel()->isVisibleTo(&window), loop->message().has_value());
        EXPECT_EQ(preferences.binding(A::loop), defaultBinding(A::loop)) << "nothing stored";
        // Ends any capture a case left running, so the next case starts from a fresh click.
        loop->setCapturing(false);
    }

    // Escape with a modifier is a combination like any other, validated and stored.
    startRecording(loop);
    press(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(loop->isCapturing());
    EXPECT_EQ(preferences.binding(A::loop), StudioKeyBinding::capture(Qt::Key_Escape, Qt::ControlModifier));
}

// A key whose press the desktop took on its way is known by its release alone: the row says so
// rather than waiting on. A release with no modifier before it is the tail of the key that
// started the recording.
TEST_F(StudioShortcutRecorderTest, AKeyTheDesktopTookIsToldWhereItWasTyped)
{
    const auto sendRelease = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), key, QString(), modifiers);
    };
    startRecording(loop);
    // A bare Return release right after the click is treated as the tail of the starting key, so
    // capture goes on without a message.
    sendRelease(Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(loop->isCapturing());
    EXPECT_FALSE(loop->message());

    // Control and Alt are pressed and then released modifiers first. None of these events
    // completes a combination, so the row keeps recording.
    QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_Control, QString(), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_Alt, QString(), Qt::ControlModifier);
    // As a script lets go of a chord: the modifiers first.
    sendRelease(Qt::Key_Control, kCtrlAlt);
    sendRelease(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(loop->isCapturing());
    // F9 arrives only as a release with no press, so the row gives up and shows keptMessage rather
    // than storing anything.
    sendRelease(Qt::Key_F9, Qt::NoModifier);
    EXPECT_FALSE(loop->isCapturing());
    EXPECT_EQ(loop->message(), StudioShortcutRecorder::keptMessage);
    EXPECT_TRUE(loop->messageLabel()->isVisibleTo(&window));
    EXPECT_EQ(preferences.binding(A::loop), defaultBinding(A::loop)) << "nothing stored";

    // A combination that fails the usual checks gives their reason instead.
    startRecording(loop);
    EXPECT_FALSE(loop->message());
    QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_Control, QString(), Qt::NoModifier);
    // The release of Z with Control held is read as the combination Control+Z. It fails
    // validation, and the row shows the same text that validationError gives.
    sendRelease(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(loop->isCapturing());
    ASSERT_TRUE(loop->message());
    EXPECT_EQ(loop->message(),
              preferences.validationError(*StudioKeyBinding::capture(Qt::Key_Z, Qt::ControlModifier), A::loop));
}

// A key still held from before (its repeats) is not a new combination.
TEST_F(StudioShortcutRecorderTest, AutoRepeatIsIgnored)
{
    startRecording(loop);
    // The repeat event goes straight to handleKey, so it does not depend on focus. Its autorep
    // flag alone must keep it from ending the capture.
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_J, kCtrlAlt, QString(), /*autorep=*/true);
    loop->handleKey(repeat);
    EXPECT_TRUE(loop->isCapturing());
    EXPECT_EQ(preferences.binding(A::loop), defaultBinding(A::loop));
}

TEST_F(StudioShortcutRecorderTest, WindowShortcutsDoNotRunWhileRecording)
{
    int triggered = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_K));
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });

    startRecording(loop);
    // The key goes to the row's focused widget while it records. The row takes Control+Alt+K as
    // the binding, and the window action does not trigger.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, kCtrlAlt);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(preferences.binding(A::loop), *StudioKeyBinding::capture(Qt::Key_K, kCtrlAlt));

    // Sent to the window after the capture has ended, so the action's shortcut fires as usual.
    QTest::keyClick(&window, Qt::Key_K, kCtrlAlt);
    EXPECT_EQ(triggered, 1) << "the shortcut works again once the row stopped recording";
}

TEST_F(StudioShortcutRecorderTest, OneRowRecordsAtATime)
{
    startRecording(loop);
    // Starting a second row ends the first row's capture, so shortcutCapture names only one
    // action.
    startRecording(mark);
    EXPECT_FALSE(loop->isCapturing());
    EXPECT_TRUE(mark->isCapturing());
    EXPECT_EQ(preferences.shortcutCapture(), A::markZoom);
    press(Qt::Key_Escape);
    EXPECT_FALSE(mark->isCapturing());
    EXPECT_EQ(preferences.shortcutCapture(), std::nullopt);
}

TEST_F(StudioShortcutRecorderTest, ClearingLeavesNoShortcutRatherThanTheDefault)
{
    // Clearing stores an explicit empty override. The single entry in shortcutOverrides is what
    // stops binding() from falling back to the default.
    loop->clearButton()->click();
    EXPECT_EQ(preferences.binding(A::loop), std::nullopt);
    EXPECT_EQ(stored(A::loop), std::nullopt);
    ASSERT_EQ(preferences.shortcutOverrides().count(A::loop), 1u);
    EXPECT_EQ(loop->recordButton()->text(), StudioShortcutRecorder::notSetText);
    EXPECT_FALSE(loop->clearButton()->isEnabled());
}

TEST_F(StudioShortcutRecorderTest, RefusedHotKeyIsShownUnlessTheRowHasItsOwnMessage)
{
    // The error is keyed to markZoom, so only that row's label shows it.
    preferences.setRegistrationErrors({{A::markZoom, QStringLiteral("unavailable")}});
    EXPECT_EQ(mark->messageLabel()->text(), "unavailable");
    EXPECT_TRUE(mark->messageLabel()->isVisibleTo(&window));
    EXPECT_FALSE(loop->messageLabel()->isVisibleTo(&window));

    startRecording(mark);
    // Shift+Q fails the row's own check, and that message takes the label's place instead of the
    // registration error.
    press(Qt::Key_Q, Qt::ShiftModifier);
    ASSERT_TRUE(mark->message());
    EXPECT_NE(mark->messageLabel()->text(), "unavailable");
}

TEST_F(StudioShortcutRecorderTest, RowThatGoesAwayEndsItsCapture)
{
    startRecording(mark);
    // Deleting a capturing row must release the shared capture; otherwise shortcutCapture would
    // still name markZoom.
    delete mark;
    EXPECT_EQ(preferences.shortcutCapture(), std::nullopt);
}

}  // namespace
}  // namespace sablewick
