#include "components/StudioButton.h"
#include "components/StudioIcons.h"
#include "components/StudioSymbols.h"
#include "components/WindowActions.h"

#include "components/SymbolPixels.h"

#include <QAction>
#include <QImage>
#include <QRawFont>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace sablewick {
namespace {

QString name(const StudioSymbolEntry& entry)
{
    return QString::fromLatin1(entry.symbol.data(), static_cast<qsizetype>(entry.symbol.size()));
}

// Every symbol is a glyph of the font file itself: a real outline, and no two symbols share one,
// as they would where a missing glyph fell back to the font's blank or to another picture.
TEST(StudioIcons, EverySymbolIsADistinctGlyphOfTheSet)
{
    const QRawFont& font = studioSymbolFont();
    ASSERT_TRUE(font.isValid()) << "the icon set's font is not installed";
    EXPECT_EQ(font.familyName(), "Material Icons");
    std::set<quint32> seen;
    for (const StudioSymbolEntry& entry : studioSymbolTable()) {
        const char32_t codepoint = entry.codepoint;
        const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&codepoint, 1));
        ASSERT_EQ(glyphs.size(), 1) << entry.symbol;
        EXPECT_NE(glyphs.front(), 0u) << entry.symbol;
        EXPECT_FALSE(font.pathForGlyph(glyphs.front()).isEmpty()) << entry.symbol;
        EXPECT_TRUE(seen.insert(glyphs.front()).second) << entry.symbol << " shares its glyph";
    }
}

