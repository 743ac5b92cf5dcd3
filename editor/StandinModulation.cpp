#include "editor/VeskEditor.h"

#include "modulation/ModRouter.h"
#include "processor/VeskProcessor.h"
#include "style/ColourScheme.h"

// stand-in until the effects land: only the source colours are written.
void VeskEditor::saveColoursToDisk()
{
    ColourScheme scheme;
    addSourceColourRows(scheme, processor.modRouter);
    scheme.saveToDisk();
}

// stand-in until the strips land: a click on an LFO display arms or disarms
// its source with the LFO row of the arming table.
void VeskEditor::wireLfoArmingStandIn()
{
    for (int l = 0; l < 8; ++l)
    {
        auto& display = l == 0 ? lfo1.display : (l == 1 ? lfo2.display : lfoStrips[l - 2].display);
        const int source = ModRouter::lfoSource(l);
        display.onClick = [this, &display, source] {
            if (infoButton.isOn)
                return;
            auto& router = processor.modRouter;
            if (router.assignSource.load() == source)
            {
                router.exitAssignMode();
                display.setBlinking(false);
                return;
            }
            router.exitAssignMode();
            stopAssignIndicators(modassign::stopsFor(modassign::Arming::lfo));
            router.enterAssignMode(source);
            display.setBlinking(true);
        };
    }
}
