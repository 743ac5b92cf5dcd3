/*
 * Adds a resize corner to the surrounding editor once this component finds itself inside one. The
 * corner is a child of the editor but owned here; it drags the top-level window within the
 * constrainer's limits and is placed again on each resize.
 */
#include "widgets/PluginWindow.h"

PluginWindow::PluginWindow()
{
    constrainer.setMinimumSize(400, 300);
    // The editor's own largest size: a corner drag past it would leave a
    // window the editor refuses to reopen at.
    constrainer.setMaximumSize(4000, 3000);
}

PluginWindow::~PluginWindow()
{
    corner.reset();
}

juce::AudioProcessorEditor* PluginWindow::findEditor() const
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*>(parent))
            return editor;
    return nullptr;
}

void PluginWindow::parentHierarchyChanged()
{
    // Ancestry can change many times; the corner is made once, when an editor is first found.
    if (corner != nullptr)
        return;

    auto* editor = findEditor();
    auto* topLevel = getTopLevelComponent();
    if (editor == nullptr || topLevel == nullptr)
        return;

    corner = std::make_unique<juce::ResizableCornerComponent>(topLevel, &constrainer);
    editor->addAndMakeVisible(*corner);
    corner->setAlwaysOnTop(true);
    resized();
}

void PluginWindow::resized()
{
    if (corner == nullptr)
        return;
    if (auto* editor = findEditor())
    {
        // In the editor's coordinates: an 800 x 600 editor puts it at 784, 584.
        corner->setBounds(editor->getWidth() - kCornerSize, editor->getHeight() - kCornerSize, kCornerSize,
                          kCornerSize);
        corner->toFront(false);
    }
}
