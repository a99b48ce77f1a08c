/*
 * Switches four solo parameters of a real processor and checks that one button reads 1 only while
 * all four are on, leaving the group parameter it was also given unchanged. Changes made on the
 * test's own thread are read back directly; the one made on a second thread is waited for by
 * running the message loop.
 */
#include "widgets/QV_ModuleStateButton.h"

#include "processor/ProcessorTestHost.h"
#include "support/WaitLimits.h"
#include "widgets/GUIAttachment.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class ModuleStateButtonTest : public ::testing::Test
{
protected:
    ModuleStateButtonTest()
    {
        std::array<juce::RangedAudioParameter*, 4> solos{};
        // Module numbers start at 1 and slots at 0, so "voice3solo" goes into slot 2.
        for (int n = 1; n <= 4; ++n)
            solos[static_cast<std::size_t> (n - 1)] = &vorda::test::hostParameter (*processor, solo (n));
        key.setParameters (processor->getParameterState(), "LowerModuleSolo", solos);
    }

    static juce::String solo (int moduleNumber) { return "voice" + juce::String (moduleNumber) + "solo"; }
    void setSolo (int moduleNumber, bool on)
    {
        vorda::test::setParameter (*processor, solo (moduleNumber), on ? 1.0f : 0.0f);
    }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 256);
    // Declared last and so destroyed first, while the processor whose parameters it was given
    // still exists.
    QV_ModuleStateButton key;
};

TEST_F (ModuleStateButtonTest, ShowsOnOnlyWhileAllFourModulesAreOnAndLeavesTheGroupParameterAlone)
{
    const float groupBefore = vorda::test::plainValue (*processor, "LowerModuleSolo");
    EXPECT_FLOAT_EQ (key.getValue(), 0.0f) << "all four off";

    for (int n = 1; n <= 3; ++n)
        setSolo (n, true);
    EXPECT_FLOAT_EQ (key.getValue(), 0.0f) << "on, on, on, off";

    setSolo (4, true);
    EXPECT_FLOAT_EQ (key.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (vorda::test::plainValue (*processor, "LowerModuleSolo"), groupBefore);

    setSolo (2, false);
    EXPECT_FLOAT_EQ (key.getValue(), 0.0f);
}

class ModuleStateButtonConcurrencyTest : public ModuleStateButtonTest
{
};

TEST_F (ModuleStateButtonConcurrencyTest, ChangesFromAnotherThreadArriveOnTheMessageThread)
{
    for (int n = 1; n <= 3; ++n)
        setSolo (n, true);
    // Three modules are already on, so the thread's single change is the one that must turn the
    // button on.
    std::thread automation ([this] { setSolo (4, true); });
    vorda::test::joinWithinLimit (automation, "the automation thread");
    vorda::test::loopMessagesUntil ([this] { return key.getValue() == 1.0f; });
    EXPECT_FLOAT_EQ (key.getValue(), 1.0f);
}
} // namespace
