// Writes made in order on the editor's workers, whatever a write throws.
#include "editor/OrderedWrites.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace sablewick {
namespace {

struct NotAnException {};

// A write that throws anything at all is a failed write: its outcome runs with a reason, the
// queue goes on with the next, and finish() returns instead of waiting for ever.
TEST(OrderedWritesTest, AWriteThatThrowsIsAFailedWriteAndTheQueueGoesOn)
{
    OrderedWrites writes;
    std::vector<std::optional<QString>> outcomes;
    const auto record = [&](const std::optional<QString>& failure) { outcomes.push_back(failure); };
    writes.write(
        "a", []() -> std::optional<QString> { throw NotAnException{}; }, record);
    writes.write(
        "b", []() -> std::optional<QString> { throw std::runtime_error("disk full"); }, record);
    writes.write(
        "c", [] { return std::optional<QString>(); }, record);
    writes.finish();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0], QStringLiteral("The file could not be written."));
    EXPECT_EQ(outcomes[1], QStringLiteral("disk full"));
    EXPECT_EQ(outcomes[2], std::nullopt);
    EXPECT_EQ(writes.writeNow("d", []() -> std::optional<QString> { throw 3; }),
              QStringLiteral("The file could not be written."));
    EXPECT_FALSE(writes.isBusy());
}

}  // namespace
}  // namespace sablewick