// Every symbol draws, and takes exactly the colour it is given, so it reads on a dark window as
// well as on a light one.
TEST(StudioIcons, EverySymbolDrawsInTheGivenColour)
{
    for (const QColor& ink : {QColor(0xFF, 0x3B, 0x30), QColor(Qt::white)}) {
        for (const StudioSymbolEntry& entry : studioSymbolTable()) {
            const QPixmap pixmap = studioSymbolPixmap(name(entry), 16, ink, 2.0);
            ASSERT_FALSE(pixmap.isNull()) << entry.symbol;
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(image.size(), QSize(32, 32)) << entry.symbol;
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = QColor::fromRgba(image.pixel(x, y));
                    if (c.alpha() < 128)
                        continue;
                    ++inked;
                    EXPECT_LE(std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green())
                                  + std::abs(c.blue() - ink.blue()),
                              6)
                        << entry.symbol << " at " << x << "," << y;
                }
            EXPECT_GT(inked, 12) << entry.symbol << " drew nothing";
        }
    }
    EXPECT_TRUE(studioSymbolPixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    EXPECT_TRUE(studioSymbolIcon(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    EXPECT_FALSE(studioSymbolIcon(QStringLiteral("camera"), 16, Qt::black).isNull());
}

// Symbols of a ring around a mark: the record symbol (a dot) and the information symbol (the
// letter i, not a light bulb). At every size each is drawn with its ring all the way round and
// clear of its mark, so that neither reads as a filled disc or another picture.
TEST(StudioIcons, RingSymbolsShowARingAroundTheirMark)
{
    const QColor ink(0x0A, 0x84, 0xFF);
    for (const char* symbol : {"record.circle", "info.circle"})
        for (int size : {13, 16, 54})
            for (qreal ratio : {1.0, 2.0}) {
                // At 13 device pixels the space between the record symbol's ring and dot is a
                // pixel and a half, and no pixel along its diagonals lies clear of both edges.
                if (size * ratio < 16)
                    continue;
                const QPixmap pixmap = studioSymbolPixmap(QString::fromLatin1(symbol), size, ink, ratio);
                ASSERT_FALSE(pixmap.isNull()) << symbol;
                EXPECT_EQ(test::ringSymbolFault(pixmap.toImage()), "") << symbol << " at " << size << "@" << ratio;
            }
}

// The shapes that told the wrong story before: points on the 24-unit grid that a symbol must
// cover and points it must leave clear.
struct Shape {
    const char* symbol;
    const char* why;
    std::vector<QPointF> inked;
    std::vector<QPointF> clear;
};

// Each shape drawn at a small and a large size covers its inked points and leaves its clear ones.
void expectShapes(const std::vector<Shape>& shapes)
{
    for (const Shape& shape : shapes)
        for (int size : {16, 48}) {
            const QImage image = studioSymbolPixmap(QString::fromLatin1(shape.symbol), size, Qt::black)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(size, size)) << shape.symbol;
            const auto alphaAt = [&](QPointF p) {
                return qAlpha(image.pixel(std::min(int(p.x() * size / 24), size - 1),
                                          std::min(int(p.y() * size / 24), size - 1)));
            };
            // At 16 pixels a stroke two units wide is one pixel and a half: its pixels may be
            // half covered, and a clear point beside a stroke may be touched by its edge.
            const int inkedAtLeast = size >= 48 ? 200 : 100;
            const int clearAtMost = size >= 48 ? 40 : 100;
            for (QPointF p : shape.inked)
                EXPECT_GE(alphaAt(p), inkedAtLeast)
                    << shape.symbol << " at " << size << ": " << shape.why << " (" << p.x() << "," << p.y() << ")";
            for (QPointF p : shape.clear)
                EXPECT_LE(alphaAt(p), clearAtMost)
                    << shape.symbol << " at " << size << ": " << shape.why << " (" << p.x() << "," << p.y() << ")";
        }
}

TEST(StudioIcons, KeySymbolsHaveTheirShape)
{
    const std::vector<Shape> shapes = {
        {"circle",
         "the ellipse tool is a ring, not a disc",
         {{12, 3}, {12, 21}, {3, 12}, {21, 12}, {5.6, 5.6}, {18.4, 18.4}},
         {{12, 12}, {9, 9}, {15, 15}, {12, 6.5}}},
        {"rectangle",
         "the rectangle tool is an outline wider than tall, filling the width",
         {{4, 12}, {20, 12}, {12, 6}, {12, 18}},
         {{12, 12}, {8, 10}, {16, 14}, {12, 3.5}, {12, 20.5}}},
        {"arrow.up.right",
         "the arrow tool is a straight stroke up to the right with its head there",
         {{6, 18}, {9, 15}, {12, 12}, {14.5, 9.5}, {12, 6}, {18, 12}, {18, 6}},
         {{6, 10}, {8, 12}, {14, 18}, {12, 16}, {4, 6}, {18, 18}}},
        {"plus.magnifyingglass",
         "mark zoom is a lens with a plus and a handle, not a plus in a square",
         {{9.5, 3.6}, {3.6, 9.5}, {9.5, 9.5}, {19, 19}},
         {{20, 4}, {4, 20}, {7.5, 7.5}, {11.5, 11.5}}},
        {"record.circle.fill",
         "recording is a solid dot",
         {{12, 12}, {12, 5}, {5, 12}, {17, 17}},
         {{2, 2}, {22, 22}, {12, 1}}},
        {"viewfinder",
         "the tray's symbol is four corners of a frame",
         {{4, 4}, {20, 4}, {4, 20}, {20, 20}},
         {{12, 12}, {12, 4}, {4, 12}, {20, 12}, {12, 20}}},
    };
    expectShapes(shapes);
}

// Without a usable font every symbol still draws, in the colour it is given: the tray's and the
// transport's as their plain shapes, the others as their initial in a frame, never a blank.
TEST(StudioIcons, WithoutTheFontEverySymbolHasAStandIn)
{
    const QString installed = studioSymbolFontFile();
    useStudioSymbolFontFile(QStringLiteral("/nonexistent/MaterialIcons-Regular.ttf"));
    ASSERT_FALSE(studioSymbolFont().isValid());
    const QColor ink(0x0A, 0x84, 0xFF);
    for (const StudioSymbolEntry& entry : studioSymbolTable()) {
        const QImage image = studioSymbolPixmap(name(entry), 16, ink).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 16)) << entry.symbol;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() >= 128) {
                    ++inked;
                    EXPECT_LE(std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green())
                                  + std::abs(c.blue() - ink.blue()),
                              6)
                        << entry.symbol;
                }
        EXPECT_GT(inked, 12) << entry.symbol << " drew nothing";
    }
    expectShapes({
        {"record.circle.fill", "recording is a solid dot", {{12, 12}, {12, 5}, {5, 12}, {17, 17}}, {{2, 2}, {22, 22}}},
        {"viewfinder",
         "the tray's symbol is four corners of a frame",
         {{4, 4}, {20, 4}, {4, 20}, {20, 20}},
         {{12, 12}, {12, 4}, {4, 12}, {20, 12}, {12, 20}}},
        {"play.fill", "play is a triangle pointing right", {{9, 12}, {16, 12}}, {{20, 5}, {20, 19}, {5, 12}}},
        {"pause.fill", "pause is two bars", {{8, 12}, {16, 12}}, {{12, 12}, {3, 12}, {21, 12}}},
        {"repeat",
         "the loop toggle's symbol is two arrows chasing each other, not a boxed letter",
         {{11, 8}, {13, 16}, {18, 8}, {6, 16}},
         {{12, 12}, {12, 3}, {12, 21}, {2, 12}}},
    });
    useStudioSymbolFontFile(installed);
    EXPECT_TRUE(studioSymbolFont().isValid());
}

