// Ports: a component published under an interface it implements is found by that interface
// alone, in its own engine, for as long as it lives.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/port_registry.h"

using engine::Engine;
using engine::findPort;
using engine::publishPort;

namespace {

class Counter {
public:
    virtual int count() const = 0;

protected:
    // Protected and not virtual: code that holds a port cannot delete the component through it, so
    // finding a port never passes on ownership.
    ~Counter() = default;
};

class Namer {
public:
    virtual const char* name() const = 0;

protected:
    ~Namer() = default;
};

// Implements both ports; the test says which it publishes.
class Publisher : public engine::Component, public Counter, public Namer {
public:
    // Returned by count(), so a test can tell which of several publishers a port leads to.
    int value = 0;
    int count() const override { return value; }
    const char* name() const override { return "publisher"; }
};

// Makes a publisher on an entity of its own in the given engine, without publishing it. The tests
// use the returned pointer but never delete it.
Publisher* make(Engine& e, int value) {
    auto* p = e.createEntity("publisher")->addComponent<Publisher>();
    p->value = value;
    return p;
}

} // namespace

TEST(Ports, AreFoundByTheInterfaceTheyWerePublishedUnderOnly) {
    Engine e;
    EXPECT_EQ(findPort<Counter>(e), nullptr) << "nothing published yet";
    Publisher* p = make(e, 7);
    EXPECT_EQ(findPort<Counter>(e), nullptr) << "implementing a port does not publish it";
    // The template argument picks the interface; the same object stays unknown as a Namer until it
    // is published a second time under that type.
    publishPort<Counter>(e, *p);
    ASSERT_NE(findPort<Counter>(e), nullptr);
    EXPECT_EQ(findPort<Counter>(e)->count(), 7);
    EXPECT_EQ(findPort<Namer>(e), nullptr) << "published as a counter, not as a namer";
    publishPort<Namer>(e, *p);
    ASSERT_NE(findPort<Namer>(e), nullptr);
    EXPECT_STREQ(findPort<Namer>(e)->name(), "publisher");
}

TEST(Ports, ALaterPublicationReplacesTheEarlierOne) {
    Engine e;
    publishPort<Counter>(e, *make(e, 1));
    // Both publishers are alive at this point, so the 2 read below shows that the later
    // publication won, not that the first one had gone.
    publishPort<Counter>(e, *make(e, 2));
    ASSERT_NE(findPort<Counter>(e), nullptr);
    EXPECT_EQ(findPort<Counter>(e)->count(), 2);
}

TEST(Ports, LapseWithTheirPublisherAtTheEndOfTheFrameOfItsDestruction) {
    Engine e;
    Publisher* p = make(e, 3);
    publishPort<Counter>(e, *p);
    // Destruction is deferred: the entity is marked here and the port can still be found until
    // runFrame reaches the end of the frame.
    e.destroy(&p->entity());
    ASSERT_NE(findPort<Counter>(e), nullptr) << "the publisher stands until the frame ends";
    e.runFrame(1 / 60.f);
    EXPECT_EQ(findPort<Counter>(e), nullptr);
}

TEST(Ports, LapseWhenTheirSceneIsUnloaded) {
    Engine e;
    // The scene publishes into the engine it is handed while it loads, so its port is there as
    // soon as loadSceneNow returns.
    e.registerScene("with", [](Engine& eng) { publishPort<Counter>(eng, *make(eng, 4)); });
    e.registerScene("without", [](Engine&) {});
    e.loadSceneNow("with");
    ASSERT_NE(findPort<Counter>(e), nullptr);
    e.loadSceneNow("without");
    EXPECT_EQ(findPort<Counter>(e), nullptr);
}

TEST(Ports, BelongToTheEngineTheyWerePublishedIn) {
    Engine a;
    Engine b;
    publishPort<Counter>(a, *make(a, 5));
    EXPECT_EQ(findPort<Counter>(b), nullptr);
    publishPort<Counter>(b, *make(b, 6));
    // The 5 must survive the publication in b: replacing an earlier port works within one engine
    // and does not reach across to another.
    EXPECT_EQ(findPort<Counter>(a)->count(), 5);
    EXPECT_EQ(findPort<Counter>(b)->count(), 6);
}
