/*
 * Changes pressure amounts on a real processor and checks which knobs' second rings follow in
 * normal, group and offset mode. The handler under test receives the parameter state, a grid of
 * knob pointers and a function that tells whether a module is locked. Changes on the test's thread
 * are read from the rings directly, while a change from another thread must wait for the message
 * loop.
 */
#include "widgets/VORDA_ATCoronaHandler.h"

#include "processor/ProcessorTestHost.h"
#include "support/WaitLimits.h"
#include "widgets/QVJuce_VORDA_Knobs.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
using vorda::test::setParameter;

// Forty ring knobs (five amounts on eight modules) on the real processor, whose link groups follow
// "EditMode" as in the instrument.
class CoronaHandlerTest : public ::testing::Test
{
protected:
    // Rows of the ring grid: "V1MPressureTrim" is row 2 and "AmpPressureTrim" row 0. The thread
    // test uses row 4 for "LFORatePressureTrim".
    static constexpr int v1m = 2, amp = 0;

    CoronaHandlerTest()
    {
        for (std::size_t amount = 0; amount < rings.size(); ++amount)
            for (std::size_t module = 0; module < rings[amount].size(); ++module)
                rings[amount][module] = &knobs[amount * 8 + module];
    }

    static juce::String id (int moduleNumber, const char* suffix)
    {
        return "voice" + juce::String (moduleNumber) + suffix;
    }

    std::unique_ptr<VORDA_ATCoronaHandler> makeHandler()
    {
        // The handler asks with an index from 0, while parameter ids count modules from 1. The set
        // is looked up at each call, so a test can lock a module after making the handler.
        return std::make_unique<VORDA_ATCoronaHandler> (processor->getParameterState(), rings,
                                                        [this] (int index) { return lockedModules.count (index) > 0; });
    }

    float ring (int amount, int moduleNumber)
    {
        return knobs[static_cast<std::size_t> (amount * 8 + moduleNumber - 1)].getSecondRingAmount();
    }

    void setEditMode (int mode) { setParameter (*processor, "EditMode", static_cast<float> (mode)); }

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<VordaAudioProcessor> processor = vorda::test::makeProcessor (48000.0, 256);
    std::array<QVJuce_VORDA_SmallKnob, 40> knobs;
    VORDA_ATCoronaHandler::RingKnobs rings{};
    std::set<int> lockedModules;
};

TEST_F (CoronaHandlerTest, NormalModeShowsAChangeOnItsOwnModuleOnly)
{
    auto handler = makeHandler();
    setParameter (*processor, id (3, "V1MPressureTrim"), 0.4f);
    for (int n = 1; n <= 8; ++n)
        EXPECT_FLOAT_EQ (ring (v1m, n), n == 3 ? 0.4f : 0.0f) << n;
}

TEST_F (CoronaHandlerTest, GroupModeShowsAChangeOnEveryUnlockedModule)
{
    auto handler = makeHandler();
    lockedModules.insert (5); // module 6
    setEditMode (0);
    setParameter (*processor, id (3, "V1MPressureTrim"), 0.4f);
    for (int n = 1; n <= 8; ++n)
        EXPECT_FLOAT_EQ (ring (v1m, n), n == 6 ? 0.0f : 0.4f) << n;
}

TEST_F (CoronaHandlerTest, OffsetModeMovesEveryRingByTheSameStep)
{
    const float start[] = {0.0f, 0.1f, 0.4f, -0.2f, 0.3f, 0.2f, 0.0f, 0.5f};
    for (int n = 1; n <= 8; ++n)
    {
        // The amounts are set before offset mode is entered; inside it, each of these changes
        // would also shift the other modules.
        setParameter (*processor, id (n, "V1MPressureTrim"), start[n - 1]);
        setParameter (*processor, id (n, "AmpPressureTrim"), start[n - 1]);
    }
    setEditMode (2);
    auto handler = makeHandler();

    // Each ring starts at its own module's amount, also in offset mode.
    for (int n = 1; n <= 8; ++n)
        EXPECT_NEAR (ring (amp, n), start[n - 1], 1.0e-5f) << n;

    // "voice3V1MPressureTrim" from 0.4 to 0.5 adds 0.1 to all eight rings.
    setParameter (*processor, id (3, "V1MPressureTrim"), 0.5f);
    // The step is added to each ring's own start, so differences between modules survive: module 4
    // goes from -0.2 to -0.1.
    for (int n = 1; n <= 8; ++n)
        EXPECT_NEAR (ring (v1m, n), start[n - 1] + 0.1f, 1.0e-5f) << n;

    // "voice6AmpPressureTrim" from 0.2 to 0.5: its own ring 0.5, the other seven gain 0.3.
    setParameter (*processor, id (6, "AmpPressureTrim"), 0.5f);
    for (int n = 1; n <= 8; ++n)
        EXPECT_NEAR (ring (amp, n), n == 6 ? 0.5f : start[n - 1] + 0.3f, 1.0e-5f) << n;

    // A later change on another module measures from where that module now is.
    setParameter (*processor, id (1, "V1MPressureTrim"), 0.2f);
    // Module 1 started at 0 and was carried to 0.1 by the first step, so setting 0.2 adds 0.1 and
    // brings the total shift to 0.2. Measured from its old 0 the step would be 0.2 and the others
    // would end 0.3 above their starts.
    for (int n = 1; n <= 8; ++n)
    {
        EXPECT_NEAR (ring (v1m, n), start[n - 1] + 0.2f, 1.0e-5f) << n;
        // The rings must also agree with the parameters, which the processor's link groups moved
        // on their own.
        EXPECT_NEAR (ring (v1m, n), vorda::test::plainValue (*processor, id (n, "V1MPressureTrim")), 1.0e-5f) << n;
    }
}

class CoronaHandlerConcurrencyTest : public CoronaHandlerTest
{
};

TEST_F (CoronaHandlerConcurrencyTest, ChangesFromAnotherThreadReachTheRingsOnTheMessageThread)
{
    auto handler = makeHandler();
    std::thread automation ([this] { setParameter (*processor, id (7, "LFORatePressureTrim"), -0.6f); });
    vorda::test::joinWithinLimit (automation, "the automation thread");
    EXPECT_FLOAT_EQ (ring (4, 7), 0.0f) << "not touched from the other thread";

    // Tries at most 100 rounds of 5 ms, so a ring that never moves fails the expectation below
    // instead of hanging the test.
    for (int i = 0; i < 100 && ring (4, 7) == 0.0f; ++i)
        vorda::test::runMessageLoop (5);
    EXPECT_NEAR (ring (4, 7), -0.6f, 1.0e-5f);
}
} // namespace