// Without a usable font the controls that have words show them, so that no two controls whose
// symbols' stand-ins look alike (undo and redo) look alike: the toolbar's buttons, whatever their
// style, and the icon buttons. With the font they show their symbols again.
TEST(StudioIcons, WithoutTheFontControlsShowTheirWords)
{
    const QString installed = studioSymbolFontFile();
    const auto pictures = [](const std::vector<QWidget*>& controls) {
        std::vector<QImage> drawn;
        for (QWidget* control : controls)
            drawn.push_back(control->grab().toImage());
        return drawn;
    };
    std::map<bool, int> undoWidth;
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "with the font" : "without the font");
        useStudioSymbolFontFile(readable ? installed : QStringLiteral("/nonexistent/MaterialIcons-Regular.ttf"));
        ASSERT_EQ(studioSymbolsReadable(), readable);

        QWidget window;
        WindowActions actions;
        QToolBar* toolbar = makeWindowToolbar(&window, "toolbar");
        for (const auto& [name, symbol] :
             {std::pair{"Undo", "arrow.uturn.backward"}, std::pair{"Redo", "arrow.uturn.forward"},
              std::pair{"Export", "square.and.arrow.up"}})
            toolbar->addAction(makeWindowAction(&window, actions, name, name, symbol));
        tintWindowActionIcons(actions, &window);
        auto* exportButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(windowAction(actions, "Export")));
        ASSERT_NE(exportButton, nullptr);
        exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toolbar->adjustSize();

        auto* undo = new StudioIconButton("Undo", "arrow.uturn.backward", StudioButtonVariant::secondary,
                                          StudioControlSize::regular, &window);
        auto* redo = new StudioIconButton("Redo", "arrow.uturn.forward", StudioButtonVariant::secondary,
                                          StudioControlSize::regular, &window);
        for (QWidget* button : {static_cast<QWidget*>(undo), static_cast<QWidget*>(redo)})
            button->resize(button->sizeHint());

        const std::vector<QImage> tools = pictures({toolbar->widgetForAction(windowAction(actions, "Undo")),
                                                    toolbar->widgetForAction(windowAction(actions, "Redo"))});
        EXPECT_NE(tools[0], tools[1]) << "the toolbar's undo and redo look alike";
        const std::vector<QImage> icons = pictures({undo, redo});
        EXPECT_NE(icons[0], icons[1]) << "the icon buttons undo and redo look alike";

        // Words are wider than a symbol alone, which takes a square on an icon button.
        undoWidth[readable] = toolbar->widgetForAction(windowAction(actions, "Undo"))->sizeHint().width();
        EXPECT_EQ(undo->width() > undo->height(), !readable);
        for (const auto& [name, action] : actions)
            EXPECT_EQ(action->icon().isNull(), !readable) << name.toStdString();
        EXPECT_EQ(exportButton->icon().isNull(), !readable);
    }
    EXPECT_GT(undoWidth[false], undoWidth[true]) << "the toolbar's undo shows no words";
    EXPECT_TRUE(studioSymbolFont().isValid());
}

} // namespace
} // namespace sablewick
