#pragma once

#include <span>
#include <string>

namespace sablewick {

// Replaces a file's contents so that a reader sees either the old file or the whole new one:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary file
// is renamed onto the destination. On any failure the temporary file is removed and the old file
// is left as it was. A destination that is a symbolic link to an existing regular file stays a
// link; the file it points to is replaced. Temporary files of earlier writes of the same file that
// were killed halfway are removed.
struct AtomicWriteResult {
    bool ok = false;
    std::string error;  // empty when ok
    explicit operator bool() const { return ok; }
};

// The new file takes the permissions of the file it replaces (a new one the usual 0644 less the
// umask). A file the program must read back whatever became of the one before (a recovery copy)
// asks for `ownerReadWrite` on top: a replaced file that had lost them does not pass the loss on.
enum class AtomicPermissions { asReplaced, ownerReadWrite };

AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const char> bytes,
                                      AtomicPermissions permissions = AtomicPermissions::asReplaced);
AtomicWriteResult writeFileAtomically(const std::string& path, const std::string& bytes,
                                      AtomicPermissions permissions = AtomicPermissions::asReplaced);

}  // namespace sablewick
