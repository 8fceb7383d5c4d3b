// The workshop's budget: what a design may cost, from the points kills have earned (the stored
// "pointmax"). The workshop shows it and holds placements and saves to it; a match holds the
// stored design to it as well.
#pragma once

namespace workshop {

// The budget as the workshop computes it: the base plus the points earned (that sum at most the
// cap), plus the bonus of every visit. It may stand above the cap until the workshop's late
// step caps it, at the end of the visit's first frame.
int computedBudget(int pointmax);

// The budget in force: the computed one, at most the cap.
int designBudget(int pointmax);

} // namespace workshop
