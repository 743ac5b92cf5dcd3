// Loads the Windows VESK.vst3 module the way a VST3 host does and checks what
// a host sees before it shows the instrument: the module's entry points, the
// factory's vendor, its two classes with their categories and class IDs, and
// that the audio component can be created and reports its buses.
//
// Usage (under Wine or on Windows): vesk_vst3_probe.exe <path to the .vst3 DLL>
// Exits with 0 when every check passes.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"

using namespace Steinberg;

namespace
{
// Counted by check() and turned into the exit code at the end, so one failed check does not hide
// the results of later ones.
int failures = 0;

void check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    // Flushed line by line, so that if the module crashes the process, the output still shows the
    // last check reached.
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

// The 16 bytes of a class ID in the COM layout: a little-endian 32-bit word,
// two little-endian 16-bit halves of the second word, then the last eight
// bytes (two four-character codes) in reading order.
struct ExpectedClassId
{
    uint32 word1, word2;
    // Eight characters plus the literal's terminator; toBytes copies only the eight.
    char codes[9];

    // For componentId, word1 0xABCDEF01 becomes 01 EF CD AB, and word2 0x9182FAEB becomes 82 91 EB
    // FA: the upper half comes first, each half with its low byte leading.
    void toBytes(unsigned char out[16]) const
    {
        const unsigned char bytes[16] = {
            (unsigned char)(word1 & 0xff), (unsigned char)((word1 >> 8) & 0xff),
            (unsigned char)((word1 >> 16) & 0xff), (unsigned char)((word1 >> 24) & 0xff),
            (unsigned char)((word2 >> 16) & 0xff), (unsigned char)((word2 >> 24) & 0xff),
            (unsigned char)(word2 & 0xff), (unsigned char)((word2 >> 8) & 0xff),
            (unsigned char)codes[0], (unsigned char)codes[1], (unsigned char)codes[2], (unsigned char)codes[3],
            (unsigned char)codes[4], (unsigned char)codes[5], (unsigned char)codes[6], (unsigned char)codes[7]};
        std::memcpy(out, bytes, 16);
    }

