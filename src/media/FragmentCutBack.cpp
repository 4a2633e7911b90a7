#include "media/FragmentCutBack.h"

#include "media/MediaError.h"
#include "media/MediaLog.h"
#include "media/SoundReach.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sablewick {

namespace {

// A fragment's index is a few kilobytes a second; anything near this is not one of ours.
constexpr std::int64_t kMaxMoofSize = 16 * 1024 * 1024;

constexpr std::uint32_t fourcc(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16
        | std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

std::uint32_t read32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

std::uint64_t read64(const std::uint8_t* p)
{
    return std::uint64_t(read32(p)) << 32 | read32(p + 4);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

void write32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(value >> (24 - 8 * i));
}

struct Box {
    std::uint32_t type = 0;
    std::int64_t start = 0;  // of the header
    std::int64_t size = 0;   // the header included
    int headerSize = 8;
    std::int64_t end() const { return start + size; }
};

// The box whose header starts at `at` of `bytes` (the header's `size` 0 reaches `limit`); none when
// the header does not lie whole before `limit` or names a size smaller than itself.
std::optional<Box> boxAt(const std::uint8_t* bytes, std::int64_t at, std::int64_t limit)
{
    if (limit - at < 8)
        return std::nullopt;
    Box box;
    box.start = at;
    box.type = read32(bytes + 4);
    std::uint64_t size = read32(bytes);
    if (size == 1) {
        if (limit - at < 16)
            return std::nullopt;
        size = read64(bytes + 8);
        box.headerSize = 16;
    } else if (size == 0) {
        size = std::uint64_t(limit - at);
    }
    if (size < std::uint64_t(box.headerSize) || size > std::uint64_t(INT64_MAX - at))
        return std::nullopt;
    box.size = std::int64_t(size);
    return box;
}

// The box whose header starts at `at` of `bytes` inside a parent that ends at `parentEnd`: the
// whole of it must lie in the parent, which is all of it that was read. One that claims more is
// no index a writer made, and following it would read past the parent.
Box childAt(const std::uint8_t* bytes, std::int64_t at, std::int64_t parentEnd, const std::string& path)
{
    const std::optional<Box> box = boxAt(bytes, at, parentEnd);
    if (!box || box->end() > parentEnd)
        throw MediaError(MediaErrorKind::unreadable, path, "a box of a fragment's index runs past the box holding it");
    return *box;
}

class MovieFile {
public:
    explicit MovieFile(const std::string& path)
        : m_path(path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (m_fd < 0)
            throw MediaError(errno == ENOENT ? MediaErrorKind::notFound : MediaErrorKind::unreadable, path,
                             std::strerror(errno));
        struct stat status {};
        if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(m_fd);
            throw MediaError(MediaErrorKind::unreadable, path, "not a regular file");
        }
        m_size = status.st_size;
    }
    ~MovieFile() { ::close(m_fd); }
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    std::int64_t size() const { return m_size; }
    const std::string& path() const { return m_path; }

    // Up to `count` bytes at `at`, fewer at the end of the file.
    std::vector<std::uint8_t> read(std::int64_t at, std::int64_t count) const
    {
        std::vector<std::uint8_t> bytes(std::size_t(std::max<std::int64_t>(0, std::min(count, m_size - at))));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::pread(m_fd, bytes.data() + done, bytes.size() - done, at + std::int64_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw MediaError(MediaErrorKind::unreadable, m_path,
                                 got < 0 ? std::strerror(errno) : "shorter than it was");
            done += std::size_t(got);
        }
        return bytes;
    }

    void write(std::int64_t at, const std::vector<std::uint8_t>& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, at + std::int64_t(done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                fail();
            done += std::size_t(put);
        }
    }

    void truncate(std::int64_t size)
    {
        if (::ftruncate(m_fd, size) != 0 || ::fsync(m_fd) != 0)
            fail();
        m_size = size;
    }

private:
    [[noreturn]] void fail() const { throw MediaError(MediaErrorKind::writeFailed, m_path, std::strerror(errno)); }

    std::string m_path;
    int m_fd = -1;
    std::int64_t m_size = 0;
};

// One fragment's index cut back to the samples whose data lies before the file's end, and before
// the limit of their track where it has one.
class MoofCut {
public:
    MoofCut(const std::vector<std::uint8_t>& moof, std::int64_t moofStart, std::int64_t fileSize,
            const std::map<std::uint32_t, std::int64_t>& trackLimits, const std::string& path)
        : m_moof(moof)
        , m_moofStart(moofStart)
        , m_fileSize(fileSize)
        , m_trackLimits(trackLimits)
        , m_path(path)
    {
    }

