// What `cmake --install` puts on a machine, installed into a folder of the test's own.
#include "app/SablewickAppIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

// Runs a program with its output and errors merged into one text, allowing it two minutes. On a
// timeout it is killed, the exit code is -1 and the text says so. A crash also yields -1, since
// exitCode carries no meaning then.
QString runToEnd(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        *exitCode = -1;
        return program + QStringLiteral(" did not finish");
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// Renders the SVG scaled to a transparent image of size by size pixels. Callers convert it to
// ARGB32 so pixels are compared with unpremultiplied channels.
QImage rendered(QSvgRenderer& renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

class InstalledTreeTest : public ::testing::Test {
protected:
    // Installs once for the whole suite, using the build's own cmake, into a fresh temporary
    // prefix. A failed install is kept in installed and installLog, so each test fails showing the
    // log instead of the suite failing in setup.
    static void SetUpTestSuite()
    {
        prefix = new QTemporaryDir;
        int exitCode = 0;
        installLog = runToEnd(QStringLiteral(SABLEWICK_CMAKE_COMMAND),
                              {QStringLiteral("--install"), QStringLiteral(SABLEWICK_BINARY_DIR), QStringLiteral("--prefix"),
                               prefix->path()},
                              &exitCode);
        installed = exitCode == 0;
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the installed tree.
        delete prefix;
        prefix = nullptr;
    }
    static QString path(const QString& relative) { return QDir(prefix->path()).filePath(relative); }

    static inline QTemporaryDir* prefix = nullptr;
    static inline QString installLog;
    static inline bool installed = false;
};

TEST_F(InstalledTreeTest, ProgramsResourcesAndDesktopEntryAreInstalled)
{
    ASSERT_TRUE(installed) << installLog.toStdString();
    for (const char* program : {"bin/sablewick", "bin/sablewick-capture-selection"}) {
        const QFileInfo file(path(QString::fromLatin1(program)));
        EXPECT_TRUE(file.isFile() && file.isExecutable()) << program;
    }
    // The resources, where the program looks for them under its prefix.
    for (const char* folder : {"share/sablewick/Assets/Backgrounds", "share/sablewick/Assets/Music"})
        EXPECT_FALSE(QDir(path(QString::fromLatin1(folder))).entryList(QDir::Files).isEmpty()) << folder;

    const QString entry = path(QStringLiteral("share/applications/sablewick.desktop"));
    ASSERT_TRUE(QFileInfo(entry).isFile());
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    // Only the first word of Exec is checked: the program name as found on PATH, whatever
    // arguments follow it.
    EXPECT_EQ(desktop.value(QStringLiteral("Exec")).toString().section(QLatin1Char(' '), 0, 0), "sablewick");
    // Its icon is the application's own, installed beside it under the name the entry gives.
    EXPECT_EQ(desktop.value(QStringLiteral("Icon")).toString(), "sablewick");

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-utils is one of the setup's packages";
    int exitCode = 0;
    const QString report = runToEnd(validator, {entry}, &exitCode);
    EXPECT_EQ(exitCode, 0) << report.toStdString();
    // Exit 0 alone would let warnings pass, so the trimmed report must also be empty.
    EXPECT_EQ(report.trimmed(), "") << "warnings and hints of the validator";
}

TEST_F(InstalledTreeTest, TheIconIsTheApplicationsOwnAndTheWindowsShowIt)
{
    ASSERT_TRUE(installed) << installLog.toStdString();
    QSvgRenderer icon(path(QStringLiteral("share/icons/hicolor/scalable/apps/sablewick.svg")));
    ASSERT_TRUE(icon.isValid());
    const QImage installedPicture = rendered(icon, 64).convertToFormat(QImage::Format_ARGB32);
    // A picture, not a blank: the record dot at the centre, a clear corner.
    EXPECT_GT(qRed(installedPicture.pixel(32, 32)), 200);
    EXPECT_LT(qGreen(installedPicture.pixel(32, 32)), 140);
    EXPECT_EQ(qAlpha(installedPicture.pixel(1, 1)), 0);

    // The icon the windows use, rendered at 64 by 64 with a device pixel ratio of 1, so it matches
    // the installed picture pixel for pixel.
    const QImage windowPicture =
        sablewickApplicationIcon().pixmap(QSize(64, 64), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(windowPicture.size(), QSize(64, 64));
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb a = installedPicture.pixel(x, y), b = windowPicture.pixel(x, y);
            // A pixel counts as differing when its four channel differences add to more than 8, so
            // antialiasing rounding passes; the comparison's bool adds 0 or 1. For example, red
            // 200 against 205 and alpha 255 against 252 sum to 8 and still match.
            differing += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
                             + std::abs(qAlpha(a) - qAlpha(b))
                         > 8;
        }
    EXPECT_EQ(differing, 0) << "the windows' icon is the installed one";
}

}  // namespace
}  // namespace sablewick
