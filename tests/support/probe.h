// A component that records which of its hooks ran, in order, into a shared journal: the
// frame-order and lifecycle tests read it back.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace testing_support {

struct Journal {
    std::vector<std::string> lines;
    void add(const std::string& who, const std::string& what) { lines.push_back(who + "." + what); }
    // The lines of one probe, without its name.
    std::vector<std::string> of(const std::string& who) const;
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

class Probe : public engine::Component {
public:
    Probe(Journal& journal, std::string name) : journal_(&journal), name_(std::move(name)) {}

    void awake() override { journal_->add(name_, "awake"); }
    void onEnable() override { journal_->add(name_, "enable"); }
    void onDisable() override { journal_->add(name_, "disable"); }
    void start() override { journal_->add(name_, "start"); }
    void update() override { journal_->add(name_, "update"); }
    void lateUpdate() override { journal_->add(name_, "late"); }
    void fixedUpdate() override { journal_->add(name_, "fixed"); }
    void onDestroy() override { journal_->add(name_, "destroy"); }
    void onApplicationQuit() override { journal_->add(name_, "quit"); }
    void onApplicationPause(bool p) override { journal_->add(name_, p ? "pause" : "resume"); }

    const std::string& name() const { return name_; }

private:
    Journal* journal_;
    std::string name_;
};

} // namespace testing_support
