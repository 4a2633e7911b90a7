#pragma once

// What the keyboard meets in a window: the widgets that Tab visits, in order.

#include "components/WindowSheet.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include <vector>

namespace sablewick::test {

// Presses Tab from the widget that has the focus until the focus comes back to it (or `limit`
// presses); the widgets that took the focus, starting with the one that had it.
inline std::vector<QWidget*> tabWalk(int limit = 40)
{
    std::vector<QWidget*> visited;
    QWidget* start = QApplication::focusWidget();
    if (!start)
        return visited;
    visited.push_back(start);
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        visited.push_back(now);
    }
    return visited;
}

// A window with a sheet over it, presented as the windows present theirs; the sheet takes the
// content.
struct SheetOverWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QDialog* sheet = nullptr;

    // Shows the window and the sheet; false unless both became active in turn.
    bool present(QWidget* content)
    {
        window->resize(900, 700);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        sheet = WindowSheet::present(window.get(), content, true);
        return QTest::qWaitForWindowActive(sheet);
    }
};

// Whether the keyboard's focus comes to `widget`; names the widget that has it otherwise.
inline testing::AssertionResult focusComesTo(const QWidget* widget)
{
    if (!widget)
        return testing::AssertionFailure() << "no widget to focus";
    if (QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }, 2000))
        return testing::AssertionSuccess();
    const QWidget* focus = QApplication::focusWidget();
    return testing::AssertionFailure() << "the focus is on " << (focus ? focus->metaObject()->className() : "nothing");
}

}  // namespace sablewick::test
