// The timeline panel over a real editor model (fake clock and player): its arrangements, the
// strip's scroll view, the numeric trim and the count.
#include "editor/EditorTestSupport.h"
#include "components/StudioLabel.h"
#include "components/StudioSlider.h"
#include "preferences/AppPreferences.h"
#include "workspace/ContentState.h"
#include "workspace/EditorTimeline.h"
#include "workspace/TimelineTrack.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace sablewick::test {
namespace {

// Each test gets a fresh fixture with the three-second clip open and a 1200 by 420 timeline shown.
// The selection and magnification are bound straight to the plain fields `selected` and `scale`,
// so writing `scale` has no effect until `refresh()` is called.
class EditorTimelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.open(Clips::get().threeSeconds));
        // The add callback only records the time it was given in `added`, so a test can check what
        // the timeline asked for; the focus callback ignores its point.
        timeline = std::make_unique<EditorTimeline>(
            bench.model(), StudioBinding<std::optional<QUuid>>::to(selected), StudioBinding<double>::to(scale),
            [this](std::optional<double> t) { added.push_back(t); }, [](const FocusPoint&) {}, preferences);
        // At this width the wide transport and trim arrangements are in effect, which the first
        // test asserts before it narrows the panel.
        timeline->resize(1200, 420);
        timeline->show();
    }
    // Only visible `StudioLabel`s with exactly this text count, so a label hidden by the compact
    // arrangement does not match.
    bool showsText(const QString& text) const
    {
        for (auto* label : timeline->findChildren<StudioLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    // Returns the first line edit with this accessible name, or nullptr when none has it.
    QLineEdit* field(const QString& name) const
    {
        for (auto* f : timeline->findChildren<QLineEdit*>())
            if (f->accessibleName() == name)
                return f;
        return nullptr;
    }

    EditorBench bench;
    // `store` must be declared before `preferences`, which is built from it in declaration order.
    MemoryPreferencesStore store;
    AppPreferences preferences{store};
    std::optional<QUuid> selected;
    double scale = 1;
    std::vector<std::optional<double>> added;
    // Declared last so it is destroyed first, before the bench, preferences and fields it holds
    // references to.
    std::unique_ptr<EditorTimeline> timeline;
};

TEST_F(EditorTimelineTest, NarrowPanelsTakeTheCompactArrangements)
{
    EXPECT_TRUE(timeline->isTransportWide());
    EXPECT_TRUE(timeline->isTrimWide());
    EXPECT_TRUE(showsText("/ 00:03"));
    EXPECT_TRUE(showsText(QString::fromUtf8("· 00:03 selected")));
    // After the resize, `processEvents` lets the timeline handle it before its arrangement is
    // checked.
    timeline->resize(330, 520);
    QCoreApplication::processEvents();
    EXPECT_FALSE(timeline->isTransportWide());
    EXPECT_FALSE(timeline->isTrimWide());
    // The playback group has a line of its own, with room for the clip's length.
    EXPECT_TRUE(showsText("/ 00:03"));
    // The compact arrangement drops the "· " prefix that the wide one shows before the selection
    // length.
    EXPECT_TRUE(showsText("00:03 selected"));
    timeline->resize(1200, 420);
    QCoreApplication::processEvents();
    EXPECT_TRUE(timeline->isTransportWide());
}

TEST_F(EditorTimelineTest, MagnifiedStripScrollsOnlyAboveOnePointOneThousandth)
{
    struct Case {
        double scale;
        bool scrolls;
    };
    // The strip starts scrolling only between 1.001 and 1.002; at 1 and 1.001 the track must
    // exactly fill the panel.
    for (const Case c : {Case{1, false}, Case{1.001, false}, Case{1.002, true}, Case{3, true}}) {
        scale = c.scale;
        timeline->refresh();
        QCoreApplication::processEvents();
        EXPECT_EQ(timeline->isStripScrolling(), c.scrolls) << c.scale;
        // The track's grandparent is the scroll area, because a `QScrollArea` puts its widget
        // inside its viewport.
        const int panel = timeline->track()->parentWidget()->parentWidget()->width();
        if (!c.scrolls)
            EXPECT_EQ(timeline->track()->width(), panel) << c.scale;
        else
            EXPECT_GT(timeline->track()->width(), panel) << c.scale;
    }
}

TEST_F(EditorTimelineTest, MagnifyingKeepsThePlayheadInView)
{
    auto* view = qobject_cast<QScrollArea*>(timeline->track()->parentWidget()->parentWidget());
    ASSERT_NE(view, nullptr);
    const double duration = bench.model().document().duration();
    // Where the playhead stands in the strip's view, in points from its left edge.
    const auto playheadInView = [&] {
        return timeline->track()->layout().x(bench.model().playback().currentTime())
            - view->horizontalScrollBar()->value();
    };
    bench.model().playback().seek(0.8 * duration);
    QCoreApplication::processEvents();
    const double before = playheadInView();
    // The scale goes up three times and then down to 2, and the playhead must stay within one
    // point of where it stood at scale 1.
    for (const double magnified : {3.0, 8.0, 12.0, 2.0}) {
        scale = magnified;
        timeline->refresh();
        QCoreApplication::processEvents();
        EXPECT_NEAR(playheadInView(), before, 1.0) << "at " << magnified << " times";
    }

    // A playhead that had been scrolled out of view comes to the middle.
    view->horizontalScrollBar()->setValue(0);
    // With the view at its left end and the playhead at 70% of a scale-2 track, the playhead lies
    // past the viewport's right edge, as the next assertion confirms.
    bench.model().playback().seek(0.7 * duration);
    QCoreApplication::processEvents();
    ASSERT_GT(playheadInView(), view->viewport()->width());
    scale = 6;
    timeline->refresh();
    QCoreApplication::processEvents();
    EXPECT_NEAR(playheadInView(), view->viewport()->width() / 2.0, 1.0);
}

// The window keeps the magnification in its view state; a movie opened after another one was
// magnified and scrolled to its end starts whole, its playhead at the start in view and the
// magnification's knob back at its left end without waiting for the pointer to pass over it.
TEST(EditorTimelineStateTest, ANewMovieStartsUnmagnifiedWithItsPlayheadInView)
{
    EditorBench bench;
    ASSERT_TRUE(bench.open(Clips::get().threeSeconds));
    MemoryPreferencesStore store;
    AppPreferences preferences{store};
    ContentState state(bench.model());
    // Here selection and scale go through `ContentState` getters and setters instead of plain
    // fields. Connecting `changed` to `refresh` lets a state change reach the timeline without
    // explicit `refresh` calls.
    EditorTimeline timeline(
        bench.model(), {[&] { return state.selectedPoint(); }, [&](const auto& id) { state.setSelectedPoint(id); }},
        {[&] { return state.timelineScale(); }, [&](const double& s) { state.setTimelineScale(s); }},
        [](std::optional<double>) {}, [](const FocusPoint&) {}, preferences);
    QObject::connect(&state, &ContentState::changed, &timeline, &EditorTimeline::refresh);
    timeline.resize(1200, 420);
    timeline.show();
    auto* view = qobject_cast<QScrollArea*>(timeline.track()->parentWidget()->parentWidget());
    ASSERT_NE(view, nullptr);
    StudioSlider* knob = nullptr;
    for (auto* slider : timeline.findChildren<StudioSlider*>())
        if (slider->accessibleName() == QStringLiteral("Timeline magnification"))
            knob = slider;
    ASSERT_NE(knob, nullptr);

    // With the playhead at the very end, magnifying to 8 has to scroll the view right, so the
    // scroll value is above 0 before the new movie opens.
    bench.model().playback().seek(bench.model().document().duration());
    // As a drag on the knob leaves it.
    knob->setSliderPosition(knob->scale().position(8));
    QCoreApplication::processEvents();
    ASSERT_NEAR(state.timelineScale(), 8.0, 0.01);
    ASSERT_TRUE(timeline.isStripScrolling());
    ASSERT_GT(view->horizontalScrollBar()->value(), 0);

    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    QCoreApplication::processEvents();
    // Opening another clip must reset the stored scale to 1 and the knob with it, with no pointer
    // event in between.
    EXPECT_EQ(state.timelineScale(), 1.0);
    EXPECT_EQ(knob->displayedValue(), 1.0);
    EXPECT_FALSE(timeline.isStripScrolling());
    const double playhead = timeline.track()->layout().x(bench.model().playback().currentTime())
        - view->horizontalScrollBar()->value();
    EXPECT_GE(playhead, 0);
    EXPECT_LE(playhead, view->viewport()->width());
}

TEST_F(EditorTimelineTest, TypedTrimsGoThroughTheModelsBounds)
{
    QLineEdit* end = field("Trim end in seconds");
    QLineEdit* start = field("Trim start in seconds");
    ASSERT_TRUE(end && start);
    // The end field shows the clip's length with two decimals in the current locale.
    EXPECT_EQ(end->text(), QLocale().toString(3.0, 'f', 2));
    struct Case {
        QLineEdit* field;
        QString typed;
        double trimStart, trimEnd;
    };
    // The cases run in order and each one starts from the trim left by the one before. Typing 0.5
    // for the end while the start is 1 gives 1.1, and "nan" leaves the 1 to 1.1 trim as it was.
    const Case cases[] = {
        {end, "5", 0, 3},          // beyond the movie: its end
        {start, "1", 1, 3},
        {end, "0.5", 1, 1.1},      // before the start: 0.1 s after it
        {end, "nan", 1, 1.1},      // not a number: ignored
        {end, "2", 1, 2},
    };
    for (const Case& c : cases) {
        // Selecting all first makes the typed text replace the field's contents, and Return
        // commits it.
        c.field->setFocus();
        c.field->selectAll();
        QTest::keyClicks(c.field, c.typed);
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_NEAR(bench.model().document().settings().trimStart, c.trimStart, 1e-9) << c.typed.toStdString();
        EXPECT_NEAR(bench.model().document().settings().trimEnd, c.trimEnd, 1e-9) << c.typed.toStdString();
    }
}

TEST_F(EditorTimelineTest, CountsZoomsAndAddsOneWhereTheHostDecides)
{
    EXPECT_TRUE(showsText("0 zooms"));
    EXPECT_TRUE(showsText("Add a zoom, then choose its subject in the preview"));
    // The count label changes to the singular "1 zoom" straight after `setEvents`, with no event
    // processing in between.
    bench.model().document().setEvents({{QUuid::createUuid(), 1, 0.5, 0.5, FocusKind::manual}});
    EXPECT_TRUE(showsText("1 zoom"));
    for (auto* button : timeline->findChildren<QAbstractButton*>())
        if (button->text() == "Add zoom")
            button->click();
    ASSERT_EQ(added.size(), 1u);
    // The button asks the host to add a zoom with no time, leaving the choice of time to the host.
    EXPECT_FALSE(added[0].has_value());
}

}  // namespace
}  // namespace sablewick::test
