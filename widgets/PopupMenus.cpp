/*
 * Passes each menu to a replaceable function, so callers need not know whether it is really shown.
 */
#include "widgets/PopupMenus.h"

namespace
{
void showAsync(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
               PopupMenus::ResultCallback onResult)
{
    juce::PopupMenu shown(menu); // JUCE 7 shows only a mutable menu
    shown.showMenuAsync(options, std::move(onResult));
}
} // namespace

PopupMenus::Launcher& PopupMenus::launcher()
{
    // One launcher shared by all callers, created on first use; assigning an empty one brings back
    // the default through the check in show.
    static Launcher launch = &showAsync;
    return launch;
}

void PopupMenus::show(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, ResultCallback onResult)
{
    auto& launch = launcher();
    if (launch)
        launch(menu, options, std::move(onResult));
    else
        showAsync(menu, options, std::move(onResult));
}
