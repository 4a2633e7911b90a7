/*
 * Checks that a focused control of the kit takes its own activation key before a window shortcut
 * on the same key can fire, and that controls with no use for the key leave it to that shortcut.
 * Each case builds one control and counts what it did; the loop hosts it in a fresh window, adds a
 * shortcut on the case's key, focuses the control as Tab would, clicks the key, and then compares
 * the control's count with the shortcut's.
 */
#include "KitTestSupport.h"

#include "components/StudioButton.h"
#include "components/StudioColorSwatch.h"
#include "components/StudioIconToggle.h"
#include "components/StudioSegments.h"
#include "components/StudioSwitch.h"
#include "components/StudioTile.h"
#include "components/WindowActions.h"

#include <QAction>
#include <QShortcut>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

namespace sablewick {
namespace {

using namespace sablewick::test;

// A control of the kit in a window that has a shortcut on the very key pressed, as the editor
// has on Space: `make` builds the control and counts what the control did with the key.
struct Case {
    const char* name;
    Qt::Key key;
    std::function<QWidget*(QWidget* window, int& acted)> make;
    // Whether the control, not the window's shortcut, answers the key.
    bool controlAnswers = true;
};

// `acted` is held by reference, so the counter must outlive every click the button gets; in the
// loop it lives for the whole case.
template <class Button>
QWidget* counted(Button* button, int& acted)
{
    QObject::connect(button, &QAbstractButton::clicked, [&acted] { ++acted; });
    return button;
}

// A button of the window's toolbar, counting its command's runs.
QWidget* toolbarButton(QWidget* window, int& acted)
{
    // The returned button already sits inside this toolbar, so the loop's parent check leaves it
    // there instead of moving it into the host.
    QToolBar* toolbar = makeWindowToolbar(window, "toolbar");
    QAction* action = toolbar->addAction("Inspector");
    QObject::connect(action, &QAction::triggered, [&acted] { ++acted; });
    return toolbar->widgetForAction(action);
}

TEST(ControlKeys, AFocusedControlAnswersItsKeysBeforeTheWindowsShortcut)
{
    // The case lambdas capture nothing, so the state their bindings read and write has to be
    // static to be reachable from them.
    static bool on = false;
    static int segment = 0;
    const Case cases[] = {
        {"button, Space", Qt::Key_Space, [](QWidget*, int& n) { return counted(new StudioButton("Add zoom"), n); }},
        {"button, Return", Qt::Key_Return, [](QWidget*, int& n) { return counted(new StudioButton("Add zoom"), n); }},
        {"button, keypad Enter", Qt::Key_Enter,
         [](QWidget*, int& n) { return counted(new StudioButton("Add zoom"), n); }},
        {"switch", Qt::Key_Space,
         [](QWidget*, int& n) { return counted(new StudioSwitch("Shadow", StudioBinding<bool>::to(on)), n); }},
        {"icon toggle", Qt::Key_Space,
         [](QWidget*, int& n) {
             return counted(
                 new StudioIconToggle("Loop", "repeat", StudioBinding<bool>::to(on), StudioControlSize::regular), n);
         }},
        {"tile", Qt::Key_Space, [](QWidget*, int& n) { return counted(new StudioTileButton(), n); }},
        {"swatch", Qt::Key_Space,
         [](QWidget*, int& n) { return counted(new StudioColorSwatch(Qt::red, "Red", false), n); }},
        {"segments, Right", Qt::Key_Right,
         [](QWidget*, int& n) {
             // Reset on each build so Right moves the selection from 0 to 1 and runs the setter
             // once.
             segment = 0;
             return new StudioSegments("Format",
                                       {[] { return segment; },
                                        [&n](const int& v) {
                                            segment = v;
                                            ++n;
                                        }},
                                       {"MP4", "MOV", "GIF"});
         }},
        {"toolbar button, Space", Qt::Key_Space, toolbarButton},
        {"toolbar button, Return", Qt::Key_Return, toolbarButton},
        {"segments leave Space to the window", Qt::Key_Space,
         [](QWidget*, int& n) {
             // The getter always reports 0, so only a call of the setter could raise the count.
             return new StudioSegments("Format", {[] { return 0; }, [&n](const int&) { ++n; }}, {"MP4", "MOV"});
         },
         false},
        {"a plain widget leaves Space to the window", Qt::Key_Space,
         [](QWidget*, int&) {
             // Strong focus lets this widget take the focus while it handles no keys; the minimum
             // size gives it an area to focus.
             auto* preview = new QWidget;
             preview->setFocusPolicy(Qt::StrongFocus);
             preview->setMinimumSize(40, 40);
             return preview;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for every case, so no shortcut or focus from an earlier case remains.
        Host host(environment(StudioColorScheme::light, QColor(0x7B3FF2)));
        int acted = 0;
        QWidget* control = c.make(host.window.get(), acted);
        if (!control->parentWidget() || control->parentWidget() == host.window.get())
            host.add(control);
        int shortcuts = 0;
        auto* shortcut = new QShortcut(QKeySequence(c.key), host.window.get());
        QObject::connect(shortcut, &QShortcut::activated, [&shortcuts] { ++shortcuts; });
        host.show();
        // Focus and a window shortcut only act in the active window, so the key is sent only once
        // the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.window.get()));
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }));

        // A keypad Enter arrives with the keypad modifier, so the Enter case sends it that way.
        QTest::keyClick(control, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        if (c.controlAnswers) {
            // Polls until exactly one activation is counted, since the control may answer through
            // queued events.
            EXPECT_TRUE(QTest::qWaitFor([&] { return acted == 1; })) << "the control did nothing";
            EXPECT_EQ(shortcuts, 0) << "the window's shortcut took the key";
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return shortcuts == 1; })) << "the window's shortcut never fired";
            EXPECT_EQ(acted, 0);
        }
    }
}

}  // namespace
}  // namespace sablewick
