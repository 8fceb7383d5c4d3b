// The network line of the lobby and the score table: how the connection stands, in words.
#include "scenes/connection_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using net::ClientState;
using net::DisconnectCause;
using scenes::ConnectionFacts;

// Each row is a full set of facts and the exact line it must give. Offline mode outranks the
// state: Joining reads "joining a room…" with the second value false, but "offline" with it true.
// A failure cause adds words only when the client is disconnected, so ServerTimeout in JoinedLobby
// still reads "online · eu".
TEST(ConnectionLine, ReadsAsAPersonWouldInEveryState) {
    struct Case {
        ConnectionFacts facts;
        std::string line;
    };
    // The facts are filled by position: state, offline mode, region, failure, then flags. Fields
    // left out keep their defaults. The trailing flags are all bools, so reordering them in
    // ConnectionFacts would still compile and quietly change what a row tests.
    const Case cases[] = {
        {{ClientState::ConnectingToMasterServer, false, "eu"}, "connecting\u2026"},
        {{ClientState::JoiningLobby, false, "us"}, "connecting\u2026"},
        {{ClientState::ConnectedToMasterServer, false, "eu"}, "online \u00b7 eu"},
        {{ClientState::JoinedLobby, false, "asia"}, "online \u00b7 asia"},
        {{ClientState::Joined, false, "us"}, "online \u00b7 us"},
        {{ClientState::Leaving, false, "us"}, "online \u00b7 us"},
        {{ClientState::JoinedLobby, false, ""}, "online"},
        {{ClientState::Joining, false, "eu"}, "joining a room\u2026"},
        // The server makes the room once one of its room keepers is free.
        {{ClientState::Joining, false, "eu", DisconnectCause::None, false, false, false, true},
         "waiting for a room\u2026"},
        // Offline mode reports itself connected: the line says what it is.
        {{ClientState::ConnectedToMasterServer, true, "eu"}, "offline"},
        {{ClientState::Joining, true, "eu"}, "offline"},
        {{ClientState::Joined, true, "eu"}, "offline"},
        {{ClientState::PeerCreated, false, "eu"}, "offline"},
        {{ClientState::Disconnecting, false, "eu"}, "offline"},
        {{ClientState::Disconnected, false, "eu"}, "offline"},
        // After a failure, its cause; a disconnection this client asked for is no failure.
        {{ClientState::Disconnected, false, "eu", DisconnectCause::ExceptionOnConnect},
         "offline \u2014 the server could not be reached"},
        {{ClientState::Disconnected, false, "eu", DisconnectCause::MaxCcuReached},
         "offline \u2014 the server is full"},
        {{ClientState::Disconnected, false, "eu", DisconnectCause::DisconnectByClient}, "offline"},
        // A failed join leaves the client connected: it is online, and says so.
        {{ClientState::JoinedLobby, false, "eu", DisconnectCause::ServerTimeout},
         "online \u00b7 eu"},
    };
    for (const Case& k : cases) {
        // Several rows expect the same text, "offline" above all, so the state's name is added to
        // tell which row failed.
        SCOPED_TRACE(k.line + " / " + net::stateName(k.facts.state));
        EXPECT_EQ(scenes::connectionLine(k.facts), k.line);
    }
}

