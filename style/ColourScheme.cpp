/*
 * Moves the user's colours between the running editor and a text file through a table of rows,
 * which hold getters and setters instead of colours. Saving turns what the getters return into
 * lines. Loading runs the resets, collects the usable lines in a map, hands the rows the colours
 * found under their ids and finishes with the after-load steps. Rows and steps must be registered
 * before a load, since apply sees only those present by then. The key functions at the end supply
 * names for rows but add none themselves.
 */
#include "style/ColourScheme.h"

#include "modulation/DebugLog.h"
#include "modulation/ModRouter.h"
#include "modulation/ModTargets.h"
#include "style/PresetFiles.h"
#include "style/StartupFiles.h"
#include "style/UiColours.h"

#include <map>

juce::File getColourSchemeFile() { return getVeskFolder().getChildFile("colours.start"); }

namespace
{
void logColours(const char* message)
{
    if (DebugLog::wants("colours"))
        DebugLog::getInstance().log("colours", message);
}

// Leading blanks, an optional sign and digits, as far as they go; text with
// no digits reads as 0. False when the number does not fit a 32-bit int, so
// an outside file can never overflow the reader.
bool readDecimal(const juce::String& text, int& out)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    int64_t value = 0;
    while (p.isDigit())
    {
        value = value * 10 + (int64_t) (p.getAndAdvance() - '0');
        // Checked after every digit, so a long run of digits stops here well before the 64-bit
        // value can overflow. One more than the 32-bit maximum is let through because -2147483648
        // is valid; without the minus sign, the check after the loop rejects it.
        if (value > (int64_t) std::numeric_limits<int32_t>::max() + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return false;
    // Written only on success; after a failure the caller's variable keeps its old value.
    out = (int) value;
    return true;
}

juce::String rowId(const juce::String& prefix, const juce::String& key) { return prefix + key; }

bool isTrue(const std::function<bool()>& f) { return !f || f(); }
} // namespace

void ColourScheme::add(const juce::String& prefix, const juce::String& key, std::function<juce::Colour()> get,
                       std::function<void(juce::Colour)> set, std::function<bool()> present)
{
    // The same condition goes to writing and loading. A row that needs two different ones has to
    // be added as a whole ColourSchemeRow.
    rows.push_back({ prefix, key, std::move(get), std::move(set), present, present });
}

void ColourScheme::addField(const juce::String& prefix, const juce::String& key, juce::Colour& field,
                            std::function<void()> changed, std::function<bool()> present)
{
    // Both functions hold a reference to the field, so it must outlive the scheme. The getter
    // reads it at save time and thus sees later changes.
    add(prefix, key, [&field] { return field; },
        [&field, changed](juce::Colour c)
        {
            field = c;
            if (changed)
                changed();
        },
        std::move(present));
}

juce::StringArray ColourScheme::lines() const
{
    juce::StringArray out;
    // Opaque colours come out negative because the top bit of the ARGB word is set: 0xFF42A5F5
    // under "P:" and "globalBlue" gives "P:globalBlue=-12409355".
    for (const auto& row : rows)
        if (row.get && isTrue(row.writtenIf))
            out.add(row.prefix + row.key + "=" + juce::String((int) row.get().getARGB()));
    return out;
}

juce::String ColourScheme::text() const
{
    return lines().joinIntoString("\n");
}

bool ColourScheme::saveToDisk() const
{
    logColours("saveColoursToDisk called");
    auto file = getColourSchemeFile();
    file.getParentDirectory().createDirectory();
    // The last argument turns the line feeds of text() into CR LF on disk.
    return file.replaceWithText(text(), false, false, "\r\n");
}

void ColourScheme::apply(const juce::String& schemeText) const
{
    juce::StringArray fileLines;
    fileLines.addLines(schemeText);

    // Has to precede the setters, or it would wipe out colours that were just loaded.
    for (const auto& reset : resets)
        reset();

    // Every usable line by row id; a later line for the same id wins.
    std::map<juce::String, juce::Colour> colours;
    static const char* const prefixes[] = { "S:", "K:", "D:", "B:", "E:", "P:" };
    for (const auto& line : fileLines)
    {
        juce::String prefix, key, value;
        for (auto* p : prefixes)
            if (line.startsWith(p))
                prefix = p;

        // Every prefix is two characters long, so cutting two leaves the key, "=" and the value.
        const auto body = prefix.isEmpty() ? line : line.substring(2);
        const int eq = body.indexOfChar('=');
        if (eq < 0)
            continue;
        key = body.substring(0, eq);
        int argb = 0;
        // Zero is skipped as well, which also covers values without digits: "K:gain=abc" reads as
        // 0 and leaves the gain colour alone.
        if (!readDecimal(body.substring(eq + 1), argb) || argb == 0)
            continue;

        // Source lines, with or without their prefix, are keyed by number.
        if (prefix.isEmpty() || prefix == "S:")
        {
            int source = 0;
            if (!readDecimal(key, source) || source < 0 || source > 42)
                continue;
            prefix = "S:";
            // Writing the number out again gives one spelling per source, so "7=-1", "S:7=-1" and
            // "S:07=-1" all land on the id "S:7", the form addSourceColourRows uses.
            key = juce::String(source);
        }
        colours[rowId(prefix, key)] = juce::Colour((juce::uint32) argb);
    }

    // Walking the rows instead of the map lets several rows with one key receive the same colour,
    // and drops lines that no row claims. A row without a line keeps its current colour, or the
    // one a reset gave it.
    for (const auto& row : rows)
    {
        if (!row.set || !isTrue(row.loadedIf))
            continue;
        auto found = colours.find(rowId(row.prefix, row.key));
        if (found != colours.end())
            row.set(found->second);
    }

    for (const auto& push : afterLoads)
        push();
}

void ColourScheme::loadFromDisk() const
{
    logColours("loadColoursFromDisk called");
    auto file = getColourSchemeFile();
    if (!file.existsAsFile())
    {
        // Reached when no scheme has been saved yet. The default palette is copied into place, so
        // later loads find a file and skip this step.
        auto seed = getPalettesFolder().getChildFile("default.veskpalette");
        if (!seed.existsAsFile())
        {
            logColours("  file not found, no default palette");
            return;
        }
        file.getParentDirectory().createDirectory();
        seed.copyFileTo(file);
        logColours("  first open \xe2\x80\x94 loaded default palette");
    }
    apply(file.loadFileAsString());
}

void addSourceColourRows(ColourScheme& scheme, ModRouter& router)
{
    // The count matches the 0 to 42 range that apply accepts for source lines; the two have to
    // change together. The number is captured by value and the router by reference, so the router
    // must outlive the scheme.
    for (int n = 0; n < 43; ++n)
        scheme.add("S:", juce::String(n), [&router, n] { return juce::Colour(router.getSourceColour(n)); },
                   [&router, n](juce::Colour c) { router.setSourceColour(n, c.getARGB()); });
}

void addGlobalPolarityRows(ColourScheme& scheme)
{
    // Without this, a file that lacks the two lines would leave the pair as the previously loaded
    // scheme had set it.
    scheme.addReset([]
    {
        globalBlue = juce::Colour(0xFF42A5F5u);
        globalRed = juce::Colour(0xFFFF5252u);
    });
    scheme.addField("P:", "globalBlue", globalBlue);
    scheme.addField("P:", "globalRed", globalRed);
}

namespace colourkeys
{
const juce::StringArray& fixedKnobKeys()
{
    // The magnet macros and the bases they move come in the order of the
    // target table's magnet macro list; the rest is the file's own order.
    static const juce::StringArray keys = [] {
        using vesk::modtargets::magnetMacros;
        // Built once, on the first call, and handed out by reference afterwards. The order here
        // sets the order of the lines in a saved file; loading goes by key and doesn't depend on
        // it.
        juce::StringArray k {
            "pitch", "gain", "cutoff", "reso", "drive", "morph", "slope", "dryWet",
            "pfCycleSkip", "pfCurvature", "pfCutoff", "pfReso", "pfDryWet",
            "chorusAmt", "chorusDetune", "chorusRate", "chorusFilter",
            "delayFb", "delayMix", "delayMs", "delayPP", "delayPhaseInv", "delayFilter",
            "reverbSize", "reverbPreDelay", "reverbDamp", "reverbMix",
            "efCutoff", "efReso", "efDrive", "efMorph", "efSlope", "efDryWet", "efVowel", "efFormantShift",
            "lfoSpeedScale", "lfoDepthScale", "magSpeedScale", "envSpeedScale", "envDepthScale", "allSpeed", "allDepth",
            "allSpeedDepth",
            "glide", "macro1",
        };
        // The macro table is walked twice, here for the macros' own ids and further down for the
        // bases they move. A new entry in that table therefore adds a key in both places.
        for (const auto& macro : magnetMacros)
            k.add(macro.macroId);
        k.addArray({
            "magZoom", "magCenter", "magAbsolute", "macroMacro",
            "panSplit", "splitDetune", "oct2Up", "oct2Detune", "pan12", "pan12Detune",
            "tanhDrive", "tanhMix", "straighten",
            "magForce", "magDelay",
            "subMix", "sub2Mix", "subSource",
            "detune", "spread",
            "zoomY", "zoomX", "phaseGlobal", "centerX", "warpX", "centerY", "noise", "flipPan", "vowel", "formantShift",
        });
        for (const auto& macro : magnetMacros)
            k.add(vesk::modtargets::magnetBase(macro.param));
        k.addArray({
            "attraction", "repulsion", "friction", "actionDepth", "actionSmooth",
            "sourceDepth", "source2Depth", "source3Depth", "source4Depth",
            "mainVol", "looperScrub",
        });
        return k;
    }();
    return keys;
}

namespace
{
juce::StringArray numbered(const char* stem, int n, std::initializer_list<const char*> suffixes)
{
    juce::StringArray keys;
    // The number goes between stem and suffix: "ss", 3 and "Speed" make "ss3Speed". It is not
    // range-checked, so a caller passing 0 gets keys such as "ss0Speed".
    for (auto* s : suffixes)
        keys.add(stem + juce::String(n) + s);
    return keys;
}
} // namespace

juce::StringArray stepSequencerKnobKeys(int n) { return numbered("ss", n, { "Speed", "Depth", "Swing", "Smooth" }); }
juce::StringArray waveFollowerKnobKeys(int n) { return numbered("wf", n, { "Depth", "Smooth" }); }
juce::StringArray envelopeKnobKeys(int n) { return numbered("env", n, { "Attack", "Decay", "Sustain", "Release", "Depth" }); }
juce::StringArray lfoKnobKeys(int n) { return numbered("lfo", n, { "Speed", "Depth", "Phase", "Exp" }); }
// For 2 this gives "eo2Blend", "eo2Detune", "eo2Pan" and "eo2MainVoice". These strings are the
// keys in saved files, so renaming a suffix makes existing lines for it go unclaimed.
juce::StringArray extraOscKnobKeys(int n) { return numbered("eo", n, { "Blend", "Detune", "Pan", "MainVoice" }); }
} // namespace colourkeys
