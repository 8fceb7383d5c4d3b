/*
 * Turns the process's resource limit and its count of open descriptors into a number of
 * connections. The limit has to be raised and the descriptors counted first, since the cap makes
 * no system calls and works only on the numbers passed in.
 */
#include "server/http/open_files.h"

#include <algorithm>
#include <filesystem>
#include <sys/resource.h>

namespace server {

long raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1024;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    // An unlimited rlim_t would turn negative as a long, so the value is cut to 2^30.
    constexpr rlim_t kLargest = 1L << 30;
    return static_cast<long>(std::min(limit.rlim_cur, kLargest));
}

long openDescriptors() {
    std::error_code ec;
    long n = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
         it.increment(ec)) {
        ++n;
    }
    return n;
}

int connectionCap(long openFileLimit, long inUse, int wanted) {
    // A limit of 1024 with 40 in use gives a reserve of 64 and room for 920.
    const long reserve = std::clamp(openFileLimit / 16, 32L, 256L);
    const long room = std::max(1L, openFileLimit - inUse - reserve);
    const long cap = wanted > 0 ? std::min<long>(wanted, room) : room;
    return static_cast<int>(std::min<long>(cap, 1L << 30));
}

} // namespace server
