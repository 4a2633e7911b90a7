// The writer of newest copies tells each copy's outcome on the main thread, except a failure that
// a newer copy has overtaken by landing: the file is good again, and a notice would be stale.
#include "platform/system/NewestCopyWriter.h"

#include "support/Gate.h"
#include "support/HangGuard.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sablewick {
namespace {

using test::Gate;

TEST(NewestCopyWriterTest, AFailureIsToldUnlessANewerCopyLandedSince)
{
    const test::HangGuard guard(60, "the copies");
    enum class Then { nothing, newerCopy, newerCopyNow };
    const struct {
        const char* name;
        Then then;
        std::vector<std::optional<std::string>> told;
    } cases[] = {
        {"alone", Then::nothing, {std::string("the disk is full")}},
        {"overtaken by a copy of the writer's", Then::newerCopy, {std::nullopt}},
        {"overtaken by a copy written at once", Then::newerCopyNow, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewestCopyWriter writer("copy test");
        std::vector<std::optional<std::string>> told;
        const auto record = [&told](const std::optional<std::string>& failure) { told.push_back(failure); };
        Gate underWay, disk;
        writer.write(
            [&] {
                underWay.release();
                disk.await();
                throw std::runtime_error("the disk is full");
            },
            record);
        underWay.await();
        if (c.then == Then::newerCopy)
            writer.write([] {}, record);
        disk.release();
        if (c.then == Then::newerCopyNow) {
            EXPECT_EQ(writer.writeNow([] {}), std::nullopt);
        }
        writer.finish();
        QCoreApplication::processEvents();
        EXPECT_EQ(told, c.told);
    }
}

}  // namespace
}  // namespace sablewick
