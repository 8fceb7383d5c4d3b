// The network view a behaviour finds up its parent chain, kept between lookups, follows
// re-parenting and views that come and go.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/net/net_behaviour.h"
#include "platform/net/network_view.h"

namespace {

// Adds nothing of its own, so the lookups below exercise the base class as it stands.
class Part : public net::NetBehaviour {};

} // namespace

TEST(NetBehaviour, FindsTheViewOfItsCurrentAncestors) {
    engine::Engine e;
    engine::Entity* heroA = e.createEntity("a");
    engine::Entity* heroB = e.createEntity("b");
    auto* viewA = heroA->addComponent<net::NetworkView>();
    auto* viewB = heroB->addComponent<net::NetworkView>();
    engine::Entity* holder = e.createEntity("box", heroA);
    engine::Entity* block = e.createEntity("part", holder);
    auto* part = block->addComponent<Part>();
    EXPECT_EQ(part->networkView(), viewA);
    // With nothing changed in between, a repeated lookup must give the same answer.
    EXPECT_EQ(part->networkView(), viewA);

    // The block keeps its direct parent here, so checking just that link would leave the old
    // answer, viewA, in place.
    holder->setParent(heroB); // a grandparent changes
    EXPECT_EQ(part->networkView(), viewB);
    block->setParent(nullptr);
    EXPECT_EQ(part->networkView(), nullptr);

    auto* own = block->addComponent<net::NetworkView>();
    EXPECT_EQ(part->networkView(), own) << "a view added later is found";
    block->setParent(holder);
    EXPECT_EQ(part->networkView(), own) << "its own view comes before its hero's";

    // The view is gone after the frame, not at the call. The block still hangs below holder and
    // heroB, so the lookup climbs to viewB.
    e.destroy(own);
    e.runFrame(1 / 60.f);
    EXPECT_EQ(part->networkView(), viewB) << "once its own view is freed, the hero's again";
    // viewA still exists, but heroA is no longer an ancestor of the block.
    e.destroy(viewB);
    e.runFrame(1 / 60.f);
    EXPECT_EQ(part->networkView(), nullptr);
}
