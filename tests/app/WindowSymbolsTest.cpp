// Every symbol the windows' models name has a glyph in the kit's table: a name missing there
// would show as an empty space in a menu, a rail or a header.
#include "app/MenuBarItem.h"
#include "components/StudioSymbols.h"
#include "document/FocusPoint.h"
#include "mainwindow/ContentPresenter.h"
#include "screenshoteditor/ScreenshotEditorPresenter.h"
#include "screenshots/ScreenshotTool.h"
#include "workspace/InspectorTab.h"
#include "workspace/InspectorText.h"

#include <gtest/gtest.h>

#include <set>

namespace sablewick {
namespace {

void expectInTable(const QString& symbol, const char* where)
{
    EXPECT_NE(studioSymbol(symbol.toStdString()), nullptr) << where << ": \"" << symbol.toStdString() << "\"";
}

TEST(WindowSymbols, EverySymbolTheModelsNameHasAGlyph)
{
    for (ScreenshotTool tool : EnumCases<ScreenshotTool>::cases)
        expectInTable(symbol(tool), "image editor tool");
    for (InspectorTab tab : allInspectorTabs)
        expectInTable(ContentPresenter::inspectorHeader(tab).symbol, "inspector tab");
    for (ImagePanel panel : allImagePanels)
        expectInTable(ScreenshotEditorPresenter::panelSymbol(panel), "image editor panel");
    for (FocusKind kind : EnumCases<FocusKind>::cases)
        expectInTable(InspectorText::kindSymbol(kind), "zoom kind");
    for (bool recording : {false, true})
        expectInTable(menuBarSymbol(recording), "tray icon");

    // The tray menu in each of its states; every item with an icon names a known symbol.
    std::set<QString> seen;
    for (int bits = 0; bits < 64; ++bits) {
        MenuBarState state;
        state.isRecording = bits & 1;
        state.isStartingRecording = bits & 2;
        state.isFinalizingRecording = bits & 4;
        state.isExporting = bits & 8;
        state.isCapturing = bits & 16;
        state.hasFinishedRecording = bits & 32;
        for (const MenuBarItem& item : menuBarItems(state))
            if (!item.symbol.isEmpty() && seen.insert(item.symbol).second)
                expectInTable(item.symbol, "tray menu");
    }
    EXPECT_EQ(seen.size(), 9u) << "record.circle(.fill), stop.fill, camera, photo, photo.on.rectangle, macwindow, "
                                   "folder, gearshape";
}

}  // namespace
}  // namespace sablewick
