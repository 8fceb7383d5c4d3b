/*
 * Counts open connections under one mutex, which guards both the total and the tally by address.
 * admit() checks and raises both counts in one locked step, and the place it returns lowers them
 * through release() when its last copy goes. The place holds the counts by shared pointer, so they
 * stay valid after the limits object is gone.
 */
#include "server/http/connection_limits.h"

#include <mutex>
#include <unordered_map>

namespace server {

struct ConnectionLimits::Counts {
    ConnectionLimitsDef def;
    mutable std::mutex mutex;
    int total = 0;
    std::unordered_map<std::string, int> byAddress;

    void release(const std::string& address) {
        std::lock_guard lock(mutex);
        --total;
        auto it = byAddress.find(address);
        // An address leaves the map with its last connection, so the map grows only with the
        // addresses connected now.
        if (it != byAddress.end() && --it->second <= 0) {
            byAddress.erase(it);
        }
    }
};

ConnectionLimits::ConnectionLimits(ConnectionLimitsDef def) : counts_(std::make_shared<Counts>()) {
    counts_->def = def;
}

ConnectionLimits::Place ConnectionLimits::admit(const std::string& address, Refusal& why) {
    Counts& c = *counts_;
    {
        std::lock_guard lock(c.mutex);
        if (c.def.total > 0 && c.total >= c.def.total) {
            why = Refusal::Total;
            return nullptr;
        }
        // A new address starts at 0, which is below a cap above 0, so a refusal here never leaves
        // an empty entry behind.
        int& mine = c.byAddress[address];
        if (c.def.perAddress > 0 && mine >= c.def.perAddress) {
            why = Refusal::Address;
            return nullptr;
        }
        ++mine;
        ++c.total;
    }
    why = Refusal::None;
    // The place gives its count back when its last copy goes, even after the limits are gone.
    return Place(new int(0), [counts = counts_, address](const void* p) {
        delete static_cast<const int*>(p);
        counts->release(address);
    });
}

int ConnectionLimits::open() const {
    std::lock_guard lock(counts_->mutex);
    return counts_->total;
}

int ConnectionLimits::openFrom(const std::string& address) const {
    std::lock_guard lock(counts_->mutex);
    const auto it = counts_->byAddress.find(address);
    return it == counts_->byAddress.end() ? 0 : it->second;
}

const ConnectionLimitsDef& ConnectionLimits::def() const {
    return counts_->def;
}

} // namespace server
