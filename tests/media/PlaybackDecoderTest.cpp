#include "media/PlaybackDecoder.h"

#include "PlaybackTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace sablewick {
namespace {

struct NotAnException {};

// The decode thread's callbacks and decoders run inside it: whatever they throw ends the decoding
// as the movie's failure, which the player reports, and never the process.
TEST(PlaybackDecoderTest, WhatTheDecodeThreadThrowsIsThePlaybacksFailure)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4");
    test::writeTestClip(clip, 10, 30, false);
    const struct {
        const char* name;
        std::function<void()> fault;
        QString reason;
    } cases[] = {
        {"std exception", [] { throw std::runtime_error("the frame went missing"); }, "the frame went missing"},
        {"anything else", [] { throw NotAnException{}; }, "The movie could not be decoded."},
    };
    for (const auto& c : cases) {
        PlaybackDecoder decoder(clip.toStdString(), nullptr);
        std::atomic<int> seeks{0};
        decoder.start([&](std::uint64_t) {
            ++seeks;
            c.fault();
        });
        decoder.seek(0, 1);
        EXPECT_TRUE(test::processEventsUntil([&] { return !decoder.failure().isEmpty(); })) << c.name;
        EXPECT_EQ(decoder.failure(), c.reason) << c.name;
        EXPECT_EQ(seeks.load(), 1) << c.name;
        // The frame was decoded before the report threw, and stays there for the player.
        EXPECT_TRUE(decoder.takeSeekResult(1)) << c.name;
    }
}

}  // namespace
}  // namespace sablewick
