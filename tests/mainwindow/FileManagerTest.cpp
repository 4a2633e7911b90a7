// "Show in Files" where no file manager answers on the bus: the folder opener is tried, and when
// it is missing or fails, the notice names the folder.
#include "mainwindow/FileManager.h"

#include "support/TemporaryEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace sablewick::test {
namespace {

TEST(FileManagerTest, AFolderNobodyShowsIsNamedInANotice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QString::fromUtf8("Exports – “final”"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QUrl exported = QUrl::fromLocalFile(QDir(folder).filePath("Sablewick Video.mp4"));
    const QString tools = dir.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(tools));
    const QString opened = dir.filePath("opened.txt");

    struct Case {
        const char* what;
        const char* opener;  // the xdg-open script; none: there is no xdg-open
        bool shown;
    };
    const Case cases[] = {
        {"no folder opener", nullptr, false},
        {"an opener that fails", "#!/bin/sh\nexit 3\n", false},
        {"an opener that shows it", "#!/bin/sh\nprintf '%s' \"$1\" > \"$OPENED\"\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment env;
        // Nothing answers on the session bus, and PATH holds only the opener given.
        env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus").toStdString());
        env.set("PATH", tools.toStdString());
        env.set("OPENED", opened.toStdString());
        const QString script = QDir(tools).filePath("xdg-open");
        QFile::remove(script);
        QFile::remove(opened);
        if (c.opener) {
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.opener);
            file.close();
            ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        int reports = 0;
        std::optional<QString> notice;
        revealInFileManager(exported, [&](const std::optional<QString>& said) {
            ++reports;
            notice = said;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports > 0; }, 10000));
        EXPECT_EQ(reports, 1);
        if (c.shown) {
            EXPECT_FALSE(notice);
            QFile file(opened);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(file.readAll()), folder);
        } else {
            ASSERT_TRUE(notice);
            EXPECT_EQ(*notice, QString::fromUtf8("Files could not show the folder “%1”.").arg(folder));
        }
    }
}

}  // namespace
}  // namespace sablewick::test
