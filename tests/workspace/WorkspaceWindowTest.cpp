// The main window framing the workspace's own views, offscreen, over a real editor model: what
// its smallest and default sizes leave of each part.
#include "components/StudioButton.h"
#include "components/StudioInspector.h"
#include "components/StudioLabel.h"
#include "components/StudioMenuPicker.h"
#include "components/WidgetFit.h"
#include "document/CanvasStyle.h"
#include "editor/EditorTestSupport.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "mainwindow/PreviewColumn.h"
#include "preferences/AppPreferences.h"
#include "workspace/ContentState.h"
#include "workspace/EditorTimeline.h"
#include "workspace/InspectorSection.h"
#include "workspace/InspectorPages.h"
#include "workspace/TimelineTrack.h"
#include "workspace/TimelineViews.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace sablewick::test {
namespace {

class WorkspaceWindowTest : public ::testing::Test {
protected:
    WorkspaceWindowTest()
        : preferences(bench.preferences)
    {
        const WorkspaceViews views =
            withInspectorPages(withPreviewAndTimeline({}, preferences), InspectorServices{&presets});
        window = std::make_unique<MainWindow>(
            ContentView::Services{&bench.model(), &preferences, &session, &dialogs, &bench.preferences, views});
        window->show();
    }

    ContentView& view() { return *window->content(); }
    EditorModel& editor() { return bench.model(); }

    EditorBench bench;
    AppPreferences preferences;
    CanvasPresets presets{bench.preferences};
    FakeSession session;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

// At the size the window opens at and at its smallest, with a portrait canvas that leaves the
// preview narrow: the placement hint and its button, the canvas page's ratio picker and the
// timeline's times are shown whole, and the ruler ends with the clip's length.
TEST_F(WorkspaceWindowTest, NothingIsCutAtTheDefaultAndSmallestSizes)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    ASSERT_TRUE(waitUntil([&] { return !view().isShowingWelcome(); }));
    EditSettings portrait = editor().document().settings();
    portrait.aspect = AspectRatio::vertical;
    editor().document().setSettings(portrait);
    view().state().addZoomAndPlace(0.5);
    for (QSize size : {QSize(MainWindow::defaultWidth, MainWindow::defaultHeight), QSize(1, 1)}) {
        window->resize(size);
        // The window lays itself out on the next turns of the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        SCOPED_TRACE(testing::Message() << window->width() << "x" << window->height());
        if (size == QSize(1, 1)) {
            ASSERT_EQ(window->width(), 720) << "the smallest window";
        }
        ASSERT_TRUE(view().previewColumn()->placementOverlay()->isVisible());
        auto* bar = view().previewColumn()->findChild<QWidget*>(QStringLiteral("placementBar"));
        EXPECT_EQ(clippingOf(bar), "");
        for (auto* label : bar->findChildren<StudioLabel*>())
            EXPECT_EQ(clippingOf(label), "") << label->text().toStdString();
        for (auto* button : bar->findChildren<StudioButton*>())
            EXPECT_EQ(clippingOf(button), "") << button->text().toStdString();

        for (auto* picker : view().findChildren<StudioMenuPicker*>()) {
            if (picker->accessibleName() == "Aspect ratio") {
                EXPECT_EQ(clippingOf(picker), "");
            }
        }

        auto* timeline = view().findChild<EditorTimeline*>();
        ASSERT_TRUE(timeline);
        bool total = false;
        for (auto* label : timeline->findChildren<StudioLabel*>())
            if (label->text() == "/ 00:02") {
                total = true;
                EXPECT_EQ(clippingOf(label), "");
            }
        EXPECT_TRUE(total) << "the clip's length beside the current time";
        const std::vector<TrackLayout::RulerMark> ruler = timeline->track()->ruler();
        ASSERT_FALSE(ruler.empty());
        EXPECT_TRUE(ruler.back().label == "00:02" || ruler.back().label.startsWith("00:02.0"))
            << ruler.back().label.toStdString();
        EXPECT_LE(ruler.back().labelRect.right(), timeline->track()->width());
    }
}

// Turning the wheel down a page for longer than it is tall stops with its last section resting on
// the bottom of the form, its margin below it, not a screen of blank space further on; a page
// shorter than the form does not scroll at all.
TEST_F(WorkspaceWindowTest, TheInspectorScrollsToItsLastSectionAndNoFurther)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    ASSERT_TRUE(waitUntil([&] { return !view().isShowingWelcome(); }));
    bool canvasScrolls = false;
    for (InspectorTab tab : allInspectorTabs) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        view().state().setInspectorTab(tab);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QScrollArea* form = view().inspector()->form();
        ASSERT_TRUE(form->isVisible());
        QWidget* viewport = form->viewport();
        QWidget* page = form->widget();
        const bool scrolls = page->height() > viewport->height();
        canvasScrolls |= tab == InspectorTab::canvas && scrolls;

        for (int notch = 0; notch < 30; ++notch) {
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        ASSERT_EQ(form->verticalScrollBar()->value(), form->verticalScrollBar()->maximum());

        InspectorSection* last = nullptr;
        const auto bottomOf = [&](QWidget* w) { return w->mapTo(viewport, QPoint(0, w->height())).y(); };
        for (auto* section : page->findChildren<InspectorSection*>())
            if (section->isVisible() && (!last || bottomOf(section) > bottomOf(last)))
                last = section;
        ASSERT_TRUE(last);
        const int below = viewport->height() - bottomOf(last);
        const int margin = page->layout()->contentsMargins().bottom();
        if (scrolls)
            EXPECT_EQ(below, margin) << "the form ends " << below << " px below its last section";
        else
            EXPECT_GE(below, margin);
    }
    EXPECT_TRUE(canvasScrolls) << "the Canvas page must be taller than its form to show the end of a scroll";
}

// The film symbol over the preview stands apart from the movie's name beside it by the kit's
// room between a symbol and its text, on the same line.
TEST_F(WorkspaceWindowTest, TheMovieSymbolStandsApartFromItsName)
{
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    ASSERT_TRUE(waitUntil([&] { return !view().isShowingWelcome(); }));
    QCoreApplication::processEvents();
    PreviewColumn* column = view().previewColumn();
    StudioSymbolView* symbol = nullptr;
    for (auto* candidate : column->findChildren<StudioSymbolView*>())
        if (candidate->symbol() == "film")
            symbol = candidate;
    ASSERT_TRUE(symbol);
    const QString fileName = editor().document().movieURL()->fileName();
    StudioLabel* name = nullptr;
    for (auto* label : column->findChildren<StudioLabel*>())
        if (label->text() == fileName)
            name = label;
    ASSERT_TRUE(name) << fileName.toStdString();
    ASSERT_EQ(symbol->parentWidget(), name->parentWidget());
    EXPECT_EQ(name->geometry().left() - symbol->geometry().right() - 1, symbolTextSpacing);
    EXPECT_NEAR(name->geometry().center().y(), symbol->geometry().center().y(), 2);
}

}  // namespace
}  // namespace sablewick::test
