#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace sablewick {

// For a movie whose data stops part-way through its pictures: for each sound track, the file
// offset its sound has to end before so that it goes no further than the end of the last whole
// picture (the sample there and every later one of the track lie at or after it), keyed by the
// track's id in the file. Read from the index alone. Empty when every listed picture is whole.
// Throws MediaError: notFound, unreadable.
std::map<std::uint32_t, std::int64_t> soundLimitsAtPicturesEnd(const std::string& path);

}  // namespace sablewick