    // The rewritten index, or none when its samples cannot be told. Throws MediaError
    // (unreadable) when a box in it claims more than the box holding it.
    std::optional<std::vector<std::uint8_t>> rewrite()
    {
        const Box moof = childAt(m_moof.data(), 0, std::int64_t(m_moof.size()), m_path);
        if (moof.type != fourcc("moof"))
            return std::nullopt;
        std::vector<std::uint8_t> children;
        bool firstTraf = true;
        for (std::int64_t at = moof.headerSize; at < moof.size;) {
            const Box child = childAt(m_moof.data() + at, at, moof.size, m_path);
            if (child.type == fourcc("traf")) {
                if (!rewriteTraf(child, firstTraf, children))
                    return std::nullopt;
                firstTraf = false;
            } else {
                copy(child, children);
            }
            at = child.end();
        }
        return boxed(fourcc("moof"), children);
    }

    // The end of the last sample kept, or none when none is.
    std::optional<std::int64_t> keptEnd() const { return m_keptEnd; }

private:
    struct TrackDefaults {
        std::uint32_t trackId = 0;
        std::optional<std::int64_t> base;
        std::optional<std::uint32_t> sampleSize;
    };

    static std::vector<std::uint8_t> boxed(std::uint32_t type, const std::vector<std::uint8_t>& content)
    {
        std::vector<std::uint8_t> out;
        put32(out, std::uint32_t(content.size() + 8));
        put32(out, type);
        out.insert(out.end(), content.begin(), content.end());
        return out;
    }

    void copy(const Box& box, std::vector<std::uint8_t>& out) const
    {
        out.insert(out.end(), m_moof.begin() + box.start, m_moof.begin() + box.end());
    }

    bool rewriteTraf(const Box& traf, bool first, std::vector<std::uint8_t>& out)
    {
        TrackDefaults defaults;
        std::vector<std::uint8_t> children;
        std::optional<std::int64_t> next;  // where a run without its own offset starts
        for (std::int64_t at = traf.start + traf.headerSize; at < traf.end();) {
            const Box child = childAt(m_moof.data() + at, at, traf.end(), m_path);
            if (child.type == fourcc("tfhd")) {
                if (!readTfhd(child, first, defaults))
                    return false;
                copy(child, children);
            } else if (child.type == fourcc("trun")) {
                if (!defaults.base || !rewriteTrun(child, defaults, next, children))
                    return false;
            } else {
                copy(child, children);
            }
            at = child.end();
        }
        const std::vector<std::uint8_t> rebuilt = boxed(fourcc("traf"), children);
        out.insert(out.end(), rebuilt.begin(), rebuilt.end());
        return true;
    }

    bool readTfhd(const Box& tfhd, bool first, TrackDefaults& defaults) const
    {
        const std::uint8_t* p = m_moof.data() + tfhd.start + tfhd.headerSize;
        const std::int64_t length = tfhd.size - tfhd.headerSize;
        if (length < 8)
            return false;
        const std::uint32_t flags = read32(p) & 0xFFFFFF;
        defaults.trackId = read32(p + 4);
        std::int64_t at = 8;  // version and flags, the track's id
        const auto field = [&](int bytes) -> std::optional<std::uint64_t> {
            if (at + bytes > length)
                return std::nullopt;
            const std::uint64_t value = bytes == 8 ? read64(p + at) : read32(p + at);
            at += bytes;
            return value;
        };
        std::optional<std::uint64_t> base;
        if (flags & 0x1) {
            base = field(8);
            if (!base)
                return false;
        }
        if ((flags & 0x2) && !field(4))
            return false;
        if ((flags & 0x8) && !field(4))
            return false;
        if (flags & 0x10) {
            const std::optional<std::uint64_t> size = field(4);
            if (!size)
                return false;
            defaults.sampleSize = std::uint32_t(*size);
        }
        if (base)
            defaults.base = std::int64_t(*base);
        else if ((flags & 0x20000) || first)
            defaults.base = m_moofStart;
        return true;
    }

