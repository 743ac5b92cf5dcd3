/*
 * Turns category-tagged messages into numbered slots of a ring and drains that ring into a text
 * file. A message passes the master switch and its category's flag, then store() reserves a
 * number, writes the slot and stamps it. flush() compares the stamps with the numbers it expects,
 * which tells a finished line from one in progress or one already overwritten. The shared log is
 * made by the first getInstance() and published through an atomic pointer, which wants() reads
 * without creating anything.
 */
#include "modulation/DebugLog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

std::atomic<DebugLog*> DebugLog::instance { nullptr };

// Deleted by JUCE's shutdown, before the message manager and the timer
// thread go; takes the process-wide log with it.
struct DebugLog::Owner : juce::DeletedAtShutdown
{
    explicit Owner(DebugLog* l) : log(l) {}
    ~Owner() override
    {
        // Cleared before the delete, so a wants() that loads the pointer afterwards gets null and
        // answers false.
        instance.store(nullptr, std::memory_order_release);
        delete log;
    }
    DebugLog* log;
};

namespace
{
// Categories the log knows from the start, all switched off.
constexpr const char* builtinCategories[] = {
    "general", "note", "idle", "envparam", "sustain", "sync", "fade", "depth", "modassign", "macrodbg",
    "grabrls", "colours", "filtcpu", "window", "wf", "modlag", "zoomx", "drag", "split", "macrosize",
    "lfostate", "lut", "freeze", "state", "stepseq", "source1dbg", "rowdbg", "statedbg", "presetdbg", "pvlfo",
    "mem", "force", "macrodb", "looper", "magvis",
};

bool onMessageThread() noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

juce::CriticalSection& creationLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

DebugLog& DebugLog::getInstance()
{
    if (auto* existing = instance.load(std::memory_order_acquire))
        return *existing;

    // Two threads can both find the pointer null. The second one waits here, and the repeated load
    // then finds the log the first one made.
    const juce::ScopedLock sl(creationLock());
    if (auto* existing = instance.load(std::memory_order_acquire))
        return *existing;
    // The timer starts only if a message manager already exists; without one, lines stay in the
    // ring until something calls flush().
    auto* created = new DebugLog(defaultLogFile(), juce::MessageManager::getInstanceWithoutCreating() != nullptr);
    new Owner(created);
    instance.store(created, std::memory_order_release);
    return *created;
}

// A name that is not registered gives -1 and so false, even on the message thread, where log()
// itself would register it switched on.
bool DebugLog::wants(const char* category) noexcept
{
    const DebugLog* log = instance.load(std::memory_order_acquire);
    if (log == nullptr || !log->isEnabled())
        return false;
    return log->isOn(log->findCategory(category));
}

juce::File DebugLog::defaultLogFile()
{
    return juce::File::getSpecialLocation(juce::File::userDesktopDirectory).getChildFile("vesk_debug.log");
}

DebugLog::DebugLog(const juce::File& file, bool startTimerNow) : logFile(file)
{
    rewriteHeader();
    for (const char* name : builtinCategories)
    {
        const int index = findOrAddCategory(name);
        // A fresh entry comes back switched on, so the built-in names are switched off again here.
        if (index >= 0)
            categories[index].on.store(false, std::memory_order_relaxed);
    }
    // Set last: while it is still false, findOrAddCategory() accepts new names from whatever
    // thread runs this constructor.
    enabled.store(true, std::memory_order_release);
    if (startTimerNow)
        startTimer(100);
}

DebugLog::~DebugLog() { stopTimer(); }

void DebugLog::rewriteHeader()
{
    logFile.replaceWithText(juce::String(header) + "\n", false, false, "\r\n");
}

int DebugLog::findCategory(const char* name) const noexcept
{
    if (name == nullptr)
        return -1;
    const int n = numCategories.load(std::memory_order_acquire);
    // Compares the first 31 characters, the same cut that registration makes, so two longer names
    // that differ only after that share one entry.
    for (int i = 0; i < n; ++i)
        if (std::strncmp(categories[i].name, name, nameLength - 1) == 0)
            return i;
    return -1;
}

int DebugLog::findOrAddCategory(const char* name) noexcept
{
    const int found = findCategory(name);
    if (found >= 0 || name == nullptr)
        return found;
    // Registration writes the table; only the message thread (or the
    // constructor, before anyone else can see the log) does it.
    if (enabled.load(std::memory_order_relaxed) && !onMessageThread())
        return -1;
    const int n = numCategories.load(std::memory_order_relaxed);
    if (n >= maxCategories)
        return -1;
    Category& c = categories[n];
    std::strncpy(c.name, name, nameLength - 1);
    // strncpy adds no terminator when the name has 31 characters or more.
    c.name[nameLength - 1] = 0;
    c.on.store(true, std::memory_order_relaxed);
    c.throttle.store(0, std::memory_order_relaxed);
    // The count goes up only after the entry is filled. Its release pairs with the acquire in
    // findCategory() and isOn(), so a reader that sees the new count also sees the complete name.
    numCategories.store(n + 1, std::memory_order_release);
    return n;
}

bool DebugLog::isOn(int index) const noexcept
{
    // As unsigned, -1 becomes a huge number, so this one comparison rejects both a failed lookup
    // and an index past the end.
    return static_cast<unsigned>(index) < static_cast<unsigned>(numCategories.load(std::memory_order_acquire))
           && categories[index].on.load(std::memory_order_relaxed);
}

// The gate shared by the logging calls. On the message thread an unknown category is registered
// here switched on, so its very first line already gets through. When this returns true, index is
// valid for the table.
bool DebugLog::passesSwitches(const char* category, int& index) noexcept
{
    if (!isEnabled())
        return false;
    index = findOrAddCategory(category);
    return isOn(index);
}

void DebugLog::store(const char* category, const char* message) noexcept
{
    const uint32_t number = writeIndex.fetch_add(1, std::memory_order_acq_rel);
    Slot& slot = lines[number % ringSize];
    slot.stamp.store(0, std::memory_order_release);
    std::snprintf(slot.text, sizeof(slot.text), "[%s] %s", category, message != nullptr ? message : "");
    slot.stamp.store(number + 1, std::memory_order_release);
}

void DebugLog::log(const char* category, const char* message) noexcept
{
    int index = -1;
    if (passesSwitches(category, index))
        store(category, message);
}

void DebugLog::log(const juce::String& category, const juce::String& message)
{
    log(category.toRawUTF8(), message.toRawUTF8());
}

void DebugLog::logThrottled(const char* category, const char* message) noexcept
{
    int index = -1;
    if (!passesSwitches(category, index))
        return;
    // fetch_add returns the old count, so the 4410th call is the one that writes and restarts the
    // count; the 4409 before it are dropped. The counter belongs to the category, so different
    // messages in it count together.
    if (categories[index].throttle.fetch_add(1, std::memory_order_relaxed) + 1 >= throttlePeriod)
    {
        categories[index].throttle.store(0, std::memory_order_relaxed);
        store(category, message);
    }
}

void DebugLog::logThrottled(const juce::String& category, const juce::String& message)
{
    logThrottled(category.toRawUTF8(), message.toRawUTF8());
}

void DebugLog::logBufferCompare(const char* category, const float* a, int lengthA, const char* nameA,
                                const float* b, int lengthB, const char* nameB)
{
    int index = -1;
    if (!passesSwitches(category, index))
        return;

    struct Stats
    {
        double rms = 0.0, peak = 0.0;
        int crossings = 0;
    };
    auto stats = [](const float* x, int n) {
        Stats s;
        if (x == nullptr || n <= 0)
            return s;
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sum += static_cast<double>(x[i]) * x[i];
            s.peak = std::max(s.peak, static_cast<double>(std::abs(x[i])));
            // Zero counts as positive: 0.5, 0, -0.5 has one crossing, and a run of zeros has none.
            if (i > 0 && ((x[i - 1] >= 0.0f) != (x[i] >= 0.0f)))
                ++s.crossings;
        }
        s.rms = std::sqrt(sum / n);
        return s;
    };
    auto at = [](const float* x, int n, double fraction) {
        if (x == nullptr || n <= 0)
            return 0.0f;
        return x[juce::jlimit(0, n - 1, static_cast<int>(fraction * (n - 1)))];
    };
    // Reads x at point i of m evenly spaced points, interpolating linearly. With n = 4, m = 3 and
    // i = 1 the position is 1 * 3 / 2 = 1.5, halfway between x[1] and x[2].
    auto resampled = [](const float* x, int n, int i, int m) {
        if (m <= 1 || n <= 1)
            return static_cast<double>(x[0]);
        const double pos = static_cast<double>(i) * (n - 1) / (m - 1);
        const int i0 = static_cast<int>(pos);
        const int i1 = std::min(i0 + 1, n - 1);
        const double f = pos - i0;
        return x[i0] + (x[i1] - x[i0]) * f;
    };

