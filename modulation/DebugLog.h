#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

// Process-wide diagnostic log: category-tagged lines ("[" + category + "] " +
// message) collected in a ring of 1024 fixed-size slots and appended to
// "vesk_debug.log" on the Desktop by a 100 ms timer on the message thread.
// Creating the log rewrites the file with its header line.
//
// Hot path: a caller tests `DebugLog::wants(category)` (the master switch and
// the category's atomic flag, no allocation) before it builds a message.
// log() from any thread takes no lock and does not allocate when given C
// strings: it reserves a ring slot with an atomic counter and copies the text
// in. Categories are registered only on the message thread; elsewhere an
// unknown category is simply dropped.
//
// The singleton is owned by a juce::DeletedAtShutdown, so it ends inside
// JUCE's shutdown, before the message manager does; a later getInstance
// makes a new one. The processor's constructor
// creates it, so the file I/O of construction never happens on the audio thread.
class DebugLog : private juce::Timer
{
public:
    static constexpr int maxCategories = 48;
    static constexpr int ringSize = 1024;
    static constexpr int lineLength = 256; // longer lines are cut
    static constexpr int nameLength = 32;  // longer category names are cut
    static constexpr int throttlePeriod = 4410;

    static DebugLog& getInstance();

    // True when the master switch and the category are on. Never registers,
    // never allocates.
    static bool wants(const char* category) noexcept;

    // A private log writing to `file` (the singleton uses the Desktop file).
    // startTimer: flush every 100 ms (needs a message manager).
    explicit DebugLog(const juce::File& file, bool startTimer = true);
    ~DebugLog() override;

    static juce::File defaultLogFile();

    bool isEnabled() const noexcept { return enabled.load(std::memory_order_relaxed); }

    void log(const char* category, const char* message) noexcept;
    void log(const juce::String& category, const juce::String& message);
    void logThrottled(const char* category, const char* message) noexcept;
    void logThrottled(const juce::String& category, const juce::String& message);

    // Report of two buffers (length, RMS, peak, zero crossings each; their
    // correlation and RMS ratio; values at 0/25/50/75/100 %). Only builds the
    // text when the category is on.
    void logBufferCompare(const char* category, const float* bufferA, int lengthA, const char* nameA,
                          const float* bufferB, int lengthB, const char* nameB);

    // Index of a category; an unknown name is appended switched on while
    // fewer than 48 exist (message thread only; elsewhere unknown names give -1).
    int findOrAddCategory(const char* name) noexcept;
    int findCategory(const char* name) const noexcept;
    bool isOn(int categoryIndex) const noexcept;

    void setCategoryEnabled(const juce::String& name, bool on);
    bool isCategoryEnabled(const juce::String& name) const;
    juce::Array<std::pair<juce::String, bool>> getCategories() const;
    juce::File getLogFile() const { return logFile; }

    // Drops pending lines and rewrites the file with the header only.
    void clear();

    // Appends the pending lines to the file now (what the timer does).
    void flush();

    static constexpr const char* header = "=== VESK Debug Log ===";

private:
    struct Category
    {
        char name[nameLength] {};
        std::atomic<bool> on { false };
        std::atomic<int> throttle { 0 };
    };

    struct Slot
    {
        // Number of the line held + 1 once complete, 0 while being written.
        std::atomic<uint32_t> stamp { 0 };
        char text[lineLength] {};
    };

    void timerCallback() override;
    bool passesSwitches(const char* category, int& index) noexcept;
    void store(const char* category, const char* message) noexcept;
    void rewriteHeader();

    std::atomic<bool> enabled { false };
    Category categories[maxCategories];
    std::atomic<int> numCategories { 0 };
    Slot lines[ringSize];
    std::atomic<uint32_t> writeIndex { 0 }; // lines reserved so far (monotonic)
    uint32_t readIndex = 0;                 // lines flushed so far (message thread)
    juce::File logFile;

    struct Owner;
    static std::atomic<DebugLog*> instance;

    JUCE_DECLARE_NON_COPYABLE(DebugLog)
};