    bool matches(const TUID cid) const
    {
        unsigned char expected[16];
        toBytes(expected);
        return std::memcmp(expected, cid, 16) == 0;
    }
};

// The two IDs differ only in word2, so that word alone tells the component from its controller.
const ExpectedClassId componentId{0xABCDEF01u, 0x9182FAEBu, "ArdvVesk"};
const ExpectedClassId controllerId{0xABCDEF01u, 0x1234ABCDu, "ArdvVesk"};

std::string hex(const TUID cid)
{
    std::string s;
    char buf[4];
    for (int i = 0; i < 16; ++i)
    {
        // The inner cast stops sign extension: where char is signed, a byte 0xAB would otherwise
        // widen to FFFFFFAB and be cut to "FFF" by the four-byte buffer.
        std::snprintf(buf, sizeof(buf), "%02X", (unsigned)(unsigned char)cid[i]);
        s += buf;
    }
    return s;
}

// The factory's text fields have a fixed size, so the length search stops at the field's end even
// when no terminator is found.
std::string text(const char8* s, size_t size)
{
    return std::string(s, strnlen(s, size));
}

// Compares UTF-16 text with ASCII unit by unit. A shorter s differs at its own terminator, before
// the loop can run past it, and the final test rejects a longer one such as "Output 2".
bool sameText(const Vst::String128 s, const char* ascii)
{
    size_t i = 0;
    for (; ascii[i] != 0; ++i)
        if (s[i] != (Vst::TChar)ascii[i])
            return false;
    return s[i] == 0;
}

// Takes one component through its life in the order VST3 expects: create, initialise, query the
// buses, terminate, release. A failed creation ends the function early, as there is no object to
// ask.
void checkComponentInstance(IPluginFactory* factory, const TUID cid)
{
    void* object = nullptr;
    const bool created = factory->createInstance(cid, Vst::IComponent_iid, &object) == kResultOk
                         && object != nullptr;
    check(created, "the audio component can be created");
    if (!created)
        return;

    // The cast from void* is valid because createInstance was asked for exactly this interface;
    // the caller now owns one reference.
    auto* component = static_cast<Vst::IComponent*>(object);
    check(component->initialize(nullptr) == kResultOk, "the audio component initialises");

    check(component->getBusCount(Vst::kAudio, Vst::kInput) == 0, "no audio input bus");
    check(component->getBusCount(Vst::kAudio, Vst::kOutput) == 1, "one audio output bus");
    check(component->getBusCount(Vst::kEvent, Vst::kInput) == 1, "one MIDI (event) input bus");

    Vst::BusInfo bus{};
    // The bus fields are read only after a successful call; otherwise the zeroed struct would be
    // judged as if the component had filled it.
    if (component->getBusInfo(Vst::kAudio, Vst::kOutput, 0, bus) == kResultOk)
    {
        check(bus.channelCount == 2, "the output bus is stereo");
        check(sameText(bus.name, "Output"), "the output bus is called \"Output\"");
    }
    else
    {
        check(false, "the output bus describes itself");
    }

    check(component->terminate() == kResultOk, "the audio component terminates");
    component->release();
}
} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 marks wrong usage, apart from the 1 for a failed probe.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <VESK.vst3 module>\n", argv[0]);
        return 2;
    }

    HMODULE module = LoadLibraryA(argv[1]);
    check(module != nullptr, std::string("LoadLibrary ") + argv[1]);
    if (module == nullptr)
    {
        std::printf("error %lu\n", (unsigned long)GetLastError());
        return 1;
    }

    using BoolEntry = bool (*)();
    using FactoryEntry = IPluginFactory*(PLUGIN_API*)();
    // GetProcAddress returns null for a missing export, so the three pointers are tested before
    // the first call through them.
    auto initDll = reinterpret_cast<BoolEntry>(reinterpret_cast<void*>(GetProcAddress(module, "InitDll")));
    auto exitDll = reinterpret_cast<BoolEntry>(reinterpret_cast<void*>(GetProcAddress(module, "ExitDll")));
    // PLUGIN_API sets the calling convention and must match the export; on 32-bit Windows a
    // mismatch would upset the stack.
    auto getFactory = reinterpret_cast<FactoryEntry>(
        reinterpret_cast<void*>(GetProcAddress(module, "GetPluginFactory")));

    check(initDll != nullptr, "exports InitDll");
    check(exitDll != nullptr, "exports ExitDll");
    check(getFactory != nullptr, "exports GetPluginFactory");
    // Tested only after all three checks, so one run names each missing export.
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
        return 1;

    // Module initialisation has to come before the factory is requested, and ExitDll is its
    // counterpart at the end.
    check(initDll(), "InitDll succeeds");

    IPluginFactory* factory = getFactory();
    check(factory != nullptr, "GetPluginFactory returns a factory");
    if (factory == nullptr)
        return 1;

    // Zeroed first, so a failed getFactoryInfo leaves an empty vendor and the comparison below
    // fails instead of reading leftover memory.
    PFactoryInfo info{};
    check(factory->getFactoryInfo(&info) == kResultOk, "getFactoryInfo");
    const auto vendor = text(info.vendor, sizeof(info.vendor));
    check(vendor == "Ardenvale", "factory vendor is \"Ardenvale\" (got \"" + vendor + "\")");

    void* factory2Object = nullptr;
    // Success adds a reference to the factory, which the release near the end of main gives back.
    // On failure factory2 is null, and the later uses test for that.
    const bool hasFactory2 = factory->queryInterface(IPluginFactory2_iid, &factory2Object) == kResultOk
                             && factory2Object != nullptr;
    check(hasFactory2, "the factory offers IPluginFactory2");
    auto* factory2 = static_cast<IPluginFactory2*>(factory2Object);

    const int32 count = factory->countClasses();
    check(count == 2, "the factory has two classes (got " + std::to_string(count) + ")");

    int components = 0, controllers = 0;
    // Keeps the component's ID beyond the loop, since classInfo lasts for one pass only.
    TUID componentCid{};
    for (int32 i = 0; i < count; ++i)
    {
        PClassInfo classInfo{};
        if (factory->getClassInfo(i, &classInfo) != kResultOk)
        {
            check(false, "getClassInfo " + std::to_string(i));
            continue;
        }

        const auto category = text(classInfo.category, sizeof(classInfo.category));
        const auto name = text(classInfo.name, sizeof(classInfo.name));
        std::printf("     class %d: \"%s\" \"%s\" %s\n", (int)i, category.c_str(), name.c_str(),
                    hex(classInfo.cid).c_str());

        if (category == "Audio Module Class")
        {
            ++components;
            std::memcpy(componentCid, classInfo.cid, sizeof(TUID));
            check(componentId.matches(classInfo.cid), "audio component class ID");
            check(name == "VESK", "audio component is named \"VESK\"");

            PClassInfo2 info2{};
            // Without IPluginFactory2 the && stops before the call, and the else branch records a
            // failure, so the missing details are not passed over.
            if (factory2 != nullptr && factory2->getClassInfo2(i, &info2) == kResultOk)
            {
                const auto subCategories = text(info2.subCategories, sizeof(info2.subCategories));
                const auto version = text(info2.version, sizeof(info2.version));
                check(subCategories == "Instrument|Synth",
                      "audio component sub-categories are \"Instrument|Synth\" (got \"" + subCategories + "\")");
                check(version == "0.1.0", "audio component version is \"0.1.0\" (got \"" + version + "\")");
            }
            else
            {
                check(false, "getClassInfo2 for the audio component");
            }
        }
        else if (category == "Component Controller Class")
        {
            ++controllers;
            check(controllerId.matches(classInfo.cid), "edit controller class ID");
        }
        else
        {
            check(false, "unexpected class category \"" + category + "\"");
        }
    }

    // The total alone is not enough: two audio classes and no controller would also give a count
    // of 2.
    check(components == 1, "exactly one audio component class");
    check(controllers == 1, "exactly one edit controller class");

    // With no component the saved ID is still zero, and with several it is just the last one seen,
    // so an instance is tried only for exactly one.
    if (components == 1)
        checkComponentInstance(factory, componentCid);

    // Both references must go before ExitDll and FreeLibrary, because the code that release() runs
    // lives inside the module.
    if (factory2 != nullptr)
        factory2->release();
    factory->release();

    check(exitDll(), "ExitDll succeeds");
    FreeLibrary(module);

    std::printf("%s\n", failures == 0 ? "VST3 probe: every check passed" : "VST3 probe: FAILED");
    return failures == 0 ? 0 : 1;
}
