/*
 * Hangs a probe on each component of a tree that has no cached image yet, and tallies the repaint
 * requests and paints passing through it. A probe writes into its component's entry in the
 * counter's deque, and the totals, lookups and report read those entries. All probes share one
 * note of the latest request, which lets a parent's probe recognise a request that merely came up
 * from its child. Counting covers the time since the last reset, and waiting for quiet polls the
 * same tallies while the message loop runs.
 */
#include "support/RepaintCounter.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace vesk::test
{
namespace
{
juce::String className(const juce::Component& component)
{
    // The demangled text is allocated with malloc, so it is copied into the string before being
    // freed; freeing null after a failed demangling does nothing.
    const char* mangled = typeid(component).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    juce::String name(status == 0 && plain != nullptr ? plain : mangled);
    std::free(plain);
    return name;
}

// The class, the component's own name, and the names of the two nearest
// named parents: enough to tell the knobs of two strips apart.
juce::String describe(const juce::Component& component)
{
    auto text = className(component);
    if (component.getName().isNotEmpty())
        text << " '" << component.getName() << "'";
    int named = 0;
    for (auto* p = component.getParentComponent(); p != nullptr && named < 2; p = p->getParentComponent())
        if (p->getName().isNotEmpty())
        {
            text << " in '" << p->getName() << "'";
            ++named;
        }
    return text;
}

// The last request noted, to tell a request passed up from a child.
struct LastRequest
{
    juce::Component::SafePointer<juce::Component> child;
    juce::Rectangle<int> area;
};
LastRequest last;

// Visible, and so is every parent: it is shown once its top component is
// (a headless test's top component never is on the desktop).
bool onVisibleTree(const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

juce::int64 pixels(juce::Rectangle<int> r)
{
    // Widened before multiplying: 50000 by 50000 is 2.5 billion, more than an int holds.
    return (juce::int64) r.getWidth() * (juce::int64) r.getHeight();
}
} // namespace

class RepaintCounter::Probe : public juce::CachedComponentImage
{
public:
    Probe(juce::Component& owner, Entry& record) : component(owner), entry(record) {}

    void paint(juce::Graphics& g) override
    {
        ++entry.paints;
        entry.paintedPixels += pixels(g.getClipBounds());
        // Paints the component directly rather than through its cached image, which would call
        // this probe again. The false keeps the component's own transparency in effect, as in an
        // ordinary paint.
        component.paintEntireComponent(g, false);
    }

    bool invalidateAll() override
    {
        note(component.getLocalBounds());
        // True tells the framework to carry on with the repaint; false would stop it here and the
        // parents would not hear of it.
        return true;
    }

    bool invalidate(const juce::Rectangle<int>& area) override
    {
        note(area);
        return true;
    }

    void releaseResources() override {}

private:
    void note(juce::Rectangle<int> area)
    {
        if (area.isEmpty() || !onVisibleTree(component))
            return;
        // A component's repaint reaches its parent as the parent's own
        // request for the same pixels, straight after the component's: that
        // one is the child's, not the parent's.
        const bool passedUp = last.child != nullptr && last.child->getParentComponent() == &component
                           && area == (last.area + last.child->getPosition()).getIntersection(component.getLocalBounds());
        // Noted even when the request was passed up, so the next parent can be matched against
        // this one. A child at (10, 20) asking for (0, 0, 5, 5) reaches its parent as (10, 20, 5,
        // 5), and the grandparent is then compared with that, not with the child's area.
        last = { juce::Component::SafePointer<juce::Component>(&component), area };
        if (passedUp)
            return;
        ++entry.requests;
        entry.requestedPixels += pixels(area);
        entry.requestedArea.add(area);
    }

    juce::Component& component;
    Entry& entry;
};

RepaintCounter::RepaintCounter(juce::Component& root)
{
    watch(root);
    // Handing a component its cached image repaints it once.
    reset();
}

RepaintCounter::~RepaintCounter()
{
    // Probes hold references into the deque, so they must be detached before it is destroyed.
    // Components deleted meanwhile read as null, and an image that has since replaced the probe is
    // left in place.
    for (auto& e : all)
        if (auto* c = e.component.getComponent())
            if (dynamic_cast<Probe*>(c->getCachedComponentImage()) != nullptr)
                c->setCachedComponentImage(nullptr);
}

void RepaintCounter::watch(juce::Component& component)
{
    if (component.getCachedComponentImage() == nullptr)
    {
        // The probe keeps this reference for its lifetime, which works because a deque does not
        // move its elements when it grows at the end.
        auto& entry = all.emplace_back();
        entry.component = &component;
        entry.name = describe(component);
        component.setCachedComponentImage(new Probe(component, entry));
    }
    // Outside the condition, so children are watched even where the component keeps its own cached
    // image. Children added later are not picked up.
    for (auto* child : component.getChildren())
        watch(*child);
}

void RepaintCounter::reset()
{
    for (auto& e : all)
    {
        e.requests = e.paints = 0;
        e.requestedPixels = e.paintedPixels = 0;
        e.requestedArea.clear();
    }
}

int RepaintCounter::totalRequests() const
{
    int n = 0;
    for (const auto& e : all)
        n += e.requests;
    return n;
}

int RepaintCounter::totalPaints() const
{
    int n = 0;
    for (const auto& e : all)
        n += e.paints;
    return n;
}

juce::int64 RepaintCounter::totalRequestedPixels() const
{
    juce::int64 n = 0;
    for (const auto& e : all)
        n += e.requestedPixels;
    return n;
}

juce::int64 RepaintCounter::totalPaintedPixels() const
{
    juce::int64 n = 0;
    for (const auto& e : all)
        n += e.paintedPixels;
    return n;
}

// An unwatched component gives 0, just like a silent one; entryOf tells them apart.
int RepaintCounter::requestsOf(const juce::Component& component) const
{
    for (const auto& e : all)
        if (e.component.getComponent() == &component)
            return e.requests;
    return 0;
}

const RepaintCounter::Entry* RepaintCounter::entryOf(const juce::Component& component) const
{
    for (const auto& e : all)
        if (e.component.getComponent() == &component)
            return &e;
    return nullptr;
}

juce::String RepaintCounter::partialRepaintMismatch(juce::Component& component, const juce::Image& before) const
{
    // Watched children are painted through their probes, so this comparison raises their paint
    // counts.
    const auto paintInto = [&component](juce::Image& image, const juce::RectangleList<int>* area) {
        juce::Graphics g(image);
        if (area != nullptr)
            g.reduceClipRegion(*area);
        component.paintEntireComponent(g, true);
    };
    juce::Image whole(juce::Image::ARGB, before.getWidth(), before.getHeight(), true, juce::SoftwareImageType());
    paintInto(whole, nullptr);
    // Images share their pixels when assigned, so without a real copy the clearing below would
    // alter the caller's picture.
    auto partial = before.createCopy();
    if (const auto* entry = entryOf(component); entry != nullptr && !entry->requestedArea.isEmpty())
    {
        // Without clearing, translucent parts would blend with the old pixels. With no requests,
        // the earlier picture is compared as it stands, which exposes a change nobody asked to
        // repaint.
        for (const auto& r : entry->requestedArea)
            partial.clear(r);
        paintInto(partial, &entry->requestedArea);
    }
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
            if (whole.getPixelAt(x, y) != partial.getPixelAt(x, y))
                return juce::String(x) + ", " + juce::String(y);
    return {};
}

int RepaintCounter::requestsWithin(const juce::Component& component) const
{
    int n = 0;
    for (const auto& e : all)
        if (auto* c = e.component.getComponent(); c != nullptr && (c == &component || component.isParentOf(c)))
            n += e.requests;
    return n;
}

int RepaintCounter::requestsOutside(const juce::Component& component) const
{
    return requestsOutside(std::vector<const juce::Component*> { &component });
}

int RepaintCounter::requestsOutside(const std::vector<const juce::Component*>& components) const
{
    int n = 0;
    for (const auto& e : all)
    {
        auto* c = e.component.getComponent();
        // A deleted component counts as outside, while requestsWithin skips it, so for one
        // component the two add up to totalRequests. An empty list leaves everything outside.
        const bool within = c != nullptr && std::any_of(components.begin(), components.end(), [c](const juce::Component* outer) {
                                return c == outer || outer->isParentOf(c);
                            });
        if (!within)
            n += e.requests;
    }
    return n;
}

juce::String RepaintCounter::report(int maxLines) const
{
    std::vector<const Entry*> asked;
    for (const auto& e : all)
        if (e.requests > 0 || e.paints > 0)
            asked.push_back(&e);
    // Equal entries keep the order they were watched in, parents before their children.
    std::stable_sort(asked.begin(), asked.end(), [](const Entry* a, const Entry* b) {
        return a->requests != b->requests ? a->requests > b->requests : a->paints > b->paints;
    });
    juce::String text;
    for (size_t i = 0; i < asked.size() && (int) i < maxLines; ++i)
        text << asked[i]->requests << " " << asked[i]->paints << " " << asked[i]->requestedPixels << " " << asked[i]->name << "\n";
    if ((int) asked.size() > maxLines)
        text << "... and " << (int) asked.size() - maxLines << " more\n";
    return text;
}

void RepaintCounter::run(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Checks about every 20 ms, so a quiet span of 50 is noticed after roughly 60. A changed count
// restarts the span but not the timeout.
bool RepaintCounter::waitForQuiet(int quietMs, int timeoutMs, const std::vector<const juce::Component*>& except)
{
    const auto requests = [this, &except] { return requestsOutside(except); };
    const auto started = juce::Time::getMillisecondCounter();
    auto quietSince = started;
    int seen = requests();
    for (;;)
    {
        // The unsigned differences below stay right when the millisecond counter wraps round to
        // zero.
        const auto now = juce::Time::getMillisecondCounter();
        if (const int n = requests(); n != seen)
        {
            seen = n;
            quietSince = now;
        }
        // Tested before the timeout, so a span completed just as time runs out still succeeds.
        if (now - quietSince >= (juce::uint32) quietMs)
            return true;
        if (now - started >= (juce::uint32) timeoutMs)
            return false;
        run(20);
    }
}
} // namespace vesk::test
