// The game online for real: arena-server on 127.0.0.1 with its room keeper, and headless
// clients (the headless tool) in separate processes playing in real time in one room; then a
// server that dies in the middle of a match.
#include <gtest/gtest.h>
#include <signal.h>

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

} // namespace

TEST(OnlineMatch, HeadlessClientsInSeparateProcessesMeetTheKeepersBotsAndSeeOneLeave) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--keepers", "1"}}))
        << server.output();
    struct Run {
        const char* seconds;
        ChildProcess process;
        std::map<std::string, std::string> json;
    };
    // They end 2 s apart: the one of 14 s sees the longer one still there and the short one
    // gone; the longest sees itself alone at the end.
    Run runs[3] = {{"14"}, {"16"}, {"6"}};
    int seed = 1;
    for (Run& r : runs) {
        ASSERT_TRUE(r.process.start({ARENA_SIM_PROGRAM, "--online", roomsUrl(server), "--seconds",
                                     r.seconds, "--seed", std::to_string(seed++), "--json"}));
    }
    for (Run& r : runs) {
        EXPECT_EQ(r.process.waitExit(std::chrono::seconds(60)), 0) << r.process.output();
        r.json = jsonOf(r.process.output());
        SCOPED_TRACE(r.process.output());
        EXPECT_EQ(r.json["online"], "\"" + roomsUrl(server) + "\"");
        EXPECT_EQ(r.json["room"], runs[0].json["room"]) << "one room for all";
        EXPECT_EQ(number(r.json, "players_in_room"), 3);
        EXPECT_EQ(number(r.json, "remote_heroes_seen"), 2) << "the other two players";
        EXPECT_GE(number(r.json, "remote_bots_seen"), 1) << "the keeper's bots";
        EXPECT_EQ(r.json["keeper_seen"], "true");
        EXPECT_EQ(number(r.json, "forged_refused"), 0);
        EXPECT_EQ(number(r.json, "bots_created"), 0) << "bots are the keeper's work";
        EXPECT_EQ(r.json["scene"], "\"room_game\"");
    }
    EXPECT_EQ(number(runs[0].json, "players_at_end"), 2) << "the short run left the room";
    EXPECT_EQ(number(runs[1].json, "players_at_end"), 1);
}

TEST(OnlineMatch, AServerThatDiesInTheMiddleOfAMatchSendsItsClientsBackToTheLobby) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--keepers", "1"}}))
        << server.output();
    ChildProcess sim;
    ASSERT_TRUE(sim.start({ARENA_SIM_PROGRAM, "--online", roomsUrl(server), "--seconds", "40"}));
    // The status line of a player in the match, then the server is killed.
    const std::string line = sim.waitForLine(
        [](const std::string& l) { return l.find("player at") != std::string::npos; });
    ASSERT_FALSE(line.empty()) << sim.output();
    ASSERT_EQ(::kill(server.process().pid(), SIGKILL), 0);
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(25)), 0) << "long before its 40 s";
    EXPECT_NE(sim.output().find("scene room_name"), std::string::npos) << sim.output();
}

// What the cluster checks read: the headless tool's event lines and the keys of its closing
// object say where it played, how smoothly the others moved there, and how its match ended
// (a lost connection, or one that was never made).
TEST(OnlineMatch, TheHeadlessToolsEventsSayWhereItPlayedAndHowItsMatchEnded) {
    ArenaServerProcess server;
    ASSERT_TRUE(server.start(ARENA_SERVER_PROGRAM, {.http = true, .extraArgs = {"--keepers", "1"}}))
        << server.output();
    ChildProcess sim;
    ASSERT_TRUE(sim.start({ARENA_SIM_PROGRAM, "--online", roomsUrl(server), "--seconds", "60",
                           "--json", "--events"}));
    const auto event = [](const char* name) {
        return [name](const std::string& l) {
            return l.find(std::string("{\"event\": \"") + name + "\"") == 0;
        };
    };
    const std::string joined = sim.waitForLine(event("joined"));
    ASSERT_FALSE(joined.empty()) << sim.output();
    const std::map<std::string, std::string> j = jsonOf(joined);
    EXPECT_EQ(j.at("server"), "\"" + roomsUrl(server) + "\"");
    EXPECT_EQ(j.at("in_room"), "true");
    EXPECT_NE(j.at("room"), "\"\"");
    EXPECT_GE(std::stod(j.at("joined_after_s")), 0);
    // Hundreds of frames of the keeper's bots gliding between updates at 60 frames a second:
    // taking each update as it came would leave them still in two frames of three.
    const std::string status = sim.waitForLine([&](const std::string& l) {
        if (!event("status")(l)) {
            return false;
        }
        const std::map<std::string, std::string> s = jsonOf(l);
        return s.count("remote_frames") && std::stol(s.at("remote_frames")) >= 600;
    });
    ASSERT_FALSE(status.empty()) << sim.output();
    EXPECT_LT(std::stod(jsonOf(status).at("remote_still_share")), 0.3) << status;
    EXPECT_EQ(jsonOf(status).at("kills_without_victim"), "0");

    ASSERT_EQ(::kill(server.process().pid(), SIGKILL), 0);
    EXPECT_FALSE(sim.waitForLine(event("left"), std::chrono::seconds(25)).empty()) << sim.output();
    EXPECT_EQ(sim.waitExit(std::chrono::seconds(25)), 0) << "long before its 60 s";
    const std::map<std::string, std::string> end = jsonOf(sim.output());
    EXPECT_EQ(end.at("scene"), "\"room_name\"") << sim.output();
    EXPECT_EQ(end.at("in_room"), "false");
    EXPECT_EQ(end.at("net_state"), "\"Disconnected\"");
    EXPECT_NE(end.at("disconnect_cause"), "\"\"");
    EXPECT_EQ(end.at("connect_failed_cause"), "\"\"");

    // Nothing listens there any more: the connection is never made, the cause is told.
    ChildProcess late;
    ASSERT_TRUE(late.start({ARENA_SIM_PROGRAM, "--online", roomsUrl(server), "--seconds", "30",
                            "--json", "--events"}));
    EXPECT_FALSE(late.waitForLine(event("connect_failed")).empty()) << late.output();
    EXPECT_EQ(late.waitExit(std::chrono::seconds(40)), 0);
    const std::map<std::string, std::string> never = jsonOf(late.output());
    EXPECT_NE(never.at("connect_failed_cause"), "\"\"") << late.output();
    EXPECT_EQ(never.at("joined_after_s"), "-1.000");
    EXPECT_EQ(never.at("room"), "\"\"");
}
