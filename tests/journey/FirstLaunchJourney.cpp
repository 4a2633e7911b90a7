// The first start on a fresh desktop: one main window and an icon in the tray, nothing else; and
// what a later start hands over to it.
#include "journey/SablewickJourney.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace sablewick::journey {
namespace {

// The picture of a given size among the icons a window gives the window manager
// (_NET_WM_ICON: width, height, then that many non-premultiplied ARGB pixels, again and again).
QImage windowIcon(const JourneyDesktop& desktop, const QString& window, int size)
{
    const QString listed = desktop.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("-f"),
                                                                 QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"),
                                                                 QStringLiteral("=$0+"), QStringLiteral("_NET_WM_ICON")});
    const qsizetype equals = listed.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    std::vector<quint32> values;
    for (const QString& value : listed.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        values.push_back(value.trimmed().toUInt());
    for (std::size_t at = 0; at + 2 <= values.size();) {
        const std::size_t width = values[at], height = values[at + 1];
        if (width == 0 || height == 0 || at + 2 + width * height > values.size())
            return {};
        if (int(width) == size && int(height) == size) {
            QImage image(size, size, QImage::Format_ARGB32);
            for (int i = 0; i < size * size; ++i)
                image.setPixel(i % size, i / size, values[at + 2 + i]);
            return image;
        }
        at += 2 + width * height;
    }
    return {};
}

// How far two pictures of one size are apart: the mean difference of their channels.
double meanDifference(const QImage& a, const QImage& b)
{
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            total += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue())
                     + std::abs(p.alpha() - q.alpha());
        }
    return total / (4.0 * a.width() * a.height());
}

using FirstLaunchJourney = SablewickJourney;

TEST_F(FirstLaunchJourney, OpensOneMainWindowAndDocksItsIconInTheTray)
{
    launch();
    const QString main = waitForWindow("Sablewick");
    ASSERT_FALSE(main.isEmpty()) << "no window titled Sablewick appeared\n" << output();
    EXPECT_TRUE(waitFor([&] { return desktop().isDockedInTray(app.processId()); }))
        << "no icon of the program was docked in the tray";
    // The window shows what it draws, not an empty frame.
    const QRect frame = desktop().windowGeometry(main);
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_TRUE(waitFor([&] { return waitForControl("New recording", {}, 1000).has_value(); }))
        << JourneyAccessibility::describe(app.processId()).toStdString();

    // The window carries the application's own icon, the one its desktop entry names.
    const QImage shown = windowIcon(desktop(), main, 32);
    ASSERT_FALSE(shown.isNull()) << "the window gave the window manager no icon of 32 pixels";
    QSvgRenderer own(QStringLiteral(SABLEWICK_APPLICATION_ICON));
    ASSERT_TRUE(own.isValid());
    QImage expected(32, 32, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    own.render(&painter);
    painter.end();
    EXPECT_LT(meanDifference(shown, expected.convertToFormat(QImage::Format_ARGB32)), 3.0);

    // A window that opens late (a second main window, a stray dialog) would show by now.
    QStringList titles;
    for (const QString& id : windows(".+"))
        titles << desktop().windowTitle(id);
    EXPECT_EQ(titles.join(", ").toStdString(), "Sablewick");
}

// A later launch started in another folder with a relative file URL, in any case of its scheme:
// the first process opens that folder's file, not one of its own folder.
TEST_F(FirstLaunchJourney, ALaterLaunchHandsOverARelativeFileUrlOfItsOwnFolder)
{
    launch();
    const QString main = waitForMainWindow();
    ASSERT_FALSE(main.isEmpty()) << output();
    const QString elsewhere = QDir(work()).filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::rename(makeMovie("rel.mp4", 1), QDir(elsewhere).filePath("rel.mp4")));

    launch(second, {"FILE:rel.mp4"}, elsewhere);
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second launch stayed";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(waitForWindow(titled("rel")).isEmpty())
        << "the main window is titled '" << desktop().windowTitle(main).toStdString() << "'\n"
        << JourneyAccessibility::describe(app.processId()).toStdString();
}

}  // namespace
}  // namespace sablewick::journey
