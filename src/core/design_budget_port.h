// What a vehicle's part needs of the workshop, as an interface, so that the hero never
// includes the workshop: a part taken off the design in the workshop gives its points back
// to the design's total. The workshop's controller implements it and publishes itself as
// this port at its start (engine/port_registry.h).
#pragma once

class DesignBudgetPort {
public:
    // A part worth `points` left the design.
    virtual void refundPart(int points) = 0;

protected:
    ~DesignBudgetPort() = default;
};
