/*
 * Answers a join's questions from one copy of the cluster held in memory: which rooms could seat
 * the client, and which server should make a new one. Each function is a plain scan that changes
 * nothing. The server pointers handed out lead into the snapshot's own vector, so they hold only
 * while it lives unchanged.
 */
#include "server/rooms/cluster_snapshot.h"

#include <algorithm>

namespace server {

bool takesRegion(const ClusterServer& s, const std::string& region) {
    return s.region.empty() || s.region == region;
}

const ClusterServer* ClusterSnapshot::server(const std::string& id) const {
    for (const ClusterServer& s : servers) {
        if (s.id == id) {
            return &s;
        }
    }
    return nullptr;
}

std::vector<ClusterRoom> ClusterSnapshot::candidates(const std::string& lobby) const {
    std::vector<ClusterRoom> out;
    for (const ClusterRoom& r : rooms) {
        const auto& rec = r.record;
        // A room whose server is not in the snapshot is passed over, since nobody could be sent
        // there.
        if (rec.lobby == lobby && rec.open && rec.visible && rec.players < rec.capacity &&
            server(r.serverId)) {
            out.push_back(r);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const ClusterRoom& a, const ClusterRoom& b) {
        if (a.record.players != b.record.players) {
            return a.record.players > b.record.players;
        }
        return a.name < b.name;
    });
    return out;
}

const ClusterServer* ClusterSnapshot::leastLoaded(const std::string& region) const {
    const ClusterServer* best = nullptr;
    for (const ClusterServer& s : servers) {
        if (!takesRegion(s, region)) {
            continue;
        }
        // Equal loads fall to the smaller id, so the result doesn't hang on the order of the list.
        if (!best || s.load < best->load || (s.load == best->load && s.id < best->id)) {
            best = &s;
        }
    }
    return best;
}

} // namespace server
