#pragma once

#include <vector>

namespace sablewick {

// Top-level windows of this X screen (by their X ids) ordered as the server stacks them, the
// bottom one first. A window manager's frame stands for the window inside it. A window the
// server does not know (gone, or no X server at all) keeps its place among the given order's
// unknowns, which come first.
std::vector<unsigned long> x11StackingOrder(const std::vector<unsigned long>& windows);

}  // namespace sablewick
