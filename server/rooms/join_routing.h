// Which worker a client outside a room is taken to for the join it asks: the worker of the
// room it names, of the room a random join picks from the directory, or where a new room of
// its lobby is made. The client never notices the move.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace server {

class RoomDirectory;
class RoomWorker;
struct JoinRequest;

class JoinRouter {
public:
    JoinRouter(RoomDirectory& directory, const std::vector<std::unique_ptr<RoomWorker>>& workers);

    // The worker that holds the fewest clients.
    int leastBusy() const;
    // The worker the join of a client of `lobby` held by worker `here` should happen on
    // (`here` when the host there answers it), or -1 with `refusal` to answer at once.
    int route(int here, const std::string& lobby, const JoinRequest& request, std::string& refusal);

private:
    int creationWorker(const std::string& lobby);

    RoomDirectory& directory_;
    const std::vector<std::unique_ptr<RoomWorker>>& workers_;
};

} // namespace server
