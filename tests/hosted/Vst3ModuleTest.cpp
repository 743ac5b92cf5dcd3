// Opens the built VST3 module directly, as a host's module loader does, and
// reads its factory: entry points, vendor, the two classes and their IDs.
// Hosts remember a plug-in by these class IDs; if they change, every saved
// project loses the instrument.
#include <gtest/gtest.h>

#include "pluginterfaces/base/ipluginbase.h"

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace
{
using GetFactoryFn = Steinberg::IPluginFactory* (*) ();
using ModuleEntryFn = bool (*)(void*);
using ModuleExitFn = bool (*)();

const char* const modulePath = VESK_VST3_BUNDLE_PATH "/Contents/x86_64-linux/VESK.so";

// A class ID read as the GUID it stands for: one 32-bit word, two 16-bit
// halves and eight bytes. The SDK stores the bytes in the COM order on
// Windows and in plain big-endian order elsewhere; this reads either.
struct Guid
{
    uint32_t data1;
    uint16_t data2, data3;
    std::array<uint8_t, 8> data4;

    bool operator==(const Guid& o) const
    {
        return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 && data4 == o.data4;
    }
};

Guid guidOf(const Steinberg::TUID cid)
{
    const auto* b = reinterpret_cast<const uint8_t*>(cid);
    Guid g {};
#if COM_COMPATIBLE
    g.data1 = (uint32_t) b[0] | (uint32_t) b[1] << 8 | (uint32_t) b[2] << 16 | (uint32_t) b[3] << 24;
    g.data2 = (uint16_t) (b[4] | b[5] << 8);
    g.data3 = (uint16_t) (b[6] | b[7] << 8);
#else
    g.data1 = (uint32_t) b[0] << 24 | (uint32_t) b[1] << 16 | (uint32_t) b[2] << 8 | (uint32_t) b[3];
    g.data2 = (uint16_t) (b[4] << 8 | b[5]);
    g.data3 = (uint16_t) (b[6] << 8 | b[7]);
#endif
    std::memcpy(g.data4.data(), b + 8, 8);
    return g;
}

std::ostream& operator<<(std::ostream& os, const Guid& g)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-", g.data1, g.data2, g.data3);
    os << text;
    for (auto byte : g.data4)
    {
        std::snprintf(text, sizeof(text), "%02X", byte);
        os << text;
    }
    return os;
}

// The last eight bytes carry the manufacturer code and the plug-in code.
constexpr std::array<uint8_t, 8> codes { 'A', 'r', 'd', 'v', 'V', 'e', 's', 'k' };
const Guid componentId { 0xABCDEF01, 0x9182, 0xFAEB, codes };
const Guid controllerId { 0xABCDEF01, 0x1234, 0xABCD, codes };

class Vst3Module : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handle = ::dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
    }

    void TearDown() override
    {
        if (handle != nullptr)
            ::dlclose(handle);
    }

    template <typename Fn>
    Fn symbol(const char* name) const
    {
        return reinterpret_cast<Fn>(::dlsym(handle, name));
    }

    void* handle = nullptr;
};
} // namespace

TEST_F(Vst3Module, ExportsTheFactoryAndThePlatformsModuleEntryPoints)
{
    EXPECT_NE(symbol<GetFactoryFn>("GetPluginFactory"), nullptr);
#if defined(__linux__)
    // A Linux VST3 module is opened and closed through ModuleEntry and
    // ModuleExit; InitDll and ExitDll are the Windows names of the pair.
    EXPECT_NE(symbol<ModuleEntryFn>("ModuleEntry"), nullptr);
    EXPECT_NE(symbol<ModuleExitFn>("ModuleExit"), nullptr);
    EXPECT_EQ(symbol<void*>("InitDll"), nullptr);
    EXPECT_EQ(symbol<void*>("ExitDll"), nullptr);
#else
    EXPECT_NE(symbol<void*>("InitDll"), nullptr);
    EXPECT_NE(symbol<void*>("ExitDll"), nullptr);
#endif
}

TEST_F(Vst3Module, FactoryOffersTheComponentAndTheControllerUnderTheirIds)
{
    auto moduleEntry = symbol<ModuleEntryFn>("ModuleEntry");
    auto moduleExit = symbol<ModuleExitFn>("ModuleExit");
    auto getFactory = symbol<GetFactoryFn>("GetPluginFactory");
    ASSERT_NE(moduleEntry, nullptr);
    ASSERT_NE(moduleExit, nullptr);
    ASSERT_NE(getFactory, nullptr);
    ASSERT_TRUE(moduleEntry(handle));

    Steinberg::IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), Steinberg::kResultOk);
    EXPECT_STREQ(info.vendor, "Ardenvale");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(factory->queryInterface(Steinberg::IPluginFactory2_iid, reinterpret_cast<void**>(&factory2)),
              Steinberg::kResultOk);
    ASSERT_NE(factory2, nullptr);

    ASSERT_EQ(factory->countClasses(), 2);
    bool sawComponent = false, sawController = false;
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 cls;
        ASSERT_EQ(factory2->getClassInfo2(i, &cls), Steinberg::kResultOk);
        const std::string category = cls.category;
        SCOPED_TRACE("class " + std::to_string(i) + ": " + category);

        EXPECT_STREQ(cls.name, "VESK");
        EXPECT_STREQ(cls.vendor, "Ardenvale");
        EXPECT_STREQ(cls.version, "0.1.0");
        EXPECT_EQ(cls.cardinality, (Steinberg::int32) Steinberg::PClassInfo::kManyInstances);

        // The first interface's plain record says the same.
        Steinberg::PClassInfo plain;
        ASSERT_EQ(factory->getClassInfo(i, &plain), Steinberg::kResultOk);
        EXPECT_EQ(guidOf(plain.cid), guidOf(cls.cid));

        if (category == "Audio Module Class")
        {
            sawComponent = true;
            EXPECT_STREQ(cls.subCategories, "Instrument|Synth");
            EXPECT_EQ(guidOf(cls.cid), componentId);
#if !COM_COMPATIBLE
            // Here the stored bytes are the fields in plain big-endian order.
            const uint8_t bytes[16] = { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB,
                                        'A',  'r',  'd',  'v',  'V',  'e',  's',  'k' };
            EXPECT_EQ(std::memcmp(cls.cid, bytes, 16), 0);
#endif
        }
        else if (category == "Component Controller Class")
        {
            sawController = true;
            EXPECT_EQ(guidOf(cls.cid), controllerId);
        }
        else
        {
            ADD_FAILURE() << "unexpected class category";
        }
    }
    EXPECT_TRUE(sawComponent);
    EXPECT_TRUE(sawController);

    factory2->release();
    factory->release();
    EXPECT_TRUE(moduleExit());
}