    const Stats sa = stats(a, lengthA), sb = stats(b, lengthB);
    // Both buffers are compared at the shorter one's length, the longer being squeezed to fit. A
    // null buffer gives 0 points and a correlation of 0.
    const int m = (a != nullptr && b != nullptr) ? std::min(lengthA, lengthB) : 0;
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (int i = 0; i < m; ++i)
    {
        const double x = resampled(a, lengthA, i, m), y = resampled(b, lengthB, i, m);
        sab += x * y;
        saa += x * x;
        sbb += y * y;
    }
    // The means are not subtracted, so a constant offset affects the result. For a = 2b, not
    // silent, the correlation is 1 and the RMS ratio 2; silence gives 0 instead of a division by
    // zero.
    const double correlation = (saa > 0.0 && sbb > 0.0) ? sab / std::sqrt(saa * sbb) : 0.0;
    const double ratio = sb.rms > 0.0 ? sa.rms / sb.rms : 0.0;

    const juce::String nA(nameA), nB(nameB);
    juce::StringArray report;
    report.add("=== Buffer Compare: " + nA + " vs " + nB + " ===");
    auto describe = [&](const juce::String& name, const float* x, int n, const Stats& s) {
        report.add(name + ": len=" + juce::String(n) + " rms=" + juce::String(s.rms, 6) + " peak="
                   + juce::String(s.peak, 6) + " zc=" + juce::String(s.crossings));
        juce::String values = name + " at 0/25/50/75/100%:";
        for (double f : { 0.0, 0.25, 0.5, 0.75, 1.0 })
            values << " " << juce::String(at(x, n, f), 6);
        report.add(values);
    };
    describe(nA, a, lengthA, sa);
    describe(nB, b, lengthB, sb);
    report.add("correlation=" + juce::String(correlation, 6) + " rmsRatio=" + juce::String(ratio, 6));
    // Stored line by line because a slot holds at most 255 characters; lines from other threads
    // may land in between.
    for (const auto& line : report)
        store(category, line.toRawUTF8());
}

