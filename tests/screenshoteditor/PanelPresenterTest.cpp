/*
 * Tests the presenters behind the editor's panels as plain functions, without widgets, mostly
 * through tables of cases. The markup presenter gives the page's texts, centred marks and the next
 * badge number, and turns typed position percents into moves kept inside the picture. The crop
 * presenter bounds each edge by the opposite one. The export presenter gives the labels, the
 * proposed file name and the written path.
 */
#include "AnnotationFixture.h"

#include "screenshoteditor/CropPresenter.h"
#include "screenshoteditor/ImageExportPresenter.h"
#include "screenshoteditor/MarkupPresenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sablewick {
namespace {

using test::mark;

TEST(MarkupPresenterTest, TextsOfThePage)
{
    // The title is # followed by six uppercase hex digits, zero-padded: 0x0000AB gives #0000AB.
    EXPECT_EQ(MarkupPresenter::swatchTitle(0xF05A67), QStringLiteral("Color #F05A67"));
    EXPECT_EQ(MarkupPresenter::swatchTitle(0x0000AB), QStringLiteral("Color #0000AB"));
    EXPECT_EQ(MarkupPresenter::swatches.front(), 0xF05A67u);

    struct Case {
        ScreenshotTool tool;
        std::optional<QString> add;
        QString selected;
    };
    // Select and crop have no add title but still have a selected title.
    const Case cases[] = {
        {ScreenshotTool::select, std::nullopt, QStringLiteral("Selected select")},
        {ScreenshotTool::crop, std::nullopt, QStringLiteral("Selected crop")},
        {ScreenshotTool::arrow, QStringLiteral("Add arrow at center"), QStringLiteral("Selected arrow")},
        {ScreenshotTool::number, QStringLiteral("Add number at center"), QStringLiteral("Selected number")},
        {ScreenshotTool::pixelate, QStringLiteral("Add pixelate at center"), QStringLiteral("Selected pixelate")},
    };
    for (const Case& c : cases) {
        // title() only labels a failing case.
        EXPECT_EQ(MarkupPresenter::addAtCenterTitle(c.tool), c.add) << title(c.tool).toStdString();
        EXPECT_EQ(MarkupPresenter::selectedTitle(c.tool), c.selected);
    }

    // The fraction is dropped, not rounded: 6.9 shows as 6.
    for (const auto& [weight, text] : {std::pair{4.0, "4"}, {2.0, "2"}, {12.0, "12"}, {6.9, "6"}})
        EXPECT_EQ(MarkupPresenter::strokeText(weight), QString::fromLatin1(text)) << weight;
}

TEST(MarkupPresenterTest, CentredMarksAndTheNextBadgeNumber)
{
    // With no existing marks, a centred rectangle spans 0.3 to 0.7 on both axes, takes the given
    // colour and weight, and has no text.
    const ScreenshotAnnotation box =
        MarkupPresenter::centeredAnnotation(ScreenshotTool::rectangle, 0x4A99EA, 7, {});
    EXPECT_EQ(box.tool, ScreenshotTool::rectangle);
    EXPECT_EQ(QRectF(box.x, box.y, box.endX - box.x, box.endY - box.y), QRectF(0.3, 0.3, 0.4, 0.4));
    EXPECT_EQ(box.color, 0x4A99EAu);
    EXPECT_EQ(box.weight, 7);
    EXPECT_TRUE(box.text.isEmpty());

    struct Case {
        std::vector<QString> badges;
        QString next;
    };
    // The next badge is one more than the largest badge text that reads as a whole number. From 1,
    // 7 and x it is 8, and +9 counts as 9, giving 10. A lone -4 gives -3, with no floor at 1. An
    // empty text, 2.5 and a text with a leading space do not count, so the result is 1.
    const Case cases[] = {
        {{}, QStringLiteral("1")},
        {{QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("x")}, QStringLiteral("8")},
        {{QStringLiteral("+9"), QStringLiteral("3")}, QStringLiteral("10")},
        {{QStringLiteral("-4")}, QStringLiteral("-3")},
        {{QString(), QStringLiteral("2.5"), QStringLiteral(" 3")}, QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        std::vector<ScreenshotAnnotation> existing;
        for (const QString& label : c.badges)
            existing.push_back(mark(ScreenshotTool::number, 0.1, 0.1, 0.1, 0.1, label));
        // A text reading 50 is no badge and does not count.
        existing.push_back(mark(ScreenshotTool::text, 0.2, 0.2, 0.2, 0.2, QStringLiteral("50")));
        const ScreenshotAnnotation badge =
            MarkupPresenter::centeredAnnotation(ScreenshotTool::number, 0xF05A67, 4, existing);
        EXPECT_EQ(badge.text, c.next) << c.badges.size();
        // A new badge's point is the centre, and its end point lies 0.2 further on both axes.
        EXPECT_EQ(QPointF(badge.x, badge.y), QPointF(0.5, 0.5));
        EXPECT_EQ(QPointF(badge.endX, badge.endY), QPointF(0.7, 0.7));
    }
}

TEST(MarkupPresenterTest, APositionMovesTheMarkButKeepsItsCoveredAreaInsideThePicture)
{
    // The percent is the centre of the bounds: (0.2 + 0.4) / 2 = 30 horizontally and (0.5 + 0.6) /
    // 2 = 55 vertically. With no mark it is 50.
    const ScreenshotAnnotation line = mark(ScreenshotTool::line, 0.2, 0.6, 0.4, 0.5);  // bounds x 0.2..0.4
    EXPECT_NEAR(MarkupPresenter::positionPercent(&line, true), 30, 1e-9);
    EXPECT_NEAR(MarkupPresenter::positionPercent(&line, false), 55, 1e-9);
    EXPECT_EQ(MarkupPresenter::positionPercent(nullptr, true), 50);

    struct Case {
        bool horizontal;
        double percent;
        double shownAfter;
    };
    // Half the width is 0.1, so the horizontal centre is held within 10 to 90; half the height is
    // 0.05, so the vertical centre is held within 5 to 95. Centres of 45 and 30 are inside these
    // limits and are kept.
    const Case cases[] = {
        {true, 95, 90}, {true, 0, 10}, {true, 45, 45}, {false, 100, 95}, {false, -20, 5}, {false, 30, 30},
    };
    for (const Case& c : cases) {
        const ScreenshotAnnotation moved = MarkupPresenter::movedTo(line, c.horizontal, c.percent);
        EXPECT_NEAR(MarkupPresenter::positionPercent(&moved, c.horizontal), c.shownAfter, 1e-9) << c.percent;
        // Both ends move together: length and direction are kept, the other axis stays.
        EXPECT_NEAR(moved.endX - moved.x, 0.2, 1e-12);
        EXPECT_NEAR(moved.endY - moved.y, -0.1, 1e-12);
        EXPECT_EQ(c.horizontal ? moved.y : moved.x, c.horizontal ? line.y : line.x);
    }

    // A badge is placed by the square around its point, not by its unused end point.
    const ScreenshotAnnotation badge = mark(ScreenshotTool::number, 0.5, 0.5, 0.9, 0.9, QStringLiteral("1"));
    const ScreenshotAnnotation atEdge = MarkupPresenter::movedTo(badge, true, 100);
    EXPECT_NEAR(atEdge.bounds().right(), 1.0, 1e-12);
    EXPECT_NEAR(MarkupPresenter::positionPercent(&badge, true), 50, 1e-9);
}

TEST(MarkupPresenterTest, ACommittedPositionMovesOnlyWhenItsFigureChanged)
{
    // The C locale reads a dot as the decimal separator.
    const QLocale c(QLocale::C);
    // Reaches past the right edge (x 0.9...1.1); its centre is 100 %.
    const ScreenshotAnnotation pastEdge = mark(ScreenshotTool::line, 0.9, 0.3, 1.1, 0.4);
    // Its horizontal centre, 12.345 %, shows rounded as "12.3".
    const ScreenshotAnnotation offGrid = mark(ScreenshotTool::rectangle, 0.1, 0.2, 0.1469, 0.3);
    struct Case {
        const char* name;
        const ScreenshotAnnotation& mark;
        bool horizontal;
        QString text;
        std::optional<double> centreAfter;  // none: no move
    };
    // No move happens when the figure equals the one shown, however it is written, or when it
    // would push a mark that is already past the edge further out. A figure inwards moves the
    // centre exactly there, even to 95, which leaves the line past the edge. For the rounded mark,
    // 12.3 is what is shown and keeps the unrounded 12.345, while 12.4 moves it. Text that is no
    // number never moves.
    const Case cases[] = {
        {"past the edge, its own figure", pastEdge, true, "100.0", std::nullopt},
        {"past the edge, the figure written otherwise", pastEdge, true, " 100 ", std::nullopt},
        {"past the edge, further out", pastEdge, true, "120", std::nullopt},
        {"past the edge, the other axis unchanged", pastEdge, false, "35.0", std::nullopt},
        {"past the edge, back inwards", pastEdge, true, "50", 50},
        {"past the edge, inwards only as far as asked", pastEdge, true, "95", 95},
        {"a rounded figure left as shown", offGrid, true, "12.3", std::nullopt},
        {"a rounded figure changed", offGrid, true, "12.4", 12.4},
        {"no number", offGrid, true, "lots", std::nullopt},
    };
    for (const Case& k : cases) {
        const auto moved = MarkupPresenter::committedPosition(k.mark, k.horizontal, k.text, c);
        ASSERT_EQ(moved.has_value(), k.centreAfter.has_value()) << k.name;
        if (moved) {
            EXPECT_NEAR(MarkupPresenter::positionPercent(&*moved, k.horizontal), *k.centreAfter, 1e-9) << k.name;
        }
    }
}

TEST(MarkupPresenterTest, PercentFieldsFollowTheUsersNumberFormat)
{
    // The text has one decimal with the locale's separator, and parsing uses the same separator.
    // Empty text, letters, a percent sign, nan and inf give no value.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(MarkupPresenter::percentText(50, english), QStringLiteral("50.0"));
    EXPECT_EQ(MarkupPresenter::percentText(12.5, german), QStringLiteral("12,5"));
    EXPECT_EQ(MarkupPresenter::parsePercent(QStringLiteral("95"), english), 95.0);
    EXPECT_EQ(MarkupPresenter::parsePercent(QStringLiteral("12.5"), english), 12.5);
    EXPECT_EQ(MarkupPresenter::parsePercent(QStringLiteral("12,5"), german), 12.5);
    for (const char* bad : {"", "abc", "5%", "nan", "inf"})
        EXPECT_EQ(MarkupPresenter::parsePercent(QString::fromLatin1(bad), english), std::nullopt) << bad;
}

// An edge's bound is 0.999 minus the opposite crop and never less than 0.001: an opposite crop of
// 0.5 gives 0.499, and 0.9995 or 0.998 gives 0.001. A value past the bound is stored as the bound,
// the opposite edge is left alone, NaN changes nothing and a negative value is stored as 0.
TEST(CropPresenterTest, EachEdgeEndsWhereTheOppositeEdgeLeavesAThousandth)
{
    using CropPresenter::CropEdge;
    EditSettings none;
    for (const CropEdge edge : CropPresenter::allCropEdges) {
        EXPECT_NEAR(CropPresenter::upperBound(none, edge), 0.999, 1e-12);
        EXPECT_EQ(CropPresenter::valueText(CropPresenter::value(none, edge)), QStringLiteral("0.0%"));
    }
    EXPECT_EQ(CropPresenter::title(CropEdge::bottom), QStringLiteral("Bottom"));
    EXPECT_EQ(CropPresenter::accessibleName(CropEdge::left), QStringLiteral("Left crop"));
    EXPECT_EQ(CropPresenter::valueText(0.125), QStringLiteral("12.5%"));

    struct Case {
        CropEdge edge;
        CropEdge opposite;
        double oppositeValue;
        double bound;
    };
    const Case cases[] = {
        {CropEdge::left, CropEdge::right, 0.5, 0.499},
        {CropEdge::left, CropEdge::right, 0.9995, 0.001},
        {CropEdge::right, CropEdge::left, 0.25, 0.749},
        {CropEdge::top, CropEdge::bottom, 0.998, 0.001},
        {CropEdge::bottom, CropEdge::top, 0.1, 0.899},
    };
    for (const Case& c : cases) {
        const EditSettings settings = CropPresenter::withValue(EditSettings{}, c.opposite, c.oppositeValue);
        EXPECT_NEAR(CropPresenter::upperBound(settings, c.edge), c.bound, 1e-12) << c.oppositeValue;
        // A value beyond the bound (a slider drawn before the opposite edge moved) is stored as it.
        const EditSettings written = CropPresenter::withValue(settings, c.edge, 0.99);
        EXPECT_NEAR(CropPresenter::value(written, c.edge), c.bound, 1e-12);
        EXPECT_EQ(CropPresenter::value(written, c.opposite), CropPresenter::value(settings, c.opposite));
    }

    const EditSettings set = CropPresenter::withValue(EditSettings{}, CropEdge::top, 0.2);
    // NaN leaves the settings exactly as they were.
    EXPECT_EQ(CropPresenter::withValue(set, CropEdge::top, std::nan("")), set);
    EXPECT_EQ(CropPresenter::value(CropPresenter::withValue(set, CropEdge::top, -0.3), CropEdge::top), 0);
}

TEST(ImageExportPresenterTest, ChoicesAndTheProposedName)
{
    using namespace ImageExportPresenter;
    EXPECT_EQ(formatLabel(ScreenshotFormat::png), QStringLiteral("PNG"));
    EXPECT_EQ(exportButtonTitle(ScreenshotFormat::jpeg), QStringLiteral("Export JPEG"));
    EXPECT_EQ(note(ScreenshotFormat::jpeg), QStringLiteral("JPEG flattens transparency onto white."));
    EXPECT_EQ(note(ScreenshotFormat::png),
              QStringLiteral("Lossless PNG preserves transparency when the background is None."));
    // The quality fraction shows as a whole percent: 0.92 gives 92%.
    EXPECT_EQ(qualityText(0.92), QStringLiteral("92%"));
    EXPECT_EQ(qualityText(0.1), QStringLiteral("10%"));
    const QString labels[] = {QStringLiteral("50%"), QStringLiteral("100%"), QStringLiteral("200%")};
    for (std::size_t i = 0; i < scales.size(); ++i)
        EXPECT_EQ(scaleLabel(scales[i]), labels[i]);

    struct Case {
        std::optional<QUrl> source;
        ScreenshotFormat format;
        QString name;
    };
    // The proposed name is the source's name up to its last dot, then -edited and the format's
    // extension, which is jpg for JPEG. release.v2.jpeg gives release.v2-edited.png, and with no
    // source the base is Screenshot.
    const Case cases[] = {
        {QUrl::fromLocalFile(QStringLiteral("/tmp/Shot 1.png")), ScreenshotFormat::jpeg,
         QStringLiteral("Shot 1-edited.jpg")},
        {std::nullopt, ScreenshotFormat::png, QStringLiteral("Screenshot-edited.png")},
        {QUrl::fromLocalFile(QStringLiteral("/home/me/release.v2.jpeg")), ScreenshotFormat::png,
         QStringLiteral("release.v2-edited.png")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proposedFileName(c.source, c.format), c.name);
}

// The written file always carries its format's extension, whatever the panel gave back.
TEST(ImageExportPresenterTest, TheExportPathEndsInItsFormatsExtension)
{
    using ImageExportPresenter::exportPath;
    struct Case {
        ScreenshotFormat format;
        const char* chosen;
        const char* written;
    };
    // A path that already ends in one of the format's extensions is kept, in any letter case, so
    // both .jpg and .jpeg are kept for JPEG. An extension of the other format is replaced. Any
    // other suffix, such as v2, stays and gets the extension added. A name that is only .png gets
    // .png added. A dot in a folder name is ignored.
    const Case cases[] = {
        {ScreenshotFormat::png, "/p/shot1", "/p/shot1.png"},
        {ScreenshotFormat::jpeg, "/p/shot1", "/p/shot1.jpg"},
        {ScreenshotFormat::png, "/p/shot1.png", "/p/shot1.png"},
        {ScreenshotFormat::png, "/p/Shot1.PNG", "/p/Shot1.PNG"},
        {ScreenshotFormat::jpeg, "/p/shot1.jpeg", "/p/shot1.jpeg"},
        {ScreenshotFormat::png, "/p/shot1.jpg", "/p/shot1.png"},
        {ScreenshotFormat::jpeg, "/p/shot1.PNG", "/p/shot1.jpg"},
        {ScreenshotFormat::png, "/p/take.v2", "/p/take.v2.png"},
        {ScreenshotFormat::png, "/p/.png", "/p/.png.png"},
        {ScreenshotFormat::png, "/p.d/shot1", "/p.d/shot1.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportPath(QString::fromUtf8(c.chosen), c.format), QString::fromUtf8(c.written)) << c.chosen;
}

}  // namespace
}  // namespace sablewick
