// The game online for real: arena-server on 127.0.0.1 with its room keeper, and headless
// clients (the headless tool) in separate processes playing in real time in one room, each
// stopped when the others have seen what the test waits for; then a server that dies in the
// middle of a match, and one that comes back on its port.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "support/arena_server_process.h"
#include "support/child_process.h"

namespace {

using testing_support::ArenaServerProcess;
using testing_support::ChildProcess;

std::string roomsUrl(const ArenaServerProcess& server) {
    return "ws://127.0.0.1:" + std::to_string(server.port()) + "/rooms";
}

// The headless tool's JSON line, as key -> raw value.
std::map<std::string, std::string> jsonOf(const std::string& output) {
    std::map<std::string, std::string> out;
    std::size_t start = output.rfind("\n{");
    start = start == std::string::npos ? 0 : start + 1;
    const std::string line = output.substr(start, output.find('}', start) - start);
    const std::regex pair("\"([a-z_]+)\": (\"[^\"]*\"|[^,}]+)");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), pair);
         it != std::sregex_iterator(); ++it) {
        out[(*it)[1]] = (*it)[2];
    }
    return out;
}

int number(const std::map<std::string, std::string>& json, const std::string& key) {
    auto it = json.find(key);
    return it == json.end() ? -1 : std::stoi(it->second);
}

// Whether a line is one of the headless tool's event lines of that kind.
bool isEvent(const std::string& line, const char* name) {
    return line.find(std::string("{\"event\": \"") + name + "\"") == 0;
}

// A match of the lines that are that event, for waitForLine.
std::function<bool(const std::string&)> event(const char* name) {
    return [name](const std::string& l) { return isEvent(l, name); };
}

// A player of the headless tool in the room that plays until it is told to stop (SIGTERM), so
// that what the test checks waits for what the players saw, never for how long they take to
// get there on a busy machine.
struct OnlinePlayer {
    ChildProcess process;
    std::map<std::string, std::string> end; // its closing object, once stopped

    bool start(const ArenaServerProcess& server, int seed) {
        return process.start({ARENA_SIM_PROGRAM, "--online", roomsUrl(server), "--seconds",
                              kLongRun, "--seed", std::to_string(seed), "--json", "--events"});
    }
    // Waits for a status line that says `players` are in its room now (the keeper not counted),
    // with the keeper's bots seen; false when none comes within the bound.
    bool seesPlayers(int players) {
        return !process
                    .waitForLine(
                        [players](const std::string& l) {
                            if (!isEvent(l, "status")) {
                                return false;
                            }
                            const auto s = jsonOf(l);
                            return number(s, "players_now") == players &&
                                   number(s, "remote_bots_seen") >= 1;
                        },
                        std::chrono::seconds(180))
                    .empty();
    }
    // Stops it; its exit code (0: it ended with its report).
    int stop() {
        ::kill(process.pid(), SIGTERM);
        const int code = process.waitExit(std::chrono::seconds(60));
        end = jsonOf(process.output());
        return code;
    }

    static constexpr const char* kLongRun = "900"; // a bound: the test stops it long before
};

} // namespace

TEST(OnlineMatch, HeadlessClientsInSeparateProcessesMeetTheKeepersBotsAndSeeOneLeave) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--keepers", "1"}}))
        << server.output();
    OnlinePlayer players[3];
    int seed = 1;
    for (OnlinePlayer& p : players) {
        ASSERT_TRUE(p.start(server, seed++));
    }
    // All three in one room with the keeper's bots, as each of them sees it.
    for (OnlinePlayer& p : players) {
        ASSERT_TRUE(p.seesPlayers(3)) << p.process.output();
    }
    // The third leaves: the other two see the room of two, then the second leaves too.
    EXPECT_EQ(players[2].stop(), 0) << players[2].process.output();
    for (OnlinePlayer* p : {&players[0], &players[1]}) {
        EXPECT_TRUE(p->seesPlayers(2)) << p->process.output();
    }
    EXPECT_EQ(players[0].stop(), 0) << players[0].process.output();
    EXPECT_TRUE(players[1].seesPlayers(1)) << players[1].process.output();
    EXPECT_EQ(players[1].stop(), 0) << players[1].process.output();

    for (OnlinePlayer& p : players) {
        SCOPED_TRACE(p.process.output());
        EXPECT_EQ(p.end["online"], "\"" + roomsUrl(server) + "\"");
        EXPECT_EQ(p.end["room"], players[0].end["room"]) << "one room for all";
        EXPECT_EQ(number(p.end, "players_in_room"), 3);
        EXPECT_EQ(number(p.end, "remote_heroes_seen"), 2) << "the other two players";
        EXPECT_GE(number(p.end, "remote_bots_seen"), 1) << "the keeper's bots";
        EXPECT_EQ(p.end["keeper_seen"], "true");
        EXPECT_EQ(number(p.end, "forged_refused"), 0);
        EXPECT_EQ(number(p.end, "bots_created"), 0) << "bots are the keeper's work";
        EXPECT_EQ(p.end["scene"], "\"room_game\"");
    }
    EXPECT_EQ(number(players[2].end, "players_at_end"), 3) << "it left a room of three";
    EXPECT_EQ(number(players[0].end, "players_at_end"), 2) << "the third had left";
    EXPECT_EQ(number(players[1].end, "players_at_end"), 1) << "alone at the end";
}

