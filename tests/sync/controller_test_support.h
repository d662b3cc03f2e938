#pragma once
// Timers for the sync controller's tests: each fires only when the test says so.
#include "sync/sync_controller.h"

#include <functional>
#include <memory>
#include <vector>

namespace dx::test {

struct TimerState {
    bool active = false;
    int ms = 0;
    bool periodic = false;
    int starts = 0;
    std::function<void()> fire;
};

class ManualTimer : public sync::SyncTimer {
public:
    explicit ManualTimer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {}
    void start(int ms, bool periodic, std::function<void()> fire) override {
        *state_ = TimerState{true, ms, periodic, state_->starts + 1, std::move(fire)};
    }
    void stop() override { state_->active = false; }
    bool active() const override { return state_->active; }

private:
    std::shared_ptr<TimerState> state_;
};

// Every timer a controller made, to find and fire the running ones.
class ManualTimers {
public:
    std::function<std::unique_ptr<sync::SyncTimer>()> maker() {
        return [this] {
            all.push_back(std::make_shared<TimerState>());
            return std::make_unique<ManualTimer>(all.back());
        };
    }
    // The timer that runs with this period, if one does.
    TimerState* running(int ms) {
        for (auto& t : all)
            if (t->active && t->ms == ms)
                return t.get();
        return nullptr;
    }
    // Fires the running timer of this period; false when none runs.
    bool fire(int ms) {
        TimerState* t = running(ms);
        if (!t)
            return false;
        if (!t->periodic)
            t->active = false;
        auto fire = t->fire;
        fire();
        return true;
    }
    std::vector<std::shared_ptr<TimerState>> all;
};

} // namespace dx::test
