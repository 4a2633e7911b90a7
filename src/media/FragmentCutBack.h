#pragma once

#include <string>

namespace sablewick {

// Makes a fragmented QuickTime movie whose writing stopped part-way through a fragment (the disk ran
// out of room) whole again: the fragment that did not reach the disk entirely is cut back to the
// samples whose data did, its index rewritten to list only those, and the file ends after the last
// of them. Its sound goes no further than its last whole picture. What comes before it is left as
// it is. A fragment whose index itself did not reach the disk goes; a movie without a cut fragment
// is not touched.
//
// The file must not be open for writing elsewhere. Throws MediaError: notFound, unreadable (not a
// regular file, or a box structure that is not a fragmented movie's, such as a box that claims more
// than the box holding it), writeFailed.
void cutBackToWholeSamples(const std::string& path);

}  // namespace sablewick
