/*
 * Tests for the screenshot path: loading image files upright with a capped long side, decoding SVG
 * within drawing limits, choosing an output size from a scale, laying the shot as a card on a
 * canvas, encoding PNG and JPEG, drawing each kind of mark, reusing a reduced source for previews,
 * and stopping on cancellation. Small helpers build opaque solid or noise pictures, marks whose
 * boxes are fractions of the picture, and settings with a plain green canvas and no shadow. Each
 * test builds its own inputs, in memory or in a temporary directory, so no order between tests is
 * needed.
 */
#include "rendering/Compositor.h"
#include "rendering/ExportJob.h"
#include "rendering/ExporterError.h"
#include "screenshots/ImageDecoder.h"
#include "screenshots/ScreenshotError.h"
#include "screenshots/ScreenshotRenderer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>
#include <set>

namespace sablewick {
namespace {

// RGB32 keeps every pixel opaque, so pixels can be compared directly against 0xFF-prefixed values.
QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Every pixel different from its neighbours, so that pixelation is visible everywhere.
QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A fixed seed gives the same noise on every run, so comparisons against the source are
    // repeatable.
    quint32 state = 12345;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition.
            state = state * 1664525u + 1013904223u;
            // Drops the low 8 bits of the state and uses the upper 24 as the colour, with alpha
            // forced opaque.
            row[x] = 0xFF000000u | (state >> 8);
        }
    }
    return image;
}

// The box is left, top, width, height in fractions of the picture; the end point is its right and
// bottom, so {0.25, 0.25, 0.5, 0.5} on 400 x 300 spans x 100 to 300 and y 75 to 225, and a zero
// height gives a horizontal line.
ScreenshotAnnotation mark(ScreenshotTool tool, QRectF box, RgbColor colour = 0xFF0000, double weight = 4,
                          QString text = {})
{
    ScreenshotAnnotation a;
    a.tool = tool;
    a.x = box.left();
    a.y = box.top();
    a.endX = box.right();
    a.endY = box.bottom();
    a.color = colour;
    a.weight = weight;
    a.text = std::move(text);
    return a;
}

// An automatic aspect taken from the source, a pure green solid colour and no shadow, so canvas
// pixels can be checked for exact green.
EditSettings screenshotSettings(QSize source, BackgroundKind kind)
{
    EditSettings settings;
    settings.aspect = AspectRatio::auto_;
    settings.sourceAspectWidth = source.width();
    settings.sourceAspectHeight = source.height();
    settings.backgroundKind = kind;
    settings.solidColor = 0x00FF00;
    settings.shadowStrength = 0;
    return settings;
}

QImage decoded(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    // Converted to ARGB32 whatever format the decoder gives, so qAlpha and exact 0xAARRGGBB
    // comparisons work.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString writeImage(const QTemporaryDir& dir, const char* name, const QImage& image, int rotation = 0)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QImageWriter writer(path);
    // Only a quarter turn is supported; it is stored as orientation metadata, while the pixels
    // stay as given.
    if (rotation == 90)
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
    // EXPECT rather than ASSERT because this function returns a value; a failed write still yields
    // the path, and the later load then fails visibly.
    EXPECT_TRUE(writer.write(image)) << name;
    return path;
}

