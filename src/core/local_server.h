// Where the game's own server listens when it runs on this machine for local play and
// development, and the shared leaderboard secret both sides use until a deployment sets
// ARENA_LEADERBOARD_SECRET. The server refuses to listen beyond loopback with this default.
#pragma once

namespace local_server {

inline constexpr int kPort = 8787;
inline constexpr const char* kDefaultSecret = "loc";

} // namespace local_server
