// The background tiles, their grid and the shared cache of artwork previews, decoded off the main
// thread from real files.
#include "components/KitTestSupport.h"
#include "editor/EditorTestSupport.h"

#include "components/StudioSelectionBadge.h"
#include "document/ResourceLookup.h"
#include "platform/system/PoolTask.h"
#include "workspace/CanvasBackground.h"
#include "workspace/StudioArtworkThumbnail.h"
#include "workspace/StudioBackgroundTile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace sablewick::test {
namespace {

// Background tiles keep each column between 72 and 120 wide, with gaps of 10. At 300 that gives
// three columns of (300 − 20) / 3. At 154 two columns of (154 − 10) / 2 = 72 just fit. At 153 the
// grid falls back to one column capped at 120. Below 72 there is still one column, as wide as the
// space, and never negative.
TEST(AdaptiveGridTest, ColumnsFitBetweenTheirLeastAndGreatestWidth)
{
    AdaptiveGrid tiles(AdaptiveGrid::backgroundTiles);
    struct Case {
        double width;
        int count;
        double column;
    };
    for (const Case& c : {Case{300, 3, 280.0 / 3}, Case{72, 1, 72}, Case{60, 1, 60}, Case{153, 1, 120},
                          Case{154, 2, 72}, Case{410, 5, 74}, Case{0, 1, 0}, Case{-5, 1, 0}}) {
        const AdaptiveGrid::Columns columns = tiles.columnsFor(c.width);
        EXPECT_EQ(columns.count, c.count) << c.width;
        EXPECT_NEAR(columns.width, c.column, 1e-9) << c.width;
    }
    // Swatches count their columns as (width + 8) / 36 rounded down, which is 8 at 298. The
    // columns share what seven gaps of 8 leave: (298 − 56) / 8 = 30.25.
    AdaptiveGrid swatches(AdaptiveGrid::colorSwatches);
    EXPECT_EQ(swatches.columnsFor(298).count, 8);  // (298 + 8) / 36
    EXPECT_NEAR(swatches.columnsFor(298).width, 30.25, 1e-9);
}

TEST(AdaptiveGridTest, CellsAreCentredAndRowsWrap)
{
    Host host(environment(StudioColorScheme::light, QColor(0x007AFF)), {400, 400});
    auto* grid = host.add(new AdaptiveGrid(AdaptiveGrid::backgroundTiles));
    std::vector<QWidget*> cells;
    for (int i = 0; i < 5; ++i) {
        auto* cell = new QWidget;
        // Each cell only asks for a height of 30; its width comes from the grid.
        cell->setMinimumSize(10, 30);
        cells.push_back(cell);
    }
    grid->setCells(cells);
    grid->setFixedWidth(150);  // one column of 120 with 30 to spare
    host.show();
    // The 30 spare pixels are split between both sides, so the column starts at 15. The fifth cell
    // is four steps of 30 + 10 down, at 160.
    EXPECT_EQ(cells[0]->geometry(), QRect(15, 0, 120, 30));
    EXPECT_EQ(cells[4]->geometry(), QRect(15, 160, 120, 30));
    // Five rows and the four gaps between them: 190.
    EXPECT_EQ(grid->heightForWidth(150), 5 * 30 + 4 * 10);
    // Three columns of 80 fit in 260: two rows.
    grid->setFixedWidth(260);
    // processEvents lets the grid lay its cells out again for the new width before their geometry
    // is read.
    QCoreApplication::processEvents();
    // Three columns of (260 − 20) / 3 = 80 leave nothing spare, so the second cell starts at 80 +
    // 10 = 90. The fifth cell wraps to the middle column of the second row, at y 40.
    EXPECT_EQ(cells[1]->geometry(), QRect(90, 0, 80, 30));
    EXPECT_EQ(cells[4]->geometry(), QRect(90, 40, 80, 30));
    EXPECT_EQ(grid->heightForWidth(260), 2 * 30 + 10);
}

TEST(StudioBackgroundTileTest, SelectionShowsTheBadgeAndTheAccentName)
{
    Host host(environment(StudioColorScheme::dark, QColor(0xFF9F0A)), {200, 120});
    auto* preview = new QWidget;
    auto* tile = host.add(new StudioBackgroundTile(QStringLiteral("Aurora"), false, preview));
    tile->setFixedWidth(110);
    host.show();
    EXPECT_EQ(tile->toolTip(), "Aurora");
    EXPECT_EQ(tile->accessibleName(), "Aurora");
    EXPECT_EQ(preview->height(), StudioBackgroundTile::previewHeight);
    // Looks for a child whose size is the badge diameter and reports whether it is visible within
    // the tile; with no such child, the badge counts as hidden.
    const auto badge = [&] {
        for (QWidget* w : tile->findChildren<QWidget*>())
            if (w->width() == selectionBadgeDiameter && w->height() == selectionBadgeDiameter)
                return w->isVisibleTo(tile);
        return false;
    };
    EXPECT_FALSE(badge());
    // The unselected picture is kept so its name strip can be compared with the selected one.
    const QImage plain = grabImage(tile);
    tile->setSelected(true);
    EXPECT_TRUE(badge());
    EXPECT_TRUE(tile->isSelected());
    // The name turns to the accent.
    const QImage chosen = grabImage(tile);
    // The name strip is everything below the preview, across the full width of the tile.
    const QRect name(0, StudioBackgroundTile::previewHeight, tile->width(), tile->height() - StudioBackgroundTile::previewHeight);
    // The accent's share of the name strip must grow once the tile is selected.
    EXPECT_GT(shareOf(chosen, name, QColor(0xFF9F0A), 60), shareOf(plain, name, QColor(0xFF9F0A), 60));

    bool clicked = false;
    QObject::connect(tile, &QAbstractButton::clicked, [&] { clicked = true; });
    // The click is aimed near the top, at the preview, so the tile only sees it if the preview
    // lets mouse presses through.
    click(tile, QPoint(tile->width() / 2, 20));
    EXPECT_TRUE(clicked) << "the preview lets clicks through to the tile";
}

TEST(StudioBackgroundTileTest, ALongNameKeepsBothEnds)
{
    Host host(environment(StudioColorScheme::light, QColor(0x007AFF)), {200, 120});
    auto* tile = host.add(new StudioBackgroundTile(QStringLiteral("Midnight over the northern harbour lights"), false,
                                                   new QWidget));
    // At 72 wide the long name cannot fit, so the shown title keeps its start and its end and puts
    // a horizontal ellipsis, U+2026, between them.
    tile->setFixedWidth(72);
    host.show();
    const QString shown = tile->shownTitle();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Mid"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("ts"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

// Each test writes its pictures into its own temporary directory, but all tests share the
// process-wide cache. That is why decode counts are compared with a value read at the start of
// each test.
class ArtworkThumbnailsTest : public ::testing::Test {
protected:
    QUrl write(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        // Every picture is one flat colour, so a thumbnail or a grab can be judged by how much of
        // it matches 0x4F8DDC.
        image.fill(QColor(0x4F8DDC));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return QUrl::fromLocalFile(path);
    }
    // Asks until the cache answers with a picture or a decode of the file has ended without one.
    QImage ask(const QUrl& file)
    {
        // The spy is set up before the request, so a finished signal from the decode that this
        // call starts is not missed.
        QSignalSpy done(&cache, &ArtworkThumbnails::finished);
        QImage image = cache.image(file);
        if (!image.isNull())
            return image;
        EXPECT_TRUE(done.wait(10000));
        // cached reads what the cache holds without starting a decode of its own; the failure
        // test's count of exactly two decodes for two asks depends on this. After a failed decode
        // the image here is null.
        return cache.cached(file);
    }

    ArtworkThumbnails& cache = ArtworkThumbnails::shared();
    QTemporaryDir dir;
};

TEST_F(ArtworkThumbnailsTest, EachPictureIsDecodedOnceAndScaledToWhatATileShows)
{
    const QUrl wide = write(QStringLiteral("wide.png"), {1920, 1080});
    const int before = cache.decodesStarted();
    EXPECT_TRUE(cache.image(wide).isNull()) << "the first request only starts the decode";
    EXPECT_TRUE(cache.image(wide).isNull());
    EXPECT_EQ(cache.decodesStarted(), before + 1) << "a decode under way is not started twice";
    // Scaling to cover: 240 / 1920 = 0.125 beats 112 / 1080 ≈ 0.104, so the picture is scaled by
    // 0.125.
    const QImage picture = ask(wide);
    ASSERT_FALSE(picture.isNull());
    // Covers 240 × 112 with its proportions: 240 × 135.
    EXPECT_EQ(picture.size(), QSize(240, 135));
    // Once decoded, repeated requests are answered from memory and start no further decode.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cache.image(wide).isNull());
    EXPECT_EQ(cache.decodesStarted(), before + 1);

    // A small picture is kept as it is.
    EXPECT_EQ(ask(write(QStringLiteral("small.png"), {64, 32})).size(), QSize(64, 32));
}

TEST_F(ArtworkThumbnailsTest, AFileThatDoesNotDecodeIsTriedAgain)
{
    const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")));
    const int before = cache.decodesStarted();
    EXPECT_TRUE(ask(missing).isNull());
    EXPECT_TRUE(ask(missing).isNull());
    // A failed decode is not remembered: each ask starts a new one.
    EXPECT_EQ(cache.decodesStarted(), before + 2);

    // A named pipe with no writer must not hold a worker: it is refused, not read.
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // Opening a named pipe with no writer for reading blocks under POSIX. ask must still see the
    // decode end, with no picture.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(ask(QUrl::fromLocalFile(fifo)).isNull());

    // Once the file is there, it shows.
    write(QStringLiteral("gone.png"), {300, 300});
    // The same URL now decodes: max(240, 112) / 300 = 0.8 turns 300 × 300 into 240 × 240.
    EXPECT_EQ(ask(missing).size(), QSize(240, 240));
}

// A decode that throws is a failed thumbnail: its end is told like any other, and the next
// request tries the file again.
TEST_F(ArtworkThumbnailsTest, ADecodeThatThrowsIsAFailedThumbnail)
{
    // NotAnError derives from nothing, so the throw is not a std::exception.
    struct NotAnError {};
    const QUrl picture = write(QStringLiteral("thrown.png"), {300, 300});
    failNextPoolTask("artwork thumb", [] { throw NotAnError{}; });
    EXPECT_TRUE(ask(picture).isNull());
    // The first ask met the throwing task and got nothing; this one starts a fresh decode that
    // succeeds.
    EXPECT_EQ(ask(picture).size(), QSize(240, 240));
}

TEST_F(ArtworkThumbnailsTest, AThumbnailShowsThePictureOnceItIsThereAndASymbolUntilThen)
{
    // For the life of this scope, resource lookups resolve under the temporary directory, so the
    // artwork's file URL points there.
    ResourceLookup::ScopedRoots roots({dir.path()});
    Host host(environment(StudioColorScheme::light, QColor(0x007AFF)), {140, 80});
    auto* thumbnail = host.add(new StudioArtworkThumbnail(BackgroundArtwork::patternCheck));
    thumbnail->setFixedSize(100, 56);
    host.show();
    EXPECT_TRUE(thumbnail->image().isNull());
    const QImage empty = grabImage(thumbnail);
    // Before any file exists, almost none of the grab may be the picture's colour.
    EXPECT_LT(shareOf(empty, empty.rect(), QColor(0x4F8DDC), 30), 0.01);
    EXPECT_GT(shareOf(empty, empty.rect(), empty.pixel(0, 0), 0), 0.5) << "a symbol on an empty ground";

    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Backgrounds")));
    // The file goes where the artwork looks, under Backgrounds with the artwork's filename; the
    // assert below confirms the URL matches.
    const QUrl file = write(QStringLiteral("Backgrounds/") + Artwork::filename(BackgroundArtwork::patternCheck) +
                                QStringLiteral(".jpg"),
                            {800, 200});
    ASSERT_EQ(Artwork::fileURL(BackgroundArtwork::patternCheck), file);
    thumbnail->update();
    // ask decodes the same URL through the shared cache; the thumbnail is then polled until it
    // holds the image.
    ASSERT_FALSE(ask(file).isNull());
    EXPECT_TRUE(waitUntil([&] { return !thumbnail->image().isNull(); }));
    // Filled edge to edge, the wide picture cut at its sides.
    const QImage shown = grabImage(thumbnail);
    // A 4:1 picture covering a 100 × 56 tile leaves no ground showing, so nearly every pixel is
    // the picture's colour.
    EXPECT_GT(shareOf(shown, shown.rect(), QColor(0x4F8DDC), 30), 0.95);
}

TEST_F(ArtworkThumbnailsTest, AGradientTileShowsItsPictureOrPaintsTheGradientWithoutOne)
{
    ResourceLookup::ScopedRoots roots({dir.path()});
    // The preset's file would be gradient-<id>.jpg under Backgrounds, which does not exist yet.
    const BackgroundPreset preset = BackgroundPreset::all()[4];
    Host host(environment(StudioColorScheme::light, QColor(0x007AFF)), {140, 80});
    auto* missing = host.add(new GradientThumbnail(preset));
    missing->setFixedSize(100, 56);
    host.show();
    // Without its picture the tile shows the gradient the canvas paints instead.
    auto* painted = missing->findChild<CanvasBackground*>();
    ASSERT_NE(painted, nullptr);
    // The child renders on the thread pool, so the test waits until its preview exists.
    ASSERT_TRUE(waitUntil([&] { return !painted->preview().isNull(); }));
    EXPECT_TRUE(missing->image().isNull());

    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Backgrounds")));
    const QUrl file = write(QStringLiteral("Backgrounds/gradient-") + preset.id + QStringLiteral(".jpg"), {1600, 900});
    ASSERT_EQ(preset.fileURL(), file);
    // A tile made after the file exists takes the picture and, once it has it, keeps no painted
    // gradient child.
    auto* pictured = host.add(new GradientThumbnail(preset));
    pictured->setFixedSize(100, 56);
    host.show();
    ASSERT_FALSE(ask(file).isNull());
    EXPECT_TRUE(waitUntil([&] { return !pictured->image().isNull(); }));
    EXPECT_EQ(pictured->findChild<CanvasBackground*>(), nullptr);
    const QImage shown = grabImage(pictured);
    EXPECT_GT(shareOf(shown, shown.rect(), QColor(0x4F8DDC), 30), 0.95);
}

}  // namespace
}  // namespace sablewick::test