TEST(ScreenshotRendererTest, LoadsRegularImageFilesUprightAndCapped)
{
    QTemporaryDir dir;
    // Within the cap nothing changes; at 12010 x 20 the long side drops to 12000 and the short
    // side, 20 x 12000 / 12010, rounds back to 20.
    EXPECT_EQ(ScreenshotRenderer::load(writeImage(dir, "small.png", filled(800, 600, 0xFF336699))).size(),
              QSize(800, 600));
    // Only the long side is capped; the short side follows in proportion.
    EXPECT_EQ(ScreenshotRenderer::load(writeImage(dir, "wide.png", filled(12010, 20, 0xFF336699))).size(),
              QSize(12000, 20));

    // A landscape picture stored with a quarter-turn tag comes out as the upright portrait.
    QImage landscape = filled(40, 20, 0xFFFFFFFF);
    // The temporary painter is destroyed at the end of the statement, so the fill is finished
    // before the picture is written.
    QPainter(&landscape).fillRect(0, 0, 20, 20, Qt::black);  // the left half dark
    // The stored pixels are 40 x 20; the loader is expected to apply the quarter-turn tag and
    // return 20 x 40.
    const QImage upright = ScreenshotRenderer::load(writeImage(dir, "turned.jpg", landscape, 90));
    ASSERT_EQ(upright.size(), QSize(20, 40));
    // A clockwise quarter turn moves the left columns to the top rows, so the dark half ends up in
    // y 0 to 19.
    EXPECT_LT(qGray(upright.pixel(10, 5)), 60);    // turned clockwise: the dark half on top
    EXPECT_GT(qGray(upright.pixel(10, 35)), 200);

    // A .png name with text content, so the extension alone cannot make it load.
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    // Opening a named pipe for reading waits for a writer, so a loader that simply opened it would
    // never return; here it must be refused as an invalid image.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Bad bytes, a pipe, a missing file and a directory all give the same kind and the same
    // message.
    for (const QString& bad : {text, fifo, dir.filePath(QStringLiteral("missing.png")), dir.path()}) {
        try {
            ScreenshotRenderer::load(bad);
            // Reached only if no exception was thrown; any other exception type escapes and fails
            // the test.
            ADD_FAILURE() << bad.toStdString() << " loaded";
        } catch (const ScreenshotError& error) {
            EXPECT_EQ(error.kind(), ScreenshotError::Kind::invalidImage);
            EXPECT_EQ(error.description(), QStringLiteral("This file is not a readable image."));
        }
    }
}

// A drawing refused for what drawing it would cost is a sound image all the same: the user is told
// that it is too much to draw, not that the file is unreadable.
TEST(ScreenshotRendererTest, DrawingsBeyondTheirBoundsAreTooComplexRatherThanUnreadable)
{
    // Well within the 12000 cap, so it decodes at its own declared 120 x 80.
    const QByteArray small = R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">)"
                             R"(<circle cx="60" cy="40" r="30" fill="#336699"/></svg>)";
    // Beyond the pixels an SVG is drawn with, refused before any is drawn.
    const QByteArray vast = R"(<svg xmlns="http://www.w3.org/2000/svg" width="9000" height="9000">)"
                            R"(<rect width="9000" height="9000" fill="#336699"/></svg>)";
    // Tiny but with enough elements to be refused as too complex.
    QByteArray many = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
    for (int i = 0; i < 50001; ++i)
        many += "<rect width=\"1\" height=\"1\"/>";
    many += "</svg>";
    EXPECT_EQ(ImageDecoder::decode(small, 12000).size(), QSize(120, 80));
    // Each case passes its own time budget; all but the first use the normal budget, so only size,
    // element count or a broken document cause the refusal.
    const struct {
        const char* name;
        QByteArray bytes;
        int drawMilliseconds;
        ScreenshotError::Kind kind;
    } cases[] = {
        // A deadline that has passed before the first tile: the drawing did not finish in time.
        {"out of time", small, 0, ScreenshotError::Kind::tooComplex},
        {"too many pixels", vast, ImageDecoder::svgRenderMilliseconds, ScreenshotError::Kind::tooComplex},
        {"too many elements", many, ImageDecoder::svgRenderMilliseconds, ScreenshotError::Kind::tooComplex},
        {"no drawing", "<svg xmlns=\"http://www.w3.org/2000/svg\"", ImageDecoder::svgRenderMilliseconds,
         ScreenshotError::Kind::invalidImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ImageDecoder::decode(c.bytes, 12000, nullptr, c.drawMilliseconds);
            ADD_FAILURE() << "decoded";
        } catch (const ScreenshotError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            // The message must be the standard text of the kind, so a too-complex drawing never
            // reads as an unreadable file.
            EXPECT_EQ(error.description().toStdString(), ScreenshotError::descriptionOf(c.kind));
        }
    }
    // Pins the exact text shown to the user.
    EXPECT_STREQ(ScreenshotError::descriptionOf(ScreenshotError::Kind::tooComplex),
                 "This image is too large or too complex to draw.");
}

