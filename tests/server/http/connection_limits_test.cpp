// The listener's count of connections, and the log that summarises what repeats.
#include "server/http/connection_limits.h"

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "server/http/repeated_log.h"

namespace {

using namespace server;
using Refusal = ConnectionLimits::Refusal;

TEST(ConnectionLimits, PlacesAreCountedPerAddressAndInTotalAndGivenBackWhenTheirLastCopyGoes) {
    // The caps differ so that each refusal has one cause: the third "a" fails with one place still
    // free in total, and "c" fails with none of its own open.
    ConnectionLimits limits({.total = 3, .perAddress = 2});
    Refusal why = Refusal::None;
    auto a1 = limits.admit("a", why);
    auto a2 = limits.admit("a", why);
    ASSERT_TRUE(a1 && a2);
    EXPECT_FALSE(limits.admit("a", why));
    EXPECT_EQ(why, Refusal::Address);
    auto b1 = limits.admit("b", why);
    ASSERT_TRUE(b1);
    EXPECT_FALSE(limits.admit("c", why));
    EXPECT_EQ(why, Refusal::Total);
    // The two refused tries have taken no place.
    EXPECT_EQ(limits.open(), 3);

    // A copy handed on (to the room service) keeps the place until it goes too.
    auto handedOn = a1;
    a1.reset();
    EXPECT_EQ(limits.openFrom("a"), 2);
    handedOn.reset();
    EXPECT_EQ(limits.openFrom("a"), 1);
    EXPECT_TRUE(limits.admit("c", why));
    // `why` still held Total from the earlier refusal, so this shows that `admit` resets it on
    // success.
    EXPECT_EQ(why, Refusal::None);

    // Places may outlive the limits that gave them.
    auto survivor = std::make_unique<ConnectionLimits>(ConnectionLimitsDef{});
    // The place is released after its limits are destroyed, so giving it back must not reach into
    // the destroyed object.
    auto place = survivor->admit("d", why);
    survivor.reset();
    place.reset();
}

TEST(ConnectionLimits, NoCapsAdmitEveryone) {
    ConnectionLimits limits;
    Refusal why = Refusal::None;
    // Holds on to the places; otherwise each would be given back at once and the count would never
    // grow.
    std::vector<ConnectionLimits::Place> places;
    for (int i = 0; i < 1000; ++i) {
        places.push_back(limits.admit("same", why));
        ASSERT_TRUE(places.back());
    }
    EXPECT_EQ(limits.openFrom("same"), 1000);
}

TEST(RepeatedLog, TheFirstLineGoesAtOnceAndTheRestOfTheIntervalIsOneLineWithItsCount) {
    engine::LogCapture log;
    RepeatedLog repeated(engine::LogLevel::Warning, std::chrono::seconds(1));
    // The times are passed in, so the test covers four seconds without sleeping.
    const auto t0 = RepeatedLog::Clock::time_point{} + std::chrono::hours(1);
    repeated.note("storage: down", t0);
    for (int i = 1; i <= 500; ++i) {
        repeated.note("storage: down", t0 + std::chrono::milliseconds(i));
    }
    // The interval is over, so the 500 held notes are reported over the 1.5 s since the first
    // line. The next note is held, and the one at 4000 ms reports it over 4.0 - 1.5 = 2.5 s.
    repeated.note("storage: down", t0 + std::chrono::milliseconds(1500));
    repeated.note("storage: down", t0 + std::chrono::milliseconds(1600));
    repeated.note("storage: down", t0 + std::chrono::milliseconds(4000));
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.lines()[0].find("storage: down"), std::string::npos);
    EXPECT_EQ(log.lines()[0].find("more like it"), std::string::npos);
    EXPECT_NE(log.lines()[1].find("storage: down (500 more like it in the last 1.5 s)"),
              std::string::npos)
        << log.lines()[1];
    EXPECT_NE(log.lines()[2].find("(1 more like it in the last 2.5 s)"), std::string::npos)
        << log.lines()[2];
    // Held notes count as well: 1 + 500 + 3 = 504.
    EXPECT_EQ(repeated.total(), 504);
}

} // namespace
