#pragma once

#include "platform/screen/ScreenFrameSource.h"

#include <QSize>

#include <array>
#include <cstdint>
#include <random>
#include <cstddef>
#include <optional>
#include <vector>

namespace sablewick::test {

// Noise that no encoder keeps up with at its slowest preset, while grabbing it costs next to
// nothing (a few pictures made beforehand, shown in turn), however slow the test's own code runs.
class NoiseScreen : public ScreenFrameSource {
public:
    static constexpr QSize size{640, 480};
    NoiseScreen()
    {
        std::minstd_rand random;
        for (std::vector<std::uint32_t>& picture : m_pictures) {
            picture.resize(std::size_t(size.width()) * size.height());
            for (std::uint32_t& pixel : picture)
                pixel = static_cast<std::uint32_t>(random());
        }
    }
    ScreenFrame grab() override
    {
        const std::vector<std::uint32_t>& picture = m_pictures[m_next++ % m_pictures.size()];
        return {reinterpret_cast<const std::uint8_t*>(picture.data()),
                size.width() * 4,
                size.width(),
                size.height(),
                ScreenPixelFormat::bgrx,
                std::nullopt};
    }

private:
    std::array<std::vector<std::uint32_t>, 8> m_pictures;
    std::size_t m_next = 0;
};

}  // namespace sablewick::test
