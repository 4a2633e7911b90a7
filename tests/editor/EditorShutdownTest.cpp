// The model's workers end, or are stopped, before the application object goes.
#include "support/EndsWithTest.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(EditorShutdownTest, NoWorkerOutlivesTheApplicationObject)
{
    // Each list is one probe run; the probe looks for these words anywhere in its arguments, and
    // the empty list destroys the model before the application object.
    const QStringList cases[] = {{}, {"keep-model"}, {"export"}, {"keep-model", "export"}, {"leftovers"}, {"flush"}};
    for (const QStringList& arguments : cases) {
        QProcess probe;
        sablewick::test::endWithTest(probe);
        probe.start(QStringLiteral(SABLEWICK_SHUTDOWN_PROBE), arguments);
        // Three minutes, past the probe's own two-minute bound on a cancelled flush.
        ASSERT_TRUE(probe.waitForFinished(180000)) << arguments.join(' ').toStdString() << ": did not end";
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << arguments.join(' ').toStdString();
        // On failure, the probe's stderr tells which of its checks failed.
        EXPECT_EQ(probe.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                       << probe.readAllStandardError().toStdString();
    }
}

}  // namespace
