#pragma once

// Waiting for the message thread without the wall clock: a test waits for
// the condition itself (a window shown, a posted message handled, a timer
// fired), with a generous bound, so it passes on a slow machine as on a
// fast one.
#include <juce_events/juce_events.h>

#include <functional>

namespace vesk::test
{
// Polls `done` while the message loop runs, up to `timeoutMs`.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < until)
    {
        if (done())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    return done();
}

// Runs the message loop until every message posted before the call has been
// handled (button clicks triggered, async calls, command messages): the
// queue is first in, first out, so a marker posted now runs after them.
inline bool drainMessages(int timeoutMs = 10000)
{
    auto handled = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([handled] { *handled = true; });
    return waitFor([handled] { return *handled; }, timeoutMs);
}

// Runs the message loop until a one-shot timer of `intervalMs`, started now,
// has fired. Timers fire in the order they fall due, so by then every timer
// that was due sooner has fired too: a running 30 Hz timer has ticked, a
// pending 800 ms status has ended, or was stopped with its owner.
inline bool waitForTimerInterval(int intervalMs, int timeoutMs = 20000)
{
    struct Once : juce::Timer
    {
        bool fired = false;
        void timerCallback() override
        {
            stopTimer();
            fired = true;
        }
    } once;
    once.startTimer(intervalMs);
    return waitFor([&once] { return once.fired; }, timeoutMs + intervalMs);
}
} // namespace vesk::test