TEST(ScreenshotRendererTest, OutputSizeKeepsSourcePixelsWithinTheCaps)
{
    const QSize source(1600, 1000);
    const EditSettings settings = screenshotSettings(source, BackgroundKind::solid);
    const QSize one = ScreenshotRenderer::outputSize(source, settings, 1);
    // One output pixel per shown source pixel: the card is as wide as the source.
    const Compositor::Layout layout = Compositor::layout({0, 0, 1600, 1000}, QSizeF(one), settings, {}, 0, {});
    EXPECT_NEAR(layout.contentRect.width, 1600, 1.5);
    // Scales below 0.25 act as 0.25 and scales above 2 act as 2.
    EXPECT_EQ(ScreenshotRenderer::outputSize(source, settings, 0.1), ScreenshotRenderer::outputSize(source, settings, 0.25));
    EXPECT_EQ(ScreenshotRenderer::outputSize(source, settings, 3), ScreenshotRenderer::outputSize(source, settings, 2));
    // Scale 2 doubles the width, within one pixel of rounding.
    EXPECT_NEAR(ScreenshotRenderer::outputSize(source, settings, 2).width(), 2 * one.width(), 1);
    // A NaN scale falls back to the scale-1 size.
    EXPECT_EQ(ScreenshotRenderer::outputSize(source, settings, std::nan("")), one);

    const QSize huge(12000, 6000);
    const QSize capped = ScreenshotRenderer::outputSize(huge, screenshotSettings(huge, BackgroundKind::solid), 2);
    // At scale 2 a 12000 x 6000 source would far exceed the limit, so the long side is held at
    // 8192.
    EXPECT_EQ(std::max(capped.width(), capped.height()), 8192);
}

TEST(ScreenshotRendererTest, ComposesTheCardOnTheCanvas)
{
    const QSize source(400, 300);
    const EditSettings settings = screenshotSettings(source, BackgroundKind::solid);
    const QSize size = ScreenshotRenderer::outputSize(source, settings, 1);
    // A blue source on the green canvas; converted so pixels compare as 0xAARRGGBB.
    const QImage picture = ScreenshotRenderer::render(filled(400, 300, 0xFF0000FF), settings, {}, size, nullptr)
                               .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), size);
    // Wider than the source because the canvas surrounds the card.
    EXPECT_GT(size.width(), 400);
    EXPECT_EQ(picture.pixel(size.width() / 2, size.height() / 2), 0xFF0000FFu);  // the card
    // Near the corners only the green canvas shows.
    EXPECT_EQ(picture.pixel(1, 1), 0xFF00FF00u);                                  // the canvas
    EXPECT_EQ(picture.pixel(size.width() - 2, size.height() - 2), 0xFF00FF00u);
}

TEST(ScreenshotRendererTest, PngKeepsTransparencyAndJpegIsFlattenedOnWhite)
{
    const QSize source(400, 300);
    // A hidden background leaves no canvas, so what lies outside the card is transparent.
    const EditSettings settings = screenshotSettings(source, BackgroundKind::hidden);
    const QSize size = ScreenshotRenderer::outputSize(source, settings, 1);
    const QImage picture = ScreenshotRenderer::render(filled(400, 300, 0xFF0000FF), settings, {}, size, nullptr);

    const QImage png = decoded(ScreenshotRenderer::data(picture, ScreenshotFormat::png, 0.92));
    ASSERT_EQ(png.size(), size);
    // Pixel (0, 0) lies outside the card's rounded corner.
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);  // outside the rounded corner
    EXPECT_EQ(png.pixel(size.width() / 2, size.height() / 2), 0xFF0000FFu);

    // JPEG has no alpha, so the transparent corner comes out near white; the thresholds allow for
    // lossy compression.
    const QImage jpeg = decoded(ScreenshotRenderer::data(picture, ScreenshotFormat::jpeg, 0.92));
    ASSERT_EQ(jpeg.size(), size);
    const QRgb corner = jpeg.pixel(0, 0);
    EXPECT_GT(qRed(corner), 245);
    EXPECT_GT(qGreen(corner), 245);
    EXPECT_GT(qBlue(corner), 245);
    // Lossy compression moves the card's blue slightly, hence a bound rather than an exact value.
    EXPECT_GT(qBlue(jpeg.pixel(size.width() / 2, size.height() / 2)), 230);

    // Quality below the least counts as the least.
    EXPECT_EQ(ScreenshotRenderer::data(picture, ScreenshotFormat::jpeg, 0),
              ScreenshotRenderer::data(picture, ScreenshotFormat::jpeg, 0.1));
    // A null picture cannot be encoded and throws rather than returning empty bytes.
    EXPECT_THROW(ScreenshotRenderer::data(QImage(), ScreenshotFormat::png, 1), ScreenshotError);
}

