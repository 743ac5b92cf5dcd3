/*
 * Lets the user remove and reorder spawned modules with the mouse. In remove mode a press on a
 * module's control despawns it and ends the mode. In move mode a drag looks up the module's place
 * in spawnOrder through moduleIndexAt and starts a drag that carries this place as text, and
 * moveSpawnedModule rearranges the order. The codes and indices arrays of spawnOrder describe one
 * module per position, so they must always be shifted together.
 */
#include "editor/VeskEditor.h"

#include "editor/ModuleTables.h"
#include "processor/VeskProcessor.h"

namespace
{
bool isOrInside(const juce::Component* c, const juce::Component* control) noexcept
{
    // isParentOf looks through all levels, so a press deep inside a control counts. The control
    // must not be null.
    return c == control || control->isParentOf(c);
}
} // namespace

void VeskEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!spawnSystem.isRemoveMode())
        return;
    auto* c = e.eventComponent;

    // Only a press on a module's control, or inside one (the mono buttons
    // inside their container), removes it. A component that merely holds
    // modules, such as the grid's empty space, matches none of them. No
    // control belongs to two modules, so the first match is the only one.
    const auto matches = [this, c](const ModuleKind& kind, int index) {
        ModulePart parts[maxModuleParts];
        ModuleKind::Placement placement { parts };
        kind.parts(*this, index, placement);
        for (int k = 0; k < placement.count; ++k)
            if (c != nullptr && isOrInside(c, parts[k].component))
                return true;
        return false;
    };
    for (const auto& kind : kinds())
    {
        // Kinds that cannot list their parts are not removable by a press.
        if (kind.parts == nullptr)
            continue;
        int shown[maxInstances];
        for (int i = spawnedInstances(kind, shown); --i >= 0;)
            if (matches(kind, shown[i]))
            {
                // Despawning makes the list in shown out of date, so the method returns at once
                // instead of continuing the loop.
                despawnKind(kind, shown[i]);
                spawnSystem.setRemoveMode(false);
                return;
            }
    }
    // A press on the spawn controls keeps remove mode on, so they can still be used. A press
    // anywhere else that hits no module cancels it.
    if (c != nullptr && isOrInside(c, &spawnSystem))
        return;
    spawnSystem.setRemoveMode(false);
}

// Returns a position in spawnOrder, not a module's own index, or -1 if nothing matches. The first
// match in spawn order wins.
int VeskEditor::moduleIndexAt(juce::Component* c) noexcept
{
    if (c == nullptr)
        return -1;
    using Grip = ModuleKind::Grip;
    for (int j = 0; j < spawnOrder.count; ++j)
    {
        const char code = spawnOrder.codes[j];
        const auto* kind = kindFor(code);
        // A code without a known kind is treated as the ordinary case, a press on the control or
        // inside it.
        const Grip grip = kind != nullptr ? kind->grip : Grip::inside;
        ModulePart parts[maxModuleParts];
        const int n = moduleParts(code, spawnOrder.indices[j], parts);
        for (int k = 0; k < n; ++k)
        {
            auto* control = parts[k].component;
            // The grip decides how loose the match is: the control alone, the control with
            // everything inside it, or also a container that holds it.
            const bool owns = grip == Grip::itself ? c == control
                                                   : isOrInside(c, control) || (grip == Grip::insideOrAround && c->isParentOf(control));
            if (owns)
                return j;
        }
    }
    return -1;
}

