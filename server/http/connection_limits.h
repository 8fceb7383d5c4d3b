// How many connections the listener holds at once: in total, and from one address. A place is
// taken when a connection is accepted and given back when the connection ends, whoever holds
// it then (the room service, for an upgraded connection). Thread-safe.
#pragma once

#include <memory>
#include <string>

namespace server {

struct ConnectionLimitsDef {
    int total = 0;      // 0: no cap
    int perAddress = 0; // 0: no cap
};

class ConnectionLimits {
public:
    // While any copy of it lives, the connection counts. Empty when it was refused.
    using Place = std::shared_ptr<const void>;
    enum class Refusal { None, Total, Address };

    explicit ConnectionLimits(ConnectionLimitsDef def = {});

    // A place for a connection from `address`, or an empty one (and why) when a cap is reached.
    Place admit(const std::string& address, Refusal& why);
    int open() const;
    int openFrom(const std::string& address) const;
    const ConnectionLimitsDef& def() const;

private:
    struct Counts;
    std::shared_ptr<Counts> counts_; // shared with the places, which may outlive this
};

} // namespace server