TEST(ScreenshotRendererTest, HighlightBlendsItsColourOverTheShot)
{
    const QImage shot = ScreenshotRenderer::annotate(
        filled(400, 300, 0xFF808080), {mark(ScreenshotTool::highlight, {0.25, 0.25, 0.5, 0.5}, 0xFFFF00)});
    const QRgb inside = shot.pixel(200, 150);
    // 28% of the highlight over 72% of the grey: red and green are 0.28 x 255 + 0.72 x 128, about
    // 164, and blue is 0.72 x 128, about 92.
    EXPECT_NEAR(qRed(inside), 0.28 * 255 + 0.72 * 128, 2);
    EXPECT_NEAR(qGreen(inside), 0.28 * 255 + 0.72 * 128, 2);
    EXPECT_NEAR(qBlue(inside), 0.72 * 128, 2);
    // (50, 50) lies before the box, which starts at (100, 75); (320, 240) lies past its right edge
    // at 300 and its bottom at 225.
    EXPECT_EQ(shot.pixel(50, 50), 0xFF808080u);
    EXPECT_EQ(shot.pixel(320, 240), 0xFF808080u);
}

TEST(ScreenshotRendererTest, PixelationCoversOnlyItsRegionInsideThePicture)
{
    const QImage source = noise(400, 300);
    auto pixelated = [&](std::vector<ScreenshotAnnotation> marks) { return ScreenshotRenderer::annotate(source, marks); };

    // Blocks of 16 pixels on a 400 x 300 picture (the least block size).
    const QImage inside = pixelated({mark(ScreenshotTool::pixelate, {0.2, 0.2, 0.4, 0.4})});
    EXPECT_EQ(inside.pixel(96, 96), inside.pixel(111, 111));   // one block, [96, 112)
    // With noise, neighbouring blocks have different averages, so the block edge at 112 shows.
    EXPECT_NE(inside.pixel(111, 111), inside.pixel(112, 112)); // the next block
    EXPECT_NE(inside.pixel(100, 100), source.pixel(100, 100));
    EXPECT_EQ(inside.pixel(50, 50), source.pixel(50, 50));
    EXPECT_EQ(inside.pixel(300, 250), source.pixel(300, 250));

    // A box starting at x 1.2, past the right edge, leaves the picture unchanged.
    EXPECT_EQ(pixelated({mark(ScreenshotTool::pixelate, {1.2, 0.2, 0.3, 0.3})}), source);

    // The box spans x 360 to 560, so only x 360 to 400 is pixelated; 360 and 362 share the block
    // from 352 to 368.
    const QImage half = pixelated({mark(ScreenshotTool::pixelate, {0.9, 0.5, 0.5, 0.5})});
    EXPECT_EQ(half.pixel(360, 150), half.pixel(362, 152));
    EXPECT_NE(half.pixel(360, 150), source.pixel(360, 150));
    EXPECT_EQ(half.pixel(300, 150), source.pixel(300, 150));

    // Pixelation lies under the other marks, whatever their order.
    const QImage under = pixelated({mark(ScreenshotTool::highlight, {0, 0, 1, 1}, 0xFFFFFF),
                                    mark(ScreenshotTool::pixelate, {0, 0, 0.5, 0.5})});
    EXPECT_EQ(under.pixel(0, 0), under.pixel(15, 15));
}

