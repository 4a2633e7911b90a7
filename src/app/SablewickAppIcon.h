#pragma once

#include <QIcon>

namespace sablewick {

// The application's own icon, the picture its desktop entry names: drawn from the program's copy
// of it, so that its windows show it wherever the program was installed.
QIcon sablewickApplicationIcon();

}  // namespace sablewick
