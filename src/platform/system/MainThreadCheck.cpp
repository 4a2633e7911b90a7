/*
 * Decides once per process whether a call from the wrong thread ends it; otherwise each calling
 * file and line is logged a single time, remembered in a locked set shared by all threads.
 */
#include "platform/system/MainThreadCheck.h"

#include "platform/system/Guarded.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace sablewick {
namespace {

bool fatalByEnvironment()
{
    // Only the exact text "fatal" turns strict mode on in an NDEBUG build; any other value, or
    // none, leaves it lenient.
    const char* mode = std::getenv("SABLEWICK_THREAD_CHECKS");
    return mode && std::strcmp(mode, "fatal") == 0;
}

}  // namespace

bool wrongThreadIsFatal()
{
#ifdef NDEBUG
    static const bool fatal = fatalByEnvironment();
#else
    static const bool fatal = true;
#endif
    return fatal;
}

void reportWrongThread(const std::source_location& where)
{
    if (wrongThreadIsFatal())
        qFatal("%s:%u: %s runs on a thread other than the main thread", where.file_name(), unsigned(where.line()),
               where.function_name());
    static Guarded<std::set<std::string>> told;
    const std::string place = std::string(where.file_name()) + ':' + std::to_string(where.line());
    // insert reports whether the place is new, so a second call from the same file and line logs
    // nothing.
    if (told.lock()->insert(place).second)
        qCritical("%s: %s runs on a thread other than the main thread", place.c_str(), where.function_name());
}

}  // namespace sablewick
