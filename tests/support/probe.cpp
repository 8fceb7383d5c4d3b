/*
 * Picks one probe's lines out of the shared journal, in recorded order.
 */
#include "support/probe.h"

namespace testing_support {

std::vector<std::string> Journal::of(const std::string& who) const {
    std::vector<std::string> out;
    // The dot keeps "a" from matching "ab.start".
    const std::string prefix = who + ".";
    for (const std::string& l : lines) {
        if (l.rfind(prefix, 0) == 0) {
            out.push_back(l.substr(prefix.size()));
        }
    }
    return out;
}

} // namespace testing_support
