// The preset's name and category cross threads both ways: the browsers write
// and read them on the message thread while a host saves and restores whole
// states from its own thread. Run under ThreadSanitizer in CI, where a copy
// of either text meeting an assignment is a report.
#include "support/InterfaceFixture.h"

#include "processor/VeskProcessor.h"
#include "style/CompactPresetBrowser.h"
#include "style/PresetBrowser.h"
#include "style/PresetFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vesk::test::InterfaceTest;

namespace
{
class PresetIdentityThreadTest : public InterfaceTest
{
};

juce::MemoryBlock stateNamed(VeskProcessor& p, const juce::String& name, const juce::String& category)
{
    auto tree = p.getFullState();
    tree.setProperty("presetName", name, nullptr);
    tree.setProperty("presetCategory", category, nullptr);
    juce::MemoryBlock blob;
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    return blob;
}

// The name and category a saved state carries, as "name/category".
juce::String identityIn(const juce::MemoryBlock& blob)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
        return "unreadable";
    return xml->getStringAttribute("presetName") + "/" + xml->getStringAttribute("presetCategory");
}
} // namespace

TEST_F(PresetIdentityThreadTest, TheHostSavesAndRestoresFromAnotherThreadWhileTheBrowsersSaveAndSync)
{
    auto& p = proc();
    const juce::MemoryBlock hostStates[] = { stateNamed(p, "Host Pad", "Pad"), stateNamed(p, "Host Lead", "Lead") };
    // Each name only ever comes with its own category.
    const juce::StringArray pairs { "Host Pad/Pad", "Host Lead/Lead", "Mine Bass/Bass", "Mine Keys/Keys" };

    juce::Component editorStandIn;
    editorStandIn.setSize(800, 700);
    PresetBrowser browser;
    browser.open(p, editorStandIn);
    CompactPresetBrowser compact;
    compact.attach(p, editorStandIn);
    const auto folder = getPresetsFolder();
    folder.createDirectory();

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::atomic<bool> torn { false };
    std::thread host([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            juce::MemoryBlock saved;
            p.getStateInformation(saved);
            const auto identity = identityIn(saved);
            if (identity != "/" && !pairs.contains(identity))
                torn.store(true);
            p.setStateInformation(hostStates[i % 2].getData(), (int) hostStates[i % 2].getSize());
            restores.fetch_add(1);
        }
    });

    // The user saves under two names in turn; the header follows each time.
    const auto until = juce::Time::getMillisecondCounter() + 60000;
    for (int i = 0; (i < 20 || restores.load() < 8) && juce::Time::getMillisecondCounter() < until; ++i)
    {
        const bool keys = i % 2 == 1;
        browser.categoryBox.setSelectedId(presetCategoryIndex(keys ? "Keys" : "Bass") + 1, juce::dontSendNotification);
        const juce::String name = keys ? "Mine Keys" : "Mine Bass";
        browser.writePresetFile(name, folder.getChildFile(name + ".veskpreset"));
        compact.syncToCurrentPreset();
        browser.open(p, editorStandIn);
    }
    stop.store(true);
    host.join();

    EXPECT_GE(restores.load(), 8);
    EXPECT_FALSE(torn.load()) << "a saved state carried a name with another preset's category";
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*.veskpreset"))
    {
        juce::MemoryBlock written;
        ASSERT_TRUE(file.loadFileAsData(written));
        EXPECT_TRUE(pairs.contains(identityIn(written))) << file.getFileName() << ": " << identityIn(written);
    }
}

TEST_F(PresetIdentityThreadTest, ACopyNeverMeetsAnAssignmentFromAnotherThread)
{
    auto& p = proc();
    std::atomic<bool> stop { false };
    std::thread host([&] {
        for (int i = 0; !stop.load(); ++i)
            p.setPresetIdentity({ "Preset " + juce::String(i), "Category " + juce::String(i) });
    });
    int torn = 0;
    for (int k = 0; k < 100000; ++k)
    {
        const auto identity = p.getPresetIdentity();
        if (identity.name.fromFirstOccurrenceOf(" ", false, false) != identity.category.fromFirstOccurrenceOf(" ", false, false))
            ++torn;
    }
    stop.store(true);
    host.join();
    EXPECT_EQ(torn, 0) << "a name came with another preset's category";
}
