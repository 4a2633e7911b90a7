#pragma once

#include <functional>
#include <utility>

namespace sablewick {

// Replaces a published value and announces it (`changed()`, typically a bound signal) only when
// it changed. Returns whether it changed.
template <typename T, typename Changed>
bool publish(T& field, T value, Changed&& changed)
{
    if (field == value)
        return false;
    field = std::move(value);
    std::invoke(std::forward<Changed>(changed));
    return true;
}

}  // namespace sablewick
