#pragma once

#include <QCoreApplication>

// Counts the program's nested loops (the editor wait, boxes and standard dialogs), so
// that the main loop ends only when none is running. The application object counts them
// when it is one that can; under any other application they run uncounted.
class NestedLoopCounter {
public:
    virtual void EnterNestedLoop() = 0;
    virtual void LeaveNestedLoop() = 0;

protected:
    ~NestedLoopCounter() = default;
};

// One nested loop, counted for as long as the scope lives.
class NestedLoopScope {
public:
    NestedLoopScope() : counter_(dynamic_cast<NestedLoopCounter*>(QCoreApplication::instance())) {
        if (counter_) counter_->EnterNestedLoop();
    }
    ~NestedLoopScope() {
        if (counter_) counter_->LeaveNestedLoop();
    }
    NestedLoopScope(const NestedLoopScope&) = delete;
    NestedLoopScope& operator=(const NestedLoopScope&) = delete;

private:
    NestedLoopCounter* counter_;
};