// How many pixels' worth of black lies across column x: the line's width on a white shot.
double inkAcross(const QImage& image, int x)
{
    // Adds each pixel's darkness as a fraction, so antialiased partial pixels count in part and
    // the total is the line's thickness.
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        ink += (255 - qGray(image.pixel(x, y))) / 255.0;
    return ink;
}

TEST(ScreenshotRendererTest, StrokesScaleWithThePicture)
{
    const QImage white = filled(400, 300, 0xFFFFFFFF);
    struct Case {
        double weight;
        double width;  // pixels on a 400 x 300 picture: max(0.4 weight, 1)
    };
    // Weight 4 gives 0.4 x 4 = 1.6 pixels, weight 10 gives 4, and weight 1 gives 0.4, raised to
    // the 1-pixel floor.
    for (const Case c : {Case{1, 1}, Case{4, 1.6}, Case{10, 4}}) {
        const QImage shot = ScreenshotRenderer::annotate(
            white, {mark(ScreenshotTool::line, {0.1, 0.5, 0.8, 0}, 0x000000, c.weight)});
        // Column 200 is the middle of the line, which runs from x 40 to 360.
        EXPECT_NEAR(inkAcross(shot, 200), c.width, 0.15) << "weight " << c.weight;
    }
}

TEST(ScreenshotRendererTest, TextAndBadgesAreDrawn)
{
    const QImage white = filled(1080, 720, 0xFFFFFFFF);
    // The text is anchored at (108, 72) on a 1080 x 720 picture.
    const QImage text = ScreenshotRenderer::annotate(
        white, {mark(ScreenshotTool::text, {0.1, 0.1, 0, 0}, 0x000000, 4, QStringLiteral("Hello"))});
    // The line hangs below its anchor, within the mark's estimated box.
    int darkInside = 0, darkOutside = 0;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1080; ++x) {
            const bool dark = qGray(text.pixel(x, y)) < 128;
            // The box is 0.18 of the width (about 194 pixels) wide and 0.065 of the height (about
            // 47 pixels) plus 10 pixels tall, starting at the anchor.
            const bool inBox = x >= 108 && x < 108 + 0.18 * 1080 && y >= 72 && y < 72 + 0.065 * 720 + 10;
            (inBox ? darkInside : darkOutside) += dark ? 1 : 0;
        }
    }
    EXPECT_GT(darkInside, 200);
    // No dark pixel anywhere else: the text lies below and to the right of its anchor, not above
    // it.
    EXPECT_EQ(darkOutside, 0);

    // A badge: a disk of its colour with its label in white at the middle. On a picture 1080 pixels
    // high the disk has a radius of 23 pixels.
    const QImage badge = ScreenshotRenderer::annotate(
        filled(1080, 1080, 0xFFFFFFFF), {mark(ScreenshotTool::number, {0.5, 0.5, 0, 0}, 0xFF0000, 4, QStringLiteral("8"))});
    int red = 0, whiteInDisk = 0;
    // A 30 x 30 square around the centre (540, 540), which lies wholly inside the disk of radius
    // 23.
    for (int y = 540 - 15; y < 540 + 15; ++y) {
        for (int x = 540 - 15; x < 540 + 15; ++x) {
            const QRgb p = badge.pixel(x, y);
            red += (qRed(p) > 200 && qGreen(p) < 60) ? 1 : 0;
            // The red disk has almost no green, so high green picks out the white label.
            whiteInDisk += (qGreen(p) > 200) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(whiteInDisk, 20);
    // 19 pixels left of the centre lies inside the radius of 23 and clear of the digit; 25 pixels
    // lies outside it.
    EXPECT_EQ(badge.pixel(540 - 21, 540), 0xFFFF0000u);  // inside the disk, beside the digit
    EXPECT_EQ(badge.pixel(540 - 25, 540), 0xFFFFFFFFu);  // outside it
}

TEST(ScreenshotRendererTest, PreviewsOnAReducedSourceMatchTheFullRender)
{
    // A picture with edges and flat areas, marked with every kind of mark.
    QImage source(1600, 1200, QImage::Format_RGB32);
    // A light flat ground with twelve rectangles stepped in hue, for both edges and flat areas.
    source.fill(0xFFF0F0F0);
    {
        QPainter painter(&source);
        for (int i = 0; i < 12; ++i)
            painter.fillRect(100 * i, 80 * i, 300, 200, QColor::fromHsv(30 * i, 200, 200));
    }
    const std::vector<ScreenshotAnnotation> marks = {
        mark(ScreenshotTool::pixelate, {0.1, 0.1, 0.3, 0.3}),
        mark(ScreenshotTool::highlight, {0.5, 0.1, 0.3, 0.2}, 0xFFFF00),
        mark(ScreenshotTool::arrow, {0.2, 0.7, 0.5, 0.2}, 0x0000FF, 8),
        mark(ScreenshotTool::rectangle, {0.6, 0.5, 0.3, 0.3}, 0xFF0000, 6),
        mark(ScreenshotTool::number, {0.4, 0.5, 0, 0}, 0x00AA00, 4, QStringLiteral("3")),
    };
    const EditSettings settings = screenshotSettings(source.size(), BackgroundKind::solid);
    const QSize full = ScreenshotRenderer::outputSize(source.size(), settings, 1);
    // The preview is two fifths of the full output in each direction.
    const QSize preview(full.width() * 2 / 5, full.height() * 2 / 5);

    // With a cache the render may work from a reduced copy of the source; the render without one,
    // at the same size, is the reference.
    ScreenshotRenderer::CanvasCache cache;
    const QImage reduced = ScreenshotRenderer::render(source, settings, marks, preview, nullptr, &cache)
                               .convertToFormat(QImage::Format_RGB32);
    const QImage exact = ScreenshotRenderer::render(source, settings, marks, preview, nullptr)
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reduced.size(), exact.size());
    double difference = 0;
    int far = 0;
    for (int y = 0; y < exact.height(); ++y) {
        for (int x = 0; x < exact.width(); ++x) {
            const QRgb a = reduced.pixel(x, y), b = exact.pixel(x, y);
            const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            difference += d;
            // Counts pixels whose summed channel difference exceeds 120.
            far += d > 120 ? 1 : 0;
        }
    }
    const double pixels = double(exact.width()) * exact.height();
    EXPECT_LT(difference / pixels, 3.0);  // channel steps per pixel, summed over the three channels
    EXPECT_LT(far / pixels, 0.01);        // only antialiased edges may differ much
    // A second render of the same source reuses the reduced copy and gives the same picture.
    EXPECT_EQ(ScreenshotRenderer::render(source, settings, marks, preview, nullptr, &cache)
                  .convertToFormat(QImage::Format_RGB32),
              reduced);
}

TEST(ScreenshotRendererTest, CancelledJobsStopTheRender)
{
    const QSize source(40, 30);
    const EditSettings settings = screenshotSettings(source, BackgroundKind::solid);
    ExportJob job;
    // Cancelled before the render starts, so it must stop with the exporter's cancelled error, not
    // a ScreenshotError.
    job.cancel();
    try {
        ScreenshotRenderer::render(filled(40, 30, 0xFF000000), settings, {}, {80, 60}, &job);
        ADD_FAILURE() << "a cancelled render finished";
    } catch (const ExporterFailure& failure) {
        EXPECT_EQ(failure.error(), ExporterError::cancelled);
    }
    // A zero-width output size is refused with a ScreenshotError.
    EXPECT_THROW(ScreenshotRenderer::render(filled(40, 30, 0xFF000000), settings, {}, {0, 60}, nullptr),
                 ScreenshotError);
}

}  // namespace
}  // namespace sablewick