TEST(OnlineMatch, AServerThatDiesInTheMiddleOfAMatchSendsItsClientsBackToTheLobbyWhichTriesAgain) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--keepers", "1"}}))
        << server.output();
    ChildProcess sim;
    ASSERT_TRUE(sim.start({ARENA_SIM_PROGRAM, "--online", roomsUrl(server), "--seconds",
                           OnlinePlayer::kLongRun, "--json", "--events"}));
    // In the match, then the server is killed.
    ASSERT_FALSE(sim.waitForLine(event("joined"), std::chrono::seconds(120)).empty())
        << sim.output();
    ASSERT_EQ(::kill(server.process().pid(), SIGKILL), 0);
    ASSERT_FALSE(sim.waitForLine(event("lost"), std::chrono::seconds(120)).empty()) << sim.output();
    // The end panel, then the lobby, which keeps trying the server that is gone.
    const std::string inLobby = sim.waitForLine(
        [](const std::string& l) {
            return isEvent(l, "status") && jsonOf(l)["scene"] == "\"room_name\"";
        },
        std::chrono::seconds(120));
    ASSERT_FALSE(inLobby.empty()) << sim.output();
    EXPECT_EQ(jsonOf(inLobby)["in_room"], "false");
    EXPECT_FALSE(sim.waitForLine(event("connect_failed"), std::chrono::seconds(120)).empty())
        << sim.output();
    ::kill(sim.pid(), SIGTERM);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(60)), 0) << sim.output();
}

