// The collision step beside Box2D 2.4.1 on the same match-like scenes: vehicles (a core with
// a body and its parts as 1x1 boxes under a part holder) that drive and turn every step,
// projectiles (small circles with a velocity), pickups and a few large holes.
//
// Box2D makes no contact between two non-dynamic bodies, so its moving pieces are dynamic
// bodies in a zero-gravity world, every fixture a sensor (detection only, like ours): one body
// per vehicle with a fixture per part, one per projectile; pickups and holes are static
// bodies. Box2D integrates the vehicles' velocities itself; ours are moved by their transform
// between steps, as the game does. Only the step is timed on each side.
//
// Prints one line per scene: scene=<name> ours_ns=<median> box2d_ns=<median> ratio=<ours/box2d>
// (the touching pair counts of both at the end go to stderr as a sanity check).
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace {

using engine::Entity;
using engine::Vec2;
using engine::Vec3;

// Length of one simulated step in seconds: a shot covers 25 * 0.02 = 0.5 units in it, a vehicle 5
// * 0.02 = 0.1.
constexpr float kDt = 0.02f;
// Steps run before timing begins, so that building the first contacts stays out of the median:
// both loops run 30 + 300 = 330 steps and keep the last 300 times.
constexpr int kWarmup = 30;
constexpr int kSteps = 300;
constexpr int kPickups = 100;
constexpr int kHoles = 4;
constexpr float kShotSpeed = 25;
constexpr float kVehicleSpeed = 5;

// One load to measure. The row with 12 vehicles of 40 parts and 200 projectiles makes 480 boxes
// and 200 shots, plus 100 pickups and 4 holes: 784 shapes.
struct SceneDef {
    const char* name;
    int vehicles;
    int parts; // per vehicle, the core included
    int projectiles;
};

// Grid cells around the core in a square spiral: where a vehicle's parts sit.
std::vector<Vec2> spiral(int count) {
    // Walks outwards from the core's cell without listing it: (1,0), (1,1), (0,1), (-1,1), (-1,0),
    // (-1,-1), (0,-1) and so on. Each run length serves two sides before it grows by one, which
    // keeps the rings closed and free of duplicates. A count of zero or less gives no cells.
    std::vector<Vec2> cells;
    int x = 0, y = 0, dx = 1, dy = 0, run = 1;
    while (static_cast<int>(cells.size()) < count) {
        for (int twice = 0; twice < 2; ++twice) {
            // The count is tested here as well as in the outer loop, so the walk can stop in the
            // middle of a side and return exactly `count` cells.
            for (int i = 0; i < run && static_cast<int>(cells.size()) < count; ++i) {
                x += dx;
                y += dy;
                cells.push_back({static_cast<float>(x), static_cast<float>(y)});
            }
            // A quarter turn to the left: (1,0) becomes (0,1), then (-1,0), then (0,-1).
            const int t = dx;
            dx = -dy;
            dy = t;
        }
        ++run;
    }
    return cells;
}

// The motion both engines follow: heading and turn rate per vehicle, changed every so often,
// turned back towards the centre at the arena's edge.
struct Driver {
    float heading = 0; // radians
    float turn = 0;    // radians per second
    // In runOurs this is the master copy that the entity is set from; in runBox2D it is refreshed
    // from the body before each use.
    Vec2 position;
};

// Only decides; the caller does the moving. A new turn rate is drawn at step 0 and then every 50
// steps, one simulated second, so the zero that makeLayout stores is never driven with.
void steer(Driver& d, float half, std::mt19937& rng, int step) {
    if (step % 50 == 0) {
        d.turn = std::uniform_real_distribution<float>(-1.5f, 1.5f)(rng);
    }
    if (std::fabs(d.position.x) > half || std::fabs(d.position.y) > half) {
        // Repeated on each step spent outside, so a turn rate cannot hold the vehicle out there.
        // At (40, 40) with half = 34.6 the heading becomes atan2(-40, -40), or -135 degrees.
        d.heading = std::atan2(-d.position.y, -d.position.x);
    }
}

struct Shot {
    Vec2 position, velocity;
};

// Sends a shot that is more than 5 units past the edge out again from a random vehicle in a random
// direction, and reports through `moved` whether the caller must copy the new state into its
// engine. `drivers` must not be empty, since its size is the divisor. Random numbers are drawn
// only on a respawn, so the two runs, though both seeded alike, draw the same sequence only while
// the same shots leave at the same steps.
void respawnIfOut(Shot& s, const std::vector<Driver>& drivers, float half, std::mt19937& rng,
                  bool& moved) {
    moved = false;
    if (std::fabs(s.position.x) <= half + 5 && std::fabs(s.position.y) <= half + 5) {
        return;
    }
    const Driver& from = drivers[rng() % drivers.size()];
    const float a = std::uniform_real_distribution<float>(0, 6.2831853f)(rng);
    s.position = from.position;
    s.velocity = Vec2{std::cos(a), std::sin(a)} * kShotSpeed;
    moved = true;
}

// The starting state that both engines build from. Each run takes it by value, because it
// overwrites the drivers and shots as it goes.
struct Layout {
    float half;
    std::vector<Driver> drivers;
    std::vector<Shot> shots;
    std::vector<Vec2> pickups;
    std::vector<Vec2> holes;
    std::vector<Vec2> parts;
};

Layout makeLayout(const SceneDef& def, unsigned seed) {
    std::mt19937 rng(seed);
    Layout l;
    // Keeps the vehicle density the same in all scenes: the side is 20 * sqrt(vehicles), so each
    // vehicle has 400 square units. 100 vehicles give half = 100 and a 200 x 200 arena.
    l.half = 10.0f * std::sqrt(static_cast<float>(def.vehicles));
    std::uniform_real_distribution<float> pos(-l.half, l.half);
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    for (int v = 0; v < def.vehicles; ++v) {
        // Braced initialisers are evaluated from left to right, so the draws happen in a fixed
        // order and a seed gives the same layout again. Turning these into ordinary function
        // arguments would lose that.
        l.drivers.push_back({angle(rng), 0, {pos(rng), pos(rng)}});
    }
    for (int p = 0; p < def.projectiles; ++p) {
        const float a = angle(rng);
        l.shots.push_back({{pos(rng), pos(rng)}, Vec2{std::cos(a), std::sin(a)} * kShotSpeed});
    }
    for (int p = 0; p < kPickups; ++p) {
        l.pickups.push_back({pos(rng), pos(rng)});
    }
    for (int h = 0; h < kHoles; ++h) {
        l.holes.push_back({pos(rng), pos(rng)});
    }
    // The core is a box of its own on the vehicle, so 40 parts need 39 cells.
    l.parts = spiral(def.parts - 1);
    return l;
}

// Sorts its own copy. `v` must not be empty; with an even number it takes the upper of the two
// middle values, index 150 of 300.
long long median(std::vector<long long> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

// Gives contact begin events a receiver on our side, as BeginCounter does for Box2D, so that both
// steps include the callbacks.
class ContactCounter : public engine::Component {
public:
    explicit ContactCounter(long long& count) : count_(&count) {}
    void onContactBegin(const engine::Contact&) override { ++*count_; }

private:
    long long* count_;
};

long long runOurs(Layout l, int& touching) {
    // Declared before the engine so that it outlives the components that hold its address.
    long long begins = 0;
    engine::Engine eng;
    physics::PhysicsWorld& world = physics::PhysicsWorld::of(eng);
    std::vector<Entity*> heroes;
    for (std::size_t v = 0; v < l.drivers.size(); ++v) {
        Entity* hero = eng.createEntity("hero");
        // Only the hero gets a Body; its parts carry just a collider and hang under the holder, so
        // moving the hero's transform carries them along.
        hero->addComponent<physics::Body>();
        hero->addComponent<physics::BoxCollider>();
        hero->addComponent<ContactCounter>(begins);
        Entity* holder = eng.createEntity("holder", hero);
        for (const Vec2 cell : l.parts) {
            Entity* part = eng.createEntity("part", holder);
            part->setLocalPosition(Vec3(cell));
            part->addComponent<physics::BoxCollider>();
        }
        // No position is set here: the first pass of the step loop places each hero from its
        // driver before the first timed or untimed physicsStep.
        heroes.push_back(hero);
    }
    std::vector<Entity*> shots;
    for (const Shot& s : l.shots) {
        Entity* shot = eng.createEntity("shot");
        shot->setLocalPosition(Vec3(s.position));
        shot->addComponent<physics::Body>()->velocity = s.velocity;
        shot->addComponent<physics::CircleCollider>(0.15f);
        shots.push_back(shot);
    }
    for (const Vec2 p : l.pickups) {
        Entity* pickup = eng.createEntity("pickup");
        pickup->setLocalPosition(Vec3(p));
        pickup->addComponent<physics::BoxCollider>();
        pickup->addComponent<ContactCounter>(begins);
    }
    for (const Vec2 h : l.holes) {
        Entity* hole = eng.createEntity("hole");
        hole->setLocalPosition(Vec3(h));
        hole->addComponent<physics::CircleCollider>(6.0f);
    }
    eng.runFrame(kDt); // starts every component

    std::mt19937 rng(99);
    std::vector<long long> times;
    for (int step = 0; step < kWarmup + kSteps; ++step) {
        for (std::size_t v = 0; v < heroes.size(); ++v) {
            Driver& d = l.drivers[v];
            steer(d, l.half, rng, step);
            // Turn first, then move along the new heading; runBox2D computes its velocity from the
            // turned heading to match.
            d.heading += d.turn * kDt;
            d.position += Vec2{std::cos(d.heading), std::sin(d.heading)} * (kVehicleSpeed * kDt);
            heroes[v]->setLocalPosition(Vec3(d.position));
            // Headings are in radians, while fromZ is given degrees.
            heroes[v]->setLocalRotation(engine::Quat::fromZ(d.heading * engine::kRadToDeg));
        }
        for (std::size_t s = 0; s < shots.size(); ++s) {
            // Shots are not advanced by this loop; their place is read back from the entity, and
            // written only after a respawn. The vehicles were moved first, so a respawned shot
            // starts at its vehicle's new place.
            l.shots[s].position = shots[s]->localPosition().xy();
            bool moved = false;
            respawnIfOut(l.shots[s], l.drivers, l.half, rng, moved);
            if (moved) {
                shots[s]->setLocalPosition(Vec3(l.shots[s].position));
                shots[s]->getComponent<physics::Body>()->velocity = l.shots[s].velocity;
            }
        }
        const auto t0 = Clock::now();
        // Called directly instead of through runFrame, so the rest of a frame's work is not in the
        // figure.
        world.physicsStep(kDt);
        const auto t1 = Clock::now();
        if (step >= kWarmup) {
            times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        }
    }
    touching = world.touchingPairCount();
    return median(times);
}

class BeginCounter : public b2ContactListener {
public:
    void BeginContact(b2Contact*) override { ++count; }
    long long count = 0;
};

// Builds the same layout with the same sizes and drives it with the same rules as runOurs, so a
// changed shape, radius or speed must be changed in both.
long long runBox2D(Layout l, int& touching) {
    b2World world(b2Vec2(0, 0));
    BeginCounter listener;
    world.SetContactListener(&listener);
    std::vector<b2Body*> vehicles;
    for (const Driver& d : l.drivers) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(d.position.x, d.position.y);
        bd.angle = d.heading;
        b2Body* body = world.CreateBody(&bd);
        b2PolygonShape box;
        b2FixtureDef fd;
        // CreateFixture clones the shape, so the one `box` can be set anew for each part while
        // `fd` keeps pointing at it.
        fd.shape = &box;
        fd.isSensor = true;
        // Density gives the dynamic body its mass, and with it a centre of mass that depends on
        // all its fixtures.
        fd.density = 1;
        // SetAsBox takes half extents: 0.5 makes the 1x1 box.
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&fd);
        for (const Vec2 cell : l.parts) {
            box.SetAsBox(0.5f, 0.5f, b2Vec2(cell.x, cell.y), 0);
            body->CreateFixture(&fd);
        }
        vehicles.push_back(body);
    }
    std::vector<b2Body*> shots;
    for (const Shot& s : l.shots) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(s.position.x, s.position.y);
        bd.linearVelocity.Set(s.velocity.x, s.velocity.y);
        b2Body* body = world.CreateBody(&bd);
        b2CircleShape circle;
        circle.m_radius = 0.15f;
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.isSensor = true;
        fd.density = 1;
        body->CreateFixture(&fd);
        shots.push_back(body);
    }
    // The body type is left at b2BodyDef's default, static, so pickups and holes make contacts
    // with vehicles and shots but not with each other.
    auto addStatic = [&world](Vec2 at, const b2Shape& shape) {
        b2BodyDef bd;
        bd.position.Set(at.x, at.y);
        b2Body* body = world.CreateBody(&bd);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.isSensor = true;
        body->CreateFixture(&fd);
    };
    for (const Vec2 p : l.pickups) {
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        addStatic(p, box);
    }
    for (const Vec2 h : l.holes) {
        b2CircleShape circle;
        circle.m_radius = 6.0f;
        addStatic(h, circle);
    }

    std::mt19937 rng(99);
    std::vector<long long> times;
    for (int step = 0; step < kWarmup + kSteps; ++step) {
        for (std::size_t v = 0; v < vehicles.size(); ++v) {
            Driver& d = l.drivers[v];
            // Box2D integrates the motion and turns a body about its centre of mass, not its
            // origin, so place and angle are read back rather than computed here.
            d.position = {vehicles[v]->GetPosition().x, vehicles[v]->GetPosition().y};
            d.heading = vehicles[v]->GetAngle();
            steer(d, l.half, rng, step);
            // An exact comparison is enough: the heading was just copied from the body and differs
            // only if steer turned it back at the edge. Otherwise SetTransform is skipped, since
            // it also updates the broad phase, work that would fall outside the timed step.
            if (vehicles[v]->GetAngle() != d.heading) {
                vehicles[v]->SetTransform(vehicles[v]->GetPosition(), d.heading);
            }
            // Velocity follows the heading at the end of this step, as in runOurs, where the turn
            // comes before the move.
            const float next = d.heading + d.turn * kDt;
            vehicles[v]->SetLinearVelocity(kVehicleSpeed * b2Vec2(std::cos(next), std::sin(next)));
            vehicles[v]->SetAngularVelocity(d.turn);
        }
        for (std::size_t s = 0; s < shots.size(); ++s) {
            l.shots[s].position = {shots[s]->GetPosition().x, shots[s]->GetPosition().y};
            bool moved = false;
            respawnIfOut(l.shots[s], l.drivers, l.half, rng, moved);
            if (moved) {
                shots[s]->SetTransform(b2Vec2(l.shots[s].position.x, l.shots[s].position.y), 0);
                shots[s]->SetLinearVelocity(b2Vec2(l.shots[s].velocity.x, l.shots[s].velocity.y));
            }
        }
        const auto t0 = Clock::now();
        // 8 velocity and 3 position iterations. Sensor contacts are detected but never solved, so
        // the iterations have no contact constraints to work on.
        world.Step(kDt, 8, 3);
        const auto t1 = Clock::now();
        if (step >= kWarmup) {
            times.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
        }
    }
    touching = 0;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
        // The contact list also holds pairs whose enlarged bounding boxes merely overlap, so only
        // those that really touch are counted.
        touching += c->IsTouching() ? 1 : 0;
    }
    return median(times);
}

} // namespace

int main() {
    const SceneDef scenes[] = {
        {"v12x40_p200", 12, 40, 200},
        {"v100x40_p1000", 100, 40, 1000},
        {"v500x20_p2000", 500, 20, 2000},
    };
    for (const SceneDef& def : scenes) {
        const Layout layout = makeLayout(def, 2024);
        int oursTouching = 0, boxTouching = 0;
        const long long ours = runOurs(layout, oursTouching);
        const long long box2d = runBox2D(layout, boxTouching);
        // A ratio below 1 means our step took less time: 50000 ns against 100000 ns prints 0.500.
        std::printf("scene=%s ours_ns=%lld box2d_ns=%lld ratio=%.3f\n", def.name, ours, box2d,
                    static_cast<double>(ours) / static_cast<double>(box2d));
        // Flushed per scene so that the result appears before the stderr line that belongs to it,
        // even when stdout is a buffered pipe.
        std::fflush(stdout);
        std::fprintf(stderr, "  %s: touching pairs ours=%d box2d=%d\n", def.name, oursTouching,
                     boxTouching);
    }
    return 0;
}
