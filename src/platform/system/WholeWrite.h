#pragma once

#include <span>

namespace sablewick {

// Writes every byte to the descriptor, going on after a signal's interruption and a short write.
// False on a failure, with errno saying why.
bool writeWhole(int fd, std::span<const char> bytes);

}  // namespace sablewick
