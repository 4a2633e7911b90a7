// What the program says on its error output, in the build a user runs: one line for each fault it
// works around, and debug lines only when the user asks for them.
#include "journey/SablewickJourney.h"

#include <QFile>

namespace sablewick::journey {
namespace {

class LoggingJourney : public SablewickJourney {
protected:
    static void write(const QString& path, const QByteArray& bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Waits until the program has said every one of `lines`; what it said so far is in `said`.
    bool waitToSay(const QStringList& lines)
    {
        return waitFor([&] {
            said += QString::fromLocal8Bit(app.readAll());
            return std::all_of(lines.begin(), lines.end(), [&](const QString& line) { return said.contains(line); });
        });
    }

    QString said;
};

TEST_F(LoggingJourney, FaultsWorkedAroundAtStartLeaveOneWarningLineEach)
{
    // Preferences cut short, and an image edit's recovery copy of a format to come.
    ASSERT_NO_FATAL_FAILURE(write(home() + "/.config/Sablewick/preferences.json", "{\"format\": 1, \"values\": {"));
    ASSERT_NO_FATAL_FAILURE(write(recovery() + "/Screenshot.sableimage.json", "{\"version\": 9}"));
    launch();
    ASSERT_FALSE(waitForMainWindow().isEmpty()) << "no main window\n" << said.toStdString();
    EXPECT_TRUE(waitToSay(
        {"sablewick.platform: warning: The preferences in", "sablewick.document: warning: The recovery copy"}))
        << said.toStdString();
    EXPECT_EQ(said.count("sablewick.platform: warning: The preferences in"), 1) << said.toStdString();
    // Said before either warning, had it been let through.
    EXPECT_FALSE(said.contains("sablewick.app: debug:")) << said.toStdString();
}

TEST_F(LoggingJourney, DebugLinesAppearWhenTheLoggingRulesTurnThemOn)
{
    extraEnvironment.insert("QT_LOGGING_RULES", "sablewick.*.debug=true");
    launch();
    EXPECT_TRUE(waitToSay({"sablewick.app: debug: Started; recovery copies lie in \"" + recovery() + "\""}))
        << said.toStdString();
}

}  // namespace
}  // namespace sablewick::journey
