// The memory of entities and components is kept and handed out again by size: objects of every
// size, made and freed in bursts and in mixed orders, never share a byte with one another.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"

namespace {

// A component that fills its payload with its own mark and can tell whether it still holds it.
class Filler : public engine::Component {
public:
    virtual bool intact() const = 0;
};

template <std::size_t N> class Payload final : public Filler {
public:
    explicit Payload(std::uint8_t mark) : mark_(mark) { bytes_.fill(mark); }
    bool intact() const override {
        for (std::uint8_t b : bytes_) {
            if (b != mark_) {
                return false;
            }
        }
        return true;
    }

private:
    std::uint8_t mark_;
    std::array<std::uint8_t, N> bytes_{};
};

// Sizes on both sides of the rounding steps, and one larger than any kept size.
void addPayload(engine::Entity& e, int kind, std::uint8_t mark) {
    switch (kind % 7) {
    case 0:
        e.addComponent<Payload<1>>(mark);
        break;
    case 1:
        e.addComponent<Payload<15>>(mark);
        break;
    case 2:
        e.addComponent<Payload<17>>(mark);
        break;
    case 3:
        e.addComponent<Payload<100>>(mark);
        break;
    case 4:
        e.addComponent<Payload<333>>(mark);
        break;
    case 5:
        e.addComponent<Payload<1000>>(mark);
        break;
    default:
        e.addComponent<Payload<5000>>(mark);
        break;
    }
}

} // namespace

TEST(ObjectMemory, ObjectsMadeAndFreedInBurstsNeverOverlap) {
    engine::Engine e;
    std::vector<engine::Entity*> live;
    int made = 0;
    auto make = [&](int count) {
        for (int i = 0; i < count; ++i, ++made) {
            engine::Entity* x = e.createEntity("x");
            // Two payloads of different sizes on one entity, marked apart.
            addPayload(*x, made, static_cast<std::uint8_t>(made));
            addPayload(*x, made * 3 + 1, static_cast<std::uint8_t>(made + 101));
            live.push_back(x);
        }
    };
    auto allIntact = [&] {
        for (engine::Entity* x : live) {
            for (const auto& c : x->components()) {
                if (auto* f = dynamic_cast<Filler*>(c.get()); f && !f->intact()) {
                    return false;
                }
            }
        }
        return true;
    };
    for (int round = 0; round < 6; ++round) {
        make(300 + round * 50);
        e.runFrame(1 / 60.f);
        ASSERT_TRUE(allIntact()) << "round " << round << " after making";
        // Every other one goes, and then the ones of one kind: the kept blocks come back
        // in another order than they were made in.
        std::vector<engine::Entity*> kept;
        for (std::size_t i = 0; i < live.size(); ++i) {
            if (i % 2 == static_cast<std::size_t>(round % 2) || i % 7 == 3) {
                e.destroy(live[i]);
            } else {
                kept.push_back(live[i]);
            }
        }
        live.swap(kept);
        e.runFrame(1 / 60.f);
        ASSERT_TRUE(allIntact()) << "round " << round << " after freeing";
    }
    EXPECT_FALSE(live.empty());
}
