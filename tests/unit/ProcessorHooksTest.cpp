/*
 * Runs the processor with and without the services held in veskProcessorHooks(), which decide
 * whether a startup file is applied and which editor is created. The fixture first writes a
 * startup file with the chorus amount at 0.7, and each test then builds its own processor. The
 * hooks are shared state, so they are put back after every test.
 */
#include "editor/VeskEditor.h"
#include "processor/VeskProcessor.h"
#include "processor/VeskProcessorHooks.h"
#include "style/StartupFiles.h"
#include "support/StateSupport.h"
#include "support/TestSupport.h"

using namespace vesk::test;

namespace
{
// A "default.start" that turns the chorus amount up, written by a processor.
class ProcessorHooksTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        auto source = makeProcessor();
        setParam(*source, "chorusAmt", 0.7f);
        home->veskFolder().createDirectory();
        ASSERT_TRUE(source->getFullState().createXml()->writeTo(getDefaultStartFile()));
    }

    void TearDown() override
    {
        // Without this, the emptied hooks would carry over into later tests.
        veskProcessorHooks() = saved;
        ProcessorTest::TearDown();
    }

    VeskProcessorHooks saved = veskProcessorHooks();
};
} // namespace

TEST_F(ProcessorHooksTest, InstalledServicesApplyTheStartupFileAndGiveTheInstrumentsEditor)
{
    processor = makeProcessor();
    EXPECT_NEAR(rawParam(*processor, "chorusAmt"), 0.7f, 1e-6f);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
    EXPECT_NE(dynamic_cast<VeskEditor*>(editor.get()), nullptr);
}

TEST_F(ProcessorHooksTest, WithoutHooksNoStartupFileIsReadAndTheGenericEditorIsOffered)
{
    // Must come before construction, where the startup file is applied.
    veskProcessorHooks() = {};
    processor = makeProcessor();
    EXPECT_FLOAT_EQ(rawParam(*processor, "chorusAmt"), 0.0f);
    EXPECT_TRUE(processor->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(dynamic_cast<VeskEditor*>(editor.get()), nullptr);
}
