#pragma once

#include <sys/types.h>

namespace sablewick {

// The process's umask, read from /proc/self/status. umask() can only be read by setting it, and
// setting it from one thread while another reads it the same way can leave it at 0 for good (every
// file created after that writable by anyone); so nothing of ours ever sets it. Where that file
// cannot be read (no /proc), the strictest mask, 077, which keeps a new file to its owner. Any
// thread.
mode_t fileCreationMask();

}  // namespace sablewick