// The server stops in the middle of a match and starts again on the same port: the tool,
// playing on, is back in a room of it, and its report says it reconnected.
TEST(OnlineMatch, TheHeadlessToolPlaysOnThroughAServerThatComesBackOnItsPort) {
    auto server = std::make_unique<ArenaServerProcess>();
    ASSERT_TRUE(
        server->start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--keepers", "1"}}))
        << server->output();
    const int port = server->port();
    const std::string url = roomsUrl(*server);
    ChildProcess sim;
    ASSERT_TRUE(sim.start({ARENA_SIM_PROGRAM, "--online", url, "--seconds", OnlinePlayer::kLongRun,
                           "--json", "--events"}));
    ASSERT_FALSE(sim.waitForLine(event("joined"), std::chrono::seconds(120)).empty())
        << sim.output();
    ASSERT_EQ(::kill(server->process().pid(), SIGKILL), 0);
    server->stop();
    ASSERT_FALSE(sim.waitForLine(event("lost"), std::chrono::seconds(120)).empty()) << sim.output();
    // Gone long enough for the lobby to have tried it and failed.
    ASSERT_FALSE(sim.waitForLine(event("connect_failed"), std::chrono::seconds(120)).empty())
        << sim.output();

    ArenaServerProcess again;
    ASSERT_TRUE(again.start(ARENA_SERVER_PROGRAM,
                            {.http = true, .port = port, .extraArgs = {"--keepers", "1"}}))
        << again.output();
    ASSERT_FALSE(sim.waitForLine(event("reconnected"), std::chrono::seconds(120)).empty())
        << sim.output();
    ASSERT_FALSE(sim.waitForLine(event("joined"), std::chrono::seconds(120)).empty())
        << sim.output();
    ::kill(sim.pid(), SIGTERM);
    ASSERT_EQ(sim.waitExit(std::chrono::seconds(60)), 0) << sim.output();
    const std::map<std::string, std::string> end = jsonOf(sim.output());
    EXPECT_EQ(number(end, "reconnects"), 1);
    EXPECT_EQ(number(end, "connections_lost"), 1);
    EXPECT_EQ(number(end, "matches"), 2);
    EXPECT_EQ(end.at("in_room"), "true") << sim.output();
    EXPECT_EQ(end.at("scene"), "\"room_game\"");
    EXPECT_EQ(end.at("server"), "\"" + url + "\"");
}

// What the cluster checks read: the headless tool's event lines and the keys of its closing
// object say where it played, how smoothly the others moved there, and how its match ended
// (a lost connection, or one that was never made).
TEST(OnlineMatch, TheHeadlessToolsEventsSayWhereItPlayedAndHowItsMatchEnded) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--keepers", "1"}}))
        << server.output();
    ChildProcess sim;
    ASSERT_TRUE(sim.start({ARENA_SIM_PROGRAM, "--online", roomsUrl(server), "--seconds",
                           OnlinePlayer::kLongRun, "--json", "--events"}));
    const std::string joined = sim.waitForLine(event("joined"));
    ASSERT_FALSE(joined.empty()) << sim.output();
    const std::map<std::string, std::string> j = jsonOf(joined);
    EXPECT_EQ(j.at("server"), "\"" + roomsUrl(server) + "\"");
    EXPECT_EQ(j.at("in_room"), "true");
    EXPECT_NE(j.at("room"), "\"\"");
    EXPECT_GE(std::stod(j.at("joined_after_s")), 0);
    // Hundreds of frames of the keeper's bots gliding between updates at 60 frames a second:
    // taking each update as it came would leave them still in two frames of three.
    const std::string status = sim.waitForLine(
        [&](const std::string& l) {
            if (!event("status")(l)) {
                return false;
            }
            const std::map<std::string, std::string> s = jsonOf(l);
            return s.count("remote_frames") && std::stol(s.at("remote_frames")) >= 600;
        },
        std::chrono::seconds(240));
    ASSERT_FALSE(status.empty()) << sim.output();
    EXPECT_LT(std::stod(jsonOf(status).at("remote_still_share")), 0.3) << status;
    EXPECT_EQ(jsonOf(status).at("kills_without_victim"), "0");

    ASSERT_EQ(::kill(server.process().pid(), SIGKILL), 0);
    EXPECT_FALSE(sim.waitForLine(event("left"), std::chrono::seconds(120)).empty()) << sim.output();
    // The connection was lost, not refused: the cause of the loss, none of a failure yet.
    const std::string lost = sim.waitForLine(event("lost"), std::chrono::seconds(120));
    ASSERT_FALSE(lost.empty()) << sim.output();
    const std::map<std::string, std::string> end = jsonOf(lost);
    EXPECT_EQ(end.at("in_room"), "false");
    EXPECT_EQ(end.at("net_state"), "\"Disconnected\"");
    EXPECT_NE(end.at("disconnect_cause"), "\"\"");
    EXPECT_EQ(end.at("connect_failed_cause"), "\"\"");
    // It would play on, trying the server again: its report says the same.
    ::kill(sim.pid(), SIGTERM);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(60)), 0) << sim.output();
    const std::map<std::string, std::string> report = jsonOf(sim.output());
    EXPECT_EQ(report.at("in_room"), "false");
    EXPECT_NE(report.at("disconnect_cause"), "\"\"");
    EXPECT_EQ(number(report, "connections_lost"), 1);

    // Nothing listens there any more: the connection is never made, the cause is told.
    ChildProcess late;
    ASSERT_TRUE(late.start({ARENA_SIM_PROGRAM, "--online", roomsUrl(server), "--seconds", "30",
                            "--json", "--events"}));
    EXPECT_FALSE(late.waitForLine(event("connect_failed")).empty()) << late.output();
    EXPECT_EQ(late.waitExit(std::chrono::seconds(120)), 0);
    const std::map<std::string, std::string> never = jsonOf(late.output());
    EXPECT_NE(never.at("connect_failed_cause"), "\"\"") << late.output();
    EXPECT_EQ(never.at("joined_after_s"), "-1.000");
    EXPECT_EQ(never.at("room"), "\"\"");
}