    bool rewriteTrun(const Box& trun, const TrackDefaults& defaults, std::optional<std::int64_t>& next,
                     std::vector<std::uint8_t>& out)
    {
        const std::uint8_t* p = m_moof.data() + trun.start + trun.headerSize;
        const std::int64_t length = trun.size - trun.headerSize;
        if (length < 8)
            return false;
        const std::uint32_t flags = read32(p) & 0xFFFFFF;
        const std::uint32_t count = read32(p + 4);
        std::int64_t at = 8;
        std::int64_t position = next.value_or(*defaults.base);
        if (flags & 0x1) {
            if (at + 4 > length)
                return false;
            position = *defaults.base + std::int32_t(read32(p + at));
            at += 4;
        }
        if (flags & 0x4)
            at += 4;
        const int entrySize = 4 * (((flags >> 8) & 1) + ((flags >> 9) & 1) + ((flags >> 10) & 1) + ((flags >> 11) & 1));
        const int sizeOffset = (flags & 0x100) ? 4 : 0;
        if (!(flags & 0x200) && !defaults.sampleSize)
            return false;
        if (at + std::int64_t(count) * entrySize > length)
            return false;
        const auto trackLimit = m_trackLimits.find(defaults.trackId);
        const std::int64_t limit = trackLimit == m_trackLimits.end() ? m_fileSize : std::min(m_fileSize, trackLimit->second);
        std::uint32_t kept = 0;
        for (; kept < count; ++kept) {
            const std::uint32_t sampleSize =
                (flags & 0x200) ? read32(p + at + std::int64_t(kept) * entrySize + sizeOffset) : *defaults.sampleSize;
            if (position + sampleSize > limit)
                break;
            position += sampleSize;
            m_keptEnd = std::max(m_keptEnd.value_or(0), position);
        }
        next = position;
        std::vector<std::uint8_t> content(p, p + at + std::int64_t(kept) * entrySize);
        write32(content.data() + 4, kept);
        const std::vector<std::uint8_t> rebuilt = boxed(fourcc("trun"), content);
        out.insert(out.end(), rebuilt.begin(), rebuilt.end());
        return true;
    }

    const std::vector<std::uint8_t>& m_moof;
    std::int64_t m_moofStart;
    std::int64_t m_fileSize;
    const std::map<std::uint32_t, std::int64_t>& m_trackLimits;
    const std::string& m_path;
    std::optional<std::int64_t> m_keptEnd;
};

// Cuts the fragment whose index is `moof` and whose sample data starts in the box `mdat` (that did
// not reach the disk whole) back to its whole samples; false when nothing of it can be kept.
bool cutFragment(MovieFile& file, const Box& moof, const Box& mdat)
{
    if (moof.size > kMaxMoofSize)
        return false;
    const std::vector<std::uint8_t> bytes = file.read(moof.start, moof.size);
    // The pictures and the sound take turns in the data, so the sound that reached the disk
    // reaches about as far as the pictures, a little further at times: it is kept to them, so
    // that the movie ends with its last picture.
    std::map<std::uint32_t, std::int64_t> soundLimits;
    try {
        soundLimits = soundLimitsAtPicturesEnd(file.path());
    } catch (const MediaError& e) {
        // The cut still keeps every whole sample; the sound may only end a little after the pictures.
        qCWarning(lcMedia) << "Where the pictures of a cut movie end cannot be read:" << e.what();
    }
    MoofCut cut(bytes, moof.start, file.size(), soundLimits, file.path());
    const std::optional<std::vector<std::uint8_t>> rewritten = cut.rewrite();
    const std::optional<std::int64_t> keptEnd = cut.keptEnd();
    if (!rewritten || !keptEnd || *keptEnd <= mdat.start + mdat.headerSize)
        return false;
    // The index shrinks by the entries it lost: the sample data box starts that much earlier and
    // holds those bytes as well, so every sample stays where the index's offsets put it.
    const std::int64_t mdatStart = moof.start + std::int64_t(rewritten->size());
    const std::int64_t mdatSize = *keptEnd - mdatStart;
    if (mdatSize > INT32_MAX)
        return false;
    std::vector<std::uint8_t> header(*rewritten);
    put32(header, std::uint32_t(mdatSize));
    put32(header, fourcc("mdat"));
    file.write(moof.start, header);
    file.truncate(*keptEnd);
    return true;
}

}  // namespace

void cutBackToWholeSamples(const std::string& path)
{
    MovieFile file(path);
    const std::int64_t size = file.size();
    std::optional<Box> openMoof;     // a fragment's index whose samples have not come yet
    std::int64_t playableFrom = -1;  // the end of the movie's header: nothing before it is cut
    std::int64_t at = 0;
    while (at < size) {
        const std::vector<std::uint8_t> bytes = file.read(at, 16);
        const std::optional<Box> box = boxAt(bytes.data(), at, size);
        if (box && box->end() <= size) {
            if (box->type == fourcc("moov"))
                playableFrom = box->end();
            openMoof = box->type == fourcc("moof") ? box : std::nullopt;
            at = box->end();
            continue;
        }
        if (playableFrom < 0)
            return;  // without the whole header nothing can be made to play
        if (box && openMoof && box->type == fourcc("mdat") && cutFragment(file, *openMoof, *box))
            return;
        file.truncate(std::max(openMoof ? openMoof->start : at, playableFrom));
        return;
    }
    if (openMoof && playableFrom >= 0)
        file.truncate(std::max(openMoof->start, playableFrom));
}

}  // namespace sablewick
