#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Where every widget's pop-up menu goes: by default juce::PopupMenu's
// asynchronous show. Tests swap the launcher to take the menu and answer it
// themselves, without a modal loop. The result callback gets the chosen
// item id, 0 when the menu was dismissed; whatever it captures must be
// safe to use after its widget is gone (hold a SafePointer).
class PopupMenus
{
public:
    using ResultCallback = std::function<void(int)>;
    using Launcher =
        std::function<void(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, ResultCallback)>;

    static void show(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, ResultCallback onResult);

    static Launcher& launcher();
};
