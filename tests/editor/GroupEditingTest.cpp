#include "EditorTestRig.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using vorda::test::EditorTestRig;
using vorda::test::mouseEvent;

class GroupEditingTest : public ::testing::Test
{
protected:
    EditorTestRig rig;

    static juce::String id (int moduleNumber, const char* suffix)
    {
        return "voice" + juce::String (moduleNumber) + suffix;
    }

    // A vertical mouse drag of `pixels` upwards from the knob's centre, as a user makes it.
    static void drag (QVJuce_View& knob, float pixels)
    {
        const juce::Point<float> start (5.0f, static_cast<float> (knob.getHeight() / 2));
        knob.mouseDown (mouseEvent (knob, start));
        knob.mouseDrag (
            mouseEvent (knob, start.translated (0.0f, -pixels), juce::ModifierKeys::leftButtonModifier, start));
        knob.mouseUp (mouseEvent (knob, start.translated (0.0f, -pixels), juce::ModifierKeys{}, start));
    }

    // Each module's pulse width before an offset turn; module 1 reaches its limit 0.1 above.
    static constexpr float pulseWidths[] = {0.9f, 0.5f, 0.5f, 0.3f, 0.5f, 0.2f, 0.5f, 0.5f};

    // Offset editing, with module 3's pulse knob turned 0.2 up from the widths above.
    void turnModuleThreeUpInOffsetEditing()
    {
        for (int n = 1; n <= 8; ++n)
            rig.set (id (n, "vco2pulse"), pulseWidths[n - 1]);
        rig.setEditMode (2);
        EditorTestRig::turn (rig.front (3).vco2PulseKnob, 0.7f);
    }
};

TEST_F (GroupEditingTest, GroupDragOnOneModuleMovesEveryUnlockedModulesParameterAndKnob)
{
    for (int n = 1; n <= 8; ++n)
        rig.set (id (n, "vcfresonance"), 0.1f * static_cast<float> (n));
    rig.lockModule (5, true);
    rig.setEditMode (0);

    auto& dragged = rig.front (3).vcfResonanceKnob;
    drag (dragged, 29.4f); // a fifth of the range
    const float reached = rig.plain (id (3, "vcfresonance"));
    EXPECT_NEAR (reached, 0.5f, 1.0e-3f);

    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE ("module " + std::to_string (n));
        const float expected = n == 5 ? 0.5f : reached;
        EXPECT_NEAR (rig.plain (id (n, "vcfresonance")), expected, 1.0e-4f);
        EXPECT_NEAR (rig.front (n).vcfResonanceKnob.getValue(), expected, 1.0e-4f);
    }
}

TEST_F (GroupEditingTest, OffsetDragMovesEveryModuleByTheSameStepAndAClampedSiblingShowsItsLimit)
{
    turnModuleThreeUpInOffsetEditing();
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE ("module " + std::to_string (n));
        const float expected = std::min (1.0f, pulseWidths[n - 1] + 0.2f);
        EXPECT_NEAR (rig.plain (id (n, "vco2pulse")), expected, 1.0e-4f);
        EXPECT_NEAR (rig.front (n).vco2PulseKnob.getValue(), expected, 1.0e-4f);
    }

    // Back down: the modules that followed return; the clamped one uses up its remembered overshoot
    // first (the engine's rule), and its knob shows where the engine holds it.
    EditorTestRig::turn (rig.front (3).vco2PulseKnob, 0.5f);
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE ("module " + std::to_string (n));
        if (n != 1)
        {
            EXPECT_NEAR (rig.plain (id (n, "vco2pulse")), pulseWidths[n - 1], 1.0e-4f);
        }
        EXPECT_NEAR (rig.front (n).vco2PulseKnob.getValue(), rig.plain (id (n, "vco2pulse")), 1.0e-4f);
    }
}

// The engine moves the other modules without the host hearing of it; the processor then tells the
// host of their values. That announcement changes nothing the editor or the engine holds, comes to
// rest, and leaves a clamped module's remembered overshoot in place.
TEST_F (GroupEditingTest, TellingTheHostOfTheMovedModulesChangesNothingTheEditorShows)
{
    turnModuleThreeUpInOffsetEditing();

    // Every parameter change the host hears from here on.
    struct HostCount : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
    } host;
    rig.processor->addListener (&host);

    auto values = [this]
    {
        std::vector<float> held;
        for (int n = 1; n <= 8; ++n)
            held.insert (held.end(), {rig.plain (id (n, "vco2pulse")), rig.front (n).vco2PulseKnob.getValue()});
        return held;
    };
    const auto before = values();
    int lastRound = -1;
    for (int round = 0; round < 4; ++round)
    {
        host.changes = 0;
        rig.processor->tellHostOfOwnChanges();
        vorda::test::runMessageLoop (20);
        lastRound = host.changes;
        EXPECT_EQ (values(), before) << "round " << round;
    }
    rig.processor->removeListener (&host);
    EXPECT_EQ (lastRound, 0) << "the announcements come to rest";

    EditorTestRig::turn (rig.front (3).vco2PulseKnob, 0.5f);
    EXPECT_NEAR (rig.plain (id (1, "vco2pulse")), 1.0f, 1.0e-4f) << "module 1 uses up its overshoot first";
    for (int n = 2; n <= 8; ++n)
        EXPECT_NEAR (rig.plain (id (n, "vco2pulse")), pulseWidths[n - 1], 1.0e-4f) << "module " << n;
}

// Counts a component's repaint requests in place of its buffered image.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    RepaintCounter (juce::Component& ownerToUse, std::map<juce::Component*, int>& countsToUse)
        : owner (ownerToUse), counts (countsToUse)
    {
    }

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, true); }
    bool invalidateAll() override
    {
        ++counts[&owner];
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++counts[&owner];
        return true;
    }
    void releaseResources() override {}

private:
    juce::Component& owner;
    std::map<juce::Component*, int>& counts;
};

void countRepaintsOfControls (juce::Component& parent, std::map<juce::Component*, int>& counts)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getNumChildComponents() == 0 && dynamic_cast<QVJuce_View*> (child) != nullptr)
            child->setCachedComponentImage (new RepaintCounter (*child, counts));
        countRepaintsOfControls (*child, counts);
    }
}

TEST_F (GroupEditingTest, GroupDragRepaintsOnlyTheKnobsItMoves)
{
    // Every module shows its front panel, as the editor does.
    std::map<juce::Component*, int> counts;
    countRepaintsOfControls (rig.modules, counts);
    countRepaintsOfControls (rig.lowerMixer, counts);
    countRepaintsOfControls (rig.upperMixer, counts);
    for (int n = 1; n <= 8; ++n) // the rear panels are not children while the fronts show
        countRepaintsOfControls (rig.rear (n), counts);
    rig.setEditMode (0);
    counts.clear();

    drag (rig.front (3).vcfCutoffKnob, 10.0f);

    std::set<juce::Component*> repainted;
    for (const auto& [component, count] : counts)
        if (count > 0)
            repainted.insert (component);
    std::set<juce::Component*> cutoffKnobs;
    for (int n = 1; n <= 8; ++n)
        cutoffKnobs.insert (&rig.front (n).vcfCutoffKnob);
    EXPECT_EQ (repainted, cutoffKnobs);
}
} // namespace
