/*
 * Works out how many processors this process may use. It starts from the affinity count, which
 * falls back to the hardware thread count, then walks the process's cgroup version 2 path from its
 * own group up to the root. At each level it reads cpu.max and keeps the smallest quota, counted
 * in processors. A missing or badly formed file means no limit at that level.
 */
#include "platform/system/ProcessorCount.h"

#include "platform/system/PlatformLog.h"
#include "platform/system/RegularFile.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

namespace sablewick {
namespace {

// A small kernel file; nothing when it is missing, no regular file or oddly large.
std::string readSmallFile(const std::filesystem::path& path)
{
    try {
        return readRegularFile(QString::fromStdString(path.string()), 64 * 1024).toStdString();
    } catch (const RegularFileError& e) {
        if (e.kind() != RegularFileError::Kind::missing)
            qCWarning(lcPlatform) << "The processor limit cannot be read from" << path.c_str() << ":" << e.what();
        return {};
    }
}

// "QUOTA PERIOD" in microseconds, or "max PERIOD" for no limit.
std::optional<int> quotaProcessors(const std::string& cpuMax)
{
    std::istringstream in(cpuMax);
    std::string quota;
    long long period = 0;
    // "max", a missing period or a period of zero or less all leave this level unlimited.
    if (!(in >> quota >> period) || period <= 0 || quota == "max")
        return std::nullopt;
    long long microseconds = 0;
    try {
        size_t used = 0;
        microseconds = std::stoll(quota, &used);
        // A quota with trailing characters, such as "50000x", is refused.
        if (used != quota.size() || microseconds <= 0)
            return std::nullopt;
    } catch (const std::exception& e) {
        qCWarning(lcPlatform) << "The processor quota" << quota.c_str() << "cannot be read:" << e.what();
        return std::nullopt;
    }
    // Rounds up, so a quota of 150000 over a period of 100000 gives (150000+99999)/100000 = 2, and
    // 50000 gives 1.
    return int(std::clamp<long long>((microseconds + period - 1) / period, 1, 1 << 16));
}

int affinityCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int usableProcessorCount(int affinity, const std::string& membership, const std::string& cgroupRoot)
{
    int count = std::max(affinity, 1);
    // Version 2 lists one line, "0::/path".
    std::istringstream lines(membership);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("0::/", 0) != 0)
            continue;
        // substr(3) keeps the leading slash: "0::/user.slice/app" gives "/user.slice/app".
        std::filesystem::path group = std::filesystem::path(line.substr(3)).lexically_normal();
        // A limit anywhere above the process binds it too.
        for (;;) {
            // relative_path drops the leading slash so that joining does not replace cgroupRoot;
            // at "/" the directory is cgroupRoot itself.
            const std::filesystem::path directory = std::filesystem::path(cgroupRoot) / group.relative_path();
            if (const auto quota = quotaProcessors(readSmallFile(directory / "cpu.max")))
                count = std::min(count, *quota);
            // Ends after the root has been read.
            if (!group.has_relative_path() || group == group.root_path())
                break;
            group = group.parent_path();
        }
    }
    return count;
}

int usableProcessorCount()
{
    return usableProcessorCount(affinityCount(), readSmallFile("/proc/self/cgroup"), "/sys/fs/cgroup");
}

}  // namespace sablewick
