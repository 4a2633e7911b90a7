#include "recording/PointerSampler.h"


#include <chrono>
#include <cstdint>
#include <utility>

namespace sablewick {

PointerSampler::PointerSampler(double interval, std::function<PointerReading()> read,
                               std::function<void(const std::string&)> failed)
    : m_interval(interval)
    , m_read(std::move(read))
    , m_failed(std::move(failed))
{
    m_thread.start("pointer sampler", [this] { sample(); }, m_failed, "The pointer could not be read.");
}

PointerSampler::~PointerSampler()
{
    stop();
}

void PointerSampler::stop()
{
    m_thread.stop();
}

std::vector<PointerReading> PointerSampler::take()
{
    return std::exchange(m_shared.lock()->readings, {});
}

void PointerSampler::sample()
{
    using Clock = std::chrono::steady_clock;
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_interval));
    const Clock::time_point start = Clock::now();
    std::int64_t tick = 0;
    while (true) {
        const PointerReading reading = m_read();
        m_shared.lock()->readings.push_back(reading);
        // A reading that waited (a display server busy with the capture, a machine short of
        // processors) is followed at once by those whose times passed meanwhile, so the path keeps
        // its rate; after a long stall (a suspended machine) the sampling starts afresh.
        const std::int64_t due = (Clock::now() - start) / step;
        tick = due - tick > maxCatchUp ? due + 1 : tick + 1;
        if (!m_thread.waitUntil(start + tick * step))
            return;
    }
}

}  // namespace sablewick