// The flags pick the verb: lost gives "reconnecting", retrying alone "trying again", neither
// "connecting". Lost outranks retrying, so the first two rows read the same. Without a waiting
// press the reason comes first, as in "the server could not be reached — trying again"; with one,
// the reason gives way to the ending about the match. A connected state ignores all three flags.
TEST(ConnectionLine, WhileTheLobbyConnectsAgainItSaysSoAndWhatAPressOfPlayWaitsFor) {
    struct Case {
        ClientState state;
        DisconnectCause failure;
        bool lost, retrying, waiting;
        std::string line;
    };
    // A std::string rather than a literal, because the rows join it to literals with +, which two
    // bare literals do not allow.
    const std::string starts = " \u2014 the match starts once connected";
    const Case cases[] = {
        {ClientState::Disconnected, DisconnectCause::ServerTimeout, true, false, false,
         "connection lost \u2014 reconnecting"},
        {ClientState::ConnectingToMasterServer, DisconnectCause::ServerTimeout, true, true, false,
         "connection lost \u2014 reconnecting"},
        {ClientState::Disconnected, DisconnectCause::ExceptionOnConnect, false, true, false,
         "the server could not be reached \u2014 trying again"},
        {ClientState::ConnectingToMasterServer, DisconnectCause::None, false, true, false,
         "no answer from the server \u2014 trying again"},
        {ClientState::Disconnected, DisconnectCause::ServerTimeout, true, true, true,
         "reconnecting" + starts},
        {ClientState::Disconnected, DisconnectCause::ExceptionOnConnect, false, true, true,
         "trying again" + starts},
        {ClientState::ConnectingToMasterServer, DisconnectCause::None, false, false, true,
         "connecting" + starts},
        // Connected again: how it stands, whatever came before.
        {ClientState::JoinedLobby, DisconnectCause::None, true, true, true, "online \u00b7 eu"},
        {ClientState::Joined, DisconnectCause::None, false, true, false, "online \u00b7 eu"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line + " / " + net::stateName(k.state));
        // Only the first four fields go by position; the flags are set by name below, so their
        // order in ConnectionFacts does not matter here.
        ConnectionFacts facts{k.state, false, "eu", k.failure};
        facts.lost = k.lost;
        facts.retrying = k.retrying;
        facts.waitingToPlay = k.waiting;
        EXPECT_EQ(scenes::connectionLine(facts), k.line);
        // The same facts are used again with failure and flags still set. Without offline mode
        // this state would read "online · eu"; with it, even the row with lost, retrying and
        // waiting all true must read "offline".
        facts.offlineMode = true;
        facts.state = ClientState::ConnectedToMasterServer;
        EXPECT_EQ(scenes::connectionLine(facts), "offline") << "offline mode is never lost";
    }
}

TEST(ConnectionLine, EveryFailureHasWordsAndNoneRepeatsTheServicesName) {
    // The list is written by hand, so a new cause is checked only once it is added here. The two
    // causes that count as no failure are checked after the loop.
    for (DisconnectCause cause :
         {DisconnectCause::ExceptionOnConnect, DisconnectCause::ServerTimeout,
          DisconnectCause::ClientTimeout, DisconnectCause::DisconnectByServer,
          DisconnectCause::InvalidRegion, DisconnectCause::MaxCcuReached}) {
        SCOPED_TRACE(net::causeName(cause));
        const std::string words(scenes::failureInWords(cause));
        EXPECT_FALSE(words.empty());
        // npos means the name does not occur. The search is for the whole name in its exact case,
        // such as "ServerTimeout".
        EXPECT_EQ(words.find(net::causeName(cause)), std::string::npos);
        // One capital letter anywhere fails, even at the start, since the words also stand in the
        // middle of a line, as in "offline — the server is full".
        EXPECT_EQ(words.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos)
            << "plain words, no names";
    }
    EXPECT_TRUE(scenes::failureInWords(DisconnectCause::None).empty());
    EXPECT_TRUE(scenes::failureInWords(DisconnectCause::DisconnectByClient).empty());
}

// Of these codes only "asie" is translated. A code without a name of its own, like "mars", comes
// back unchanged, so a region nobody listed still shows as something.
TEST(ConnectionLine, TheStoredServerCodeIsShownAsTheRegionsName) {
    EXPECT_EQ(scenes::regionShown("asie"), "asia");
    EXPECT_EQ(scenes::regionShown("eu"), "eu");
    EXPECT_EQ(scenes::regionShown("us"), "us");
    EXPECT_EQ(scenes::regionShown("mars"), "mars");
}

} // namespace
