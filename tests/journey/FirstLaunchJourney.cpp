// The first start on a fresh desktop: one main window and an icon in the tray, nothing else; and
// what a later start hands over to it.
#include "journey/SablewickJourney.h"

#include <QFile>

namespace sablewick::journey {
namespace {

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
