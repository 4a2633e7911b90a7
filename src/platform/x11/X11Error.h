#pragma once

#include <stdexcept>

namespace sablewick {

// A failure of the X server or one of its extensions; the text is readable by a user.
class X11Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace sablewick
