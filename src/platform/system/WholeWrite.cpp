/*
 * Loops write() until every byte is out; an EINTR is retried, and a short write moves on past what
 * was written.
 */
#include "platform/system/WholeWrite.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace sablewick {

bool writeWhole(int fd, std::span<const char> bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short write (n smaller than left) is not a failure: the loop goes on with the rest.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace sablewick
