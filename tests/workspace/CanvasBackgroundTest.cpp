/*
 * Tests the canvas background view, which renders the backdrop for an edit's settings on the
 * thread pool and shows the result as its preview. The render size is two pixels a point, capped
 * at 960 wide with the proportions kept, and never less than one pixel a side. Only settings that
 * change the backdrop start a rendering, and when renderings overlap, the newest one is what stays
 * on screen. A rendering that throws records a failure message and leaves the last picture in
 * place, and the next good rendering clears that failure. The transparency grid is checked as a
 * checkerboard of 10 px squares with a light square at the top left.
 */
#include "editor/EditorTestSupport.h"
#include "platform/system/PoolTask.h"
#include "workspace/CanvasBackground.h"

#include <QPainter>
#include <QThreadPool>

namespace sablewick::test {
namespace {

TEST(CanvasBackground, RendersAtMost960PixelsAndTwoAPoint)
{
    struct Case {
        QSizeF points;
        QSize pixels;
    };
    // −5 clamps to one pixel wide while its height of 20 still doubles to 40; 0.5 doubles to
    // exactly 1.
    const Case cases[] = {
        {{480, 270}, {960, 540}}, {{1920, 1080}, {960, 540}}, {{100, 50}, {200, 100}},
        {{0, 0}, {1, 1}},         {{-5, 20}, {1, 40}},        {{0.5, 0.5}, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanvasBackground::renderSize(c.points), c.pixels) << c.points.width() << " x " << c.points.height();
}

EditSettings redBackground()
{
    EditSettings settings;
    // A solid red record is the starting point for the rendering tests.
    settings.backgroundKind = BackgroundKind::solid;
    settings.solidColor = 0xFF0000;
    return settings;
}

TEST(CanvasBackground, RendersOnlyForItsKeyAndShowsTheNewest)
{
    EditSettings settings = redBackground();
    CanvasBackground view(settings);
    view.resize(100, 50);
    view.show();
    // 100 × 50 points render at 200 × 100 pixels.
    ASSERT_TRUE(waitUntil([&] { return view.preview().size() == QSize(200, 100); }));
    EXPECT_EQ(view.preview().pixelColor(10, 10), QColor(255, 0, 0));
    const int started = view.renderingsStarted();

    // Card settings are not part of the background: nothing renders again.
    settings.canvasPadding = 20;
    settings.shadowStrength = 0.9;
    view.setSettings(settings);
    EXPECT_EQ(view.renderingsStarted(), started);

    // Two colours in a row: only the second reaches the screen, whichever finishes first.
    settings.solidColor = 0x00FF00;
    view.setSettings(settings);
    settings.solidColor = 0x0000FF;
    view.setSettings(settings);
    // Each background change starts its own rendering; neither is dropped before it starts.
    EXPECT_EQ(view.renderingsStarted(), started + 2);
    ASSERT_TRUE(waitUntil([&] { return view.preview().pixelColor(10, 10) == QColor(0, 0, 255); }));
    // Waiting for the whole pool lets the older rendering finish, and processEvents delivers
    // anything it posted. A late green result would therefore show up in the check below.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.preview().pixelColor(10, 10), QColor(0, 0, 255));
}

// A rendering that throws is the rendering's failure: the last picture stays, and the next
// setting renders as before.
TEST(CanvasBackground, ARenderingThatThrowsKeepsTheLastPicture)
{
    struct NotAnError {};
    EditSettings settings = redBackground();
    CanvasBackground view(settings);
    view.resize(100, 50);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.preview().pixelColor(10, 10) == QColor(255, 0, 0); }));

    failNextPoolTask("canvas backdrop", [] { throw NotAnError{}; });
    settings.solidColor = 0x00FF00;
    view.setSettings(settings);
    // The failure arrives asynchronously, so the test polls for it.
    ASSERT_TRUE(waitUntil([&] { return view.renderingFailure().has_value(); }));
    EXPECT_EQ(view.renderingFailure(), QStringLiteral("The task stopped unexpectedly."));
    EXPECT_EQ(view.preview().pixelColor(10, 10), QColor(255, 0, 0));

    settings.solidColor = 0x0000FF;
    view.setSettings(settings);
    ASSERT_TRUE(waitUntil([&] { return view.preview().pixelColor(10, 10) == QColor(0, 0, 255); }));
    // A successful rendering clears the recorded failure.
    EXPECT_FALSE(view.renderingFailure().has_value());
}

TEST(CanvasBackground, TransparencyGridHasALightTopLeftSquare)
{
    QImage image(25, 25, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    paintTransparencyGrid(painter, QSizeF(25, 25));
    painter.end();
    const QRgb light = QColor::fromRgbF(0.95f, 0.95f, 0.95f).rgb();
    const QRgb dark = QColor::fromRgbF(0.83f, 0.83f, 0.83f).rgb();
    int lightCells = 0;
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 2; ++c) {
            // Each sample sits 2 px inside a 10 px square, clamped to 24 on the last row and
            // column, which hold partial squares.
            const QRgb at = image.pixel(std::min(c * 10 + 2, 24), std::min(r * 10 + 2, 24));
            // A square is light when its row and column add up to an even number.
            EXPECT_EQ(at, (r + c) % 2 == 0 ? light : dark) << r << "," << c;
            lightCells += at == light;
        }
    // In a 3 × 3 checkerboard that starts light, five squares are light: the four corners and the
    // centre.
    EXPECT_EQ(lightCells, 5);
}

}  // namespace
}  // namespace sablewick::test
