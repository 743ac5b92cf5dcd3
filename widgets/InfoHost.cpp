/*
 * Keeps a host's button and panel in step with the process-wide pair: attaching first withdraws
 * the host's old pair, and a dying host leaves a newer host's globals alone.
 */
#include "widgets/InfoHost.h"

InfoButton* gInfoButton = nullptr;
InfoPanel* gInfoPanel = nullptr;

InfoHost::~InfoHost()
{
    detachInfo();
}

void InfoHost::attachInfo(InfoButton* button, InfoPanel* panel) noexcept
{
    detachInfo();
    infoButton = button;
    infoPanel = panel;
    gInfoButton = button;
    gInfoPanel = panel;
}

void InfoHost::detachInfo() noexcept
{
    if (infoButton != nullptr && gInfoButton == infoButton)
        gInfoButton = nullptr;
    if (infoPanel != nullptr && gInfoPanel == infoPanel)
        gInfoPanel = nullptr;
    infoButton = nullptr;
    infoPanel = nullptr;
}
