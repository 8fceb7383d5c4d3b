#include "workshop/design_budget.h"

#include <algorithm>

#include "balance/balance.h"

namespace workshop {

int computedBudget(int pointmax) {
    const balance::WorkshopDef& w = balance::workshop;
    // Compared as pointmax against the room left under the cap, so that a stored value near
    // the top of the int range cannot overflow the sum.
    const int earned =
        pointmax >= w.budgetCap - w.baseBudget ? w.budgetCap : w.baseBudget + pointmax;
    return earned + w.budgetBonus;
}

int designBudget(int pointmax) {
    return std::min(computedBudget(pointmax), balance::workshop.budgetCap);
}

} // namespace workshop
