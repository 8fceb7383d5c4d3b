// Room server addresses: ws:// and wss://, with or without a port and a path.
#include <gtest/gtest.h>

#include "platform/net/socket_link.h"

// Runs a table of address texts through net::parseSocketAddress and checks that each is either
// refused outright or split into its secure flag, host, port and path.
TEST(SocketAddress, ReadsTheSchemeHostPortAndPathOrRefusesTheAddress) {
    struct Case {
        const char* text;
        bool ok;
        bool secure;
        const char* host;
        const char* port;
        const char* path;
    };
    // A missing port becomes 80 for ws and 443 for wss, a missing path becomes /rooms, and the
    // brackets around ::1 are dropped. Rows for refused addresses stop after ok, which leaves
    // their remaining pointers null; the loop reads those only when ok is true.
    const Case cases[] = {
        {"ws://127.0.0.1:8787/rooms", true, false, "127.0.0.1", "8787", "/rooms"},
        {"wss://play.example:443/rooms", true, true, "play.example", "443", "/rooms"},
        {"ws://localhost", true, false, "localhost", "80", "/rooms"},
        {"wss://localhost/other/path", true, true, "localhost", "443", "/other/path"},
        {"ws://[::1]:9000/rooms", true, false, "::1", "9000", "/rooms"},
        {"http://127.0.0.1:8787/rooms", false},
        {"127.0.0.1:8787", false},
        {"ws://", false},
        {"ws://:8787/rooms", false},
        {"ws://host:/rooms", false},
        {"ws://host:port/rooms", false},
        {"ws://host:0/rooms", false},
        {"ws://host:70000/rooms", false},
        {"ws://user@host/rooms", false},
        {"ws://[::1/rooms", false},
        {"ws://ho st/rooms", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const auto a = net::parseSocketAddress(k.text);
        // Must be an ASSERT: a wrongly refused address would otherwise be dereferenced below.
        ASSERT_EQ(a.has_value(), k.ok);
        if (k.ok) {
            EXPECT_EQ(a->secure, k.secure);
            EXPECT_EQ(a->host, k.host);
            EXPECT_EQ(a->port, k.port);
            EXPECT_EQ(a->path, k.path);
        }
    }
}