// An unknown name is registered first if this thread may do so, which lets a category be switched
// off before its first message.
void DebugLog::setCategoryEnabled(const juce::String& name, bool on)
{
    const int index = findOrAddCategory(name.toRawUTF8());
    if (index >= 0)
        categories[index].on.store(on, std::memory_order_relaxed);
}

bool DebugLog::isCategoryEnabled(const juce::String& name) const
{
    return isOn(findCategory(name.toRawUTF8()));
}

juce::Array<std::pair<juce::String, bool>> DebugLog::getCategories() const
{
    juce::Array<std::pair<juce::String, bool>> list;
    const int n = numCategories.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        list.add({ juce::String(categories[i].name), categories[i].on.load(std::memory_order_relaxed) });
    return list;
}

void DebugLog::clear()
{
    // Moving the read position up to the write position drops the pending lines without touching
    // their slots.
    readIndex = writeIndex.load(std::memory_order_acquire);
    rewriteHeader();
}

void DebugLog::flush()
{
    const uint32_t end = writeIndex.load(std::memory_order_acquire);
    if (end == readIndex)
        return;
    // Only the newest ringSize lines survive a burst between two flushes.
    uint32_t begin = readIndex;
    if (end - begin > static_cast<uint32_t>(ringSize))
        begin = end - static_cast<uint32_t>(ringSize);

    juce::String text;
    char copy[lineLength];
    uint32_t number = begin;
    for (; number != end; ++number)
    {
        const Slot& slot = lines[number % ringSize];
        const uint32_t stamp = slot.stamp.load(std::memory_order_acquire);
        if (stamp > number + 1)
            continue; // already overwritten by a newer line
        if (stamp != number + 1)
            break; // still being written: take it with the next flush
        std::memcpy(copy, slot.text, sizeof(copy));
        copy[lineLength - 1] = 0;
        // The stamp is checked again because a writer may have taken the slot during the copy; the
        // copy is then discarded.
        if (slot.stamp.load(std::memory_order_acquire) == number + 1)
            text << copy << "\n";
    }
    // After a break this is the unfinished line's number, not end, so the next flush starts with
    // that line and keeps the order.
    readIndex = number;
    if (text.isNotEmpty())
        logFile.appendText(text, false, false, "\r\n");
}

void DebugLog::timerCallback() { flush(); }