void VeskEditor::mouseDrag(const juce::MouseEvent& e)
{
    // Up to 4 pixels still count as a click, so a slightly shaky press does not start a drag.
    if (dragInProgress || !spawnSystem.isMoveMode() || e.getDistanceFromDragStart() <= 4)
        return;

    int j = -1;
    juce::Component* source = nullptr;
    if (e.eventComponent == &dropZone)
    {
        // The drop zone received the press, so the module is found by position among the grid's
        // children. The point where the button went down is used, since the pointer has moved by
        // now. Children are searched from last to first because later ones lie on top.
        const auto point = grid.getLocalPoint(&dropZone, e.getMouseDownPosition());
        const auto& children = grid.getChildren();
        for (int i = children.size(); --i >= 0 && j < 0;)
        {
            auto* child = children[i];
            if (child == &dropZone || !child->getBounds().contains(point))
                continue;
            j = moduleIndexAt(child);
            if (j >= 0)
                source = child;
        }
    }
    else
    {
        j = moduleIndexAt(e.eventComponent);
        // A press on a small piece inside a module may match nothing by itself, so its direct
        // parent gets one try.
        if (j < 0 && e.eventComponent != nullptr && e.eventComponent->getParentComponent() != nullptr)
            j = moduleIndexAt(e.eventComponent->getParentComponent());
        source = e.eventComponent;
    }
    if (j < 0 || source == nullptr)
        return;

    dragInProgress = true;

    // The drag shows the colour of the module's first knob or value box.
    juce::Colour colour(0xFF888888);
    ModulePart parts[maxModuleParts];
    const int n = moduleParts(spawnOrder.codes[j], spawnOrder.indices[j], parts);
    for (int k = 0; k < n; ++k)
    {
        if (auto* knob = dynamic_cast<KnobController*>(parts[k].component))
        {
            colour = knob->face.captionColour;
            break;
        }
        if (auto* display = dynamic_cast<DisplayButton*>(parts[k].component))
        {
            colour = display->captionColour;
            break;
        }
    }

    // A grid with very narrow or unset cells would give an unusable image, so below 8 pixels a 40
    // pixel one is drawn.
    const int s = grid.cellWidth < 8 ? 40 : grid.cellWidth;
    juce::Image image(juce::Image::ARGB, s, s, true);
    {
        juce::Graphics g(image);
        const juce::Rectangle<float> r(2.0f, 2.0f, static_cast<float>(s - 4), static_cast<float>(s - 4));
        g.setColour(colour.withAlpha(0.7f));
        g.fillRoundedRectangle(r, 4.0f);
        g.setColour(colour.brighter(0.3f));
        g.drawRoundedRectangle(r, 4.0f, 1.5f);
    }
    // The number is a position in spawnOrder, so it holds only as long as the order does not
    // change before the drop.
    const juce::var description("spawn:" + juce::String(j));
    // If a startModuleDrag function is set, it takes the place of JUCE's own drag start.
    if (startModuleDrag)
        startModuleDrag(description, source, image, e.source);
    else
        startDragging(description, source, juce::ScaledImage(image, 1.0), false, nullptr, &e.source);
    dragInProgress = false;
}

void VeskEditor::moveSpawnedModule(int from, int to)
{
    auto& order = spawnOrder;
    if (from < 0 || from >= order.count)
        return;
    // The target is a gap between modules, from 0 before the first to count after the last. The
    // gaps on either side of the module, from and from + 1, would leave it in place.
    to = juce::jlimit(0, order.count, to);
    if (to == from || to == from + 1)
        return;

    const char code = order.codes[from];
    const int index = order.indices[from];
    for (int k = from; k + 1 < order.count; ++k)
    {
        order.codes[k] = order.codes[k + 1];
        order.indices[k] = order.indices[k + 1];
    }
    // Taking the module out moves later gaps down by one. With A B C D, moving 0 to gap 3 leaves B
    // C D, the destination becomes 2, and the result is B C A D.
    const int destination = to > from ? to - 1 : to;
    // Runs from the end downwards, so each entry is copied before it is overwritten.
    for (int k = order.count - 1; k > destination; --k)
    {
        order.codes[k] = order.codes[k - 1];
        order.indices[k] = order.indices[k - 1];
    }
    order.codes[destination] = code;
    order.indices[destination] = index;

    // These steps come after both arrays are complete again, so the effect order and the layout
    // are not updated from a half-moved list.
    spawnSystem.setMoveMode(false);
    pushEffectOrder();
    resized();
}
