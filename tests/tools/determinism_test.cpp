// Whole headless matches: a seed replays the same match, and a minute of an offline match
// with the content's own numbers shows the game at work.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>

#include "core/names.h"
#include "hero/hero_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tools/match_runner.h"
#include "tools/match_stats.h"

namespace {

// FNV-1a over the bytes of what is fed to it.
class Hash {
public:
    template <class T> void add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) {
            h_ = (h_ ^ b) * 1099511628211ull;
        }
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 1469598103934665603ull;
};

void addState(Hash& h, tools::MatchRunner& match) {
    for (engine::Entity* hero : match.engine().findAllWithTag(names::tags::Player)) {
        const auto* pc = hero->getComponent<HeroController>();
        const engine::Vec3 p = hero->position();
        h.add(p.x);
        h.add(p.y);
        h.add(p.z);
        h.add(pc->score);
        h.add(pc->partHolder ? pc->partHolder->childCount() : -1);
    }
    const tools::MatchStats& s = match.stats();
    for (long long v : {s.botsCreated, s.killsByBots, s.killsByPlayer, s.partsCreated,
                        s.partsDestroyed, s.shots, s.pickupsTaken}) {
        h.add(v);
    }
}

// Twenty seconds of a match; the state is hashed every second and at the end.
std::uint64_t playTwentySeconds(std::uint64_t seed) {
    tools::MatchRunner match({.seed = seed});
    Hash h;
    for (int f = 1; f <= 20 * 60 && match.step(); ++f) {
        if (f % 60 == 0) {
            addState(h, match);
        }
    }
    addState(h, match);
    return h.value();
}

// The match of seed 7 as the game plays it now. Work on the engine's internals (speed,
// bookkeeping) must leave it where it is; a change of the game's rules that moves it says why
// in its own test and sets the new value here.
// Moved last when the match camera came to stop at the arena's wall (CameraFollower's own
// test): the pilot places its pointer from where the vehicle stands on screen.
constexpr std::uint64_t kSeed7Match = 0x6ca528cd42c7c099ull;

TEST(Determinism, TheSameSeedReplaysTheSameMatchAndAnotherSeedDoesNot) {
    engine::LogCapture quiet;
    const std::uint64_t first = playTwentySeconds(7);
    EXPECT_EQ(first, kSeed7Match) << std::hex << "seed 7 played another match: 0x" << first;
    EXPECT_EQ(playTwentySeconds(7), first);
    EXPECT_NE(playTwentySeconds(8), first);
}

TEST(MatchBalance, AMinuteOfflineHasKillsLostAndRegainedPartsAndTakenPickupsButNobodyFull) {
    engine::LogCapture quiet;
    tools::MatchRunner match({.seed = 1});
    // By hero id: its part count as last seen, and whether it has lost a part since it last
    // grew.
    std::map<std::uint64_t, int> parts;
    std::map<std::uint64_t, bool> lost;
    int regained = 0; // times a hero grew again after a loss
    for (int f = 0; f < 60 * 60 && match.step(); ++f) {
        for (engine::Entity* hero : match.engine().findAllWithTag(names::tags::Player)) {
            const auto* pc = hero->getComponent<HeroController>();
            const int now = pc->partHolder->childCount();
            ASSERT_LT(now, pc->maxParts)
                << pc->playerName << " is full at " << match.engine().time().time << " s";
            const engine::ObjectId id = hero->objectId();
            const std::uint64_t key = (std::uint64_t{id.index} << 32) | id.generation;
            auto [it, fresh] = parts.try_emplace(key, now);
            if (!fresh) {
                if (now < it->second) {
                    lost[key] = true;
                } else if (now > it->second && lost[key]) {
                    ++regained;
                    lost[key] = false;
                }
                it->second = now;
            }
        }
    }
    ASSERT_TRUE(match.inMatch());
    const tools::MatchStats& s = match.stats();
    EXPECT_GT(s.killsByBots + s.killsByPlayer, 0);
    EXPECT_GT(s.partsDestroyed, 0);
    EXPECT_GT(regained, 0);
    EXPECT_GT(s.pickupsTaken, 0);
    EXPECT_GT(s.shots, 0);
    EXPECT_GT(s.botsCreated, 11) << "bots lost in the fighting are replaced";
}

} // namespace
