#pragma once

class InfoButton;
class InfoPanel;

// The editor's info-mode objects as the process sees them: set by an editor
// when it is built, null while no editor exists. Several editors may live at
// once (a host opens one per instance), so these name only the newest one;
// a widget finds its own editor's objects through InfoLink instead, and
// whoever reads these tests them for null.
extern InfoButton* gInfoButton;
extern InfoPanel* gInfoPanel;

// Mix-in of the component that owns an info button and an info panel (the
// editor). Widgets below it find them with findParentComponentOfClass.
class InfoHost
{
public:
    InfoHost() = default;
    InfoHost(const InfoHost&) = delete;
    InfoHost& operator=(const InfoHost&) = delete;
    virtual ~InfoHost();

    InfoButton* getInfoButton() const noexcept { return infoButton; }
    InfoPanel* getInfoPanel() const noexcept { return infoPanel; }

protected:
    // Makes the pair this host's and publishes it through the globals.
    void attachInfo(InfoButton* button, InfoPanel* panel) noexcept;
    // Forgets the pair; each global is cleared only while it still points
    // at this host's object, so another editor's stay. The owner calls it
    // before its button and panel are destroyed (the destructor repeats it).
    void detachInfo() noexcept;

private:
    InfoButton* infoButton = nullptr;
    InfoPanel* infoPanel = nullptr;
};
