// The four quick-slot keys of the key and patch strip ("m1" to "m4"). Each slot remembers one patch
// file: a click recalls it, an Alt-click stores the current patch into the slot and writes all four
// slots to the quick-slot file "presets.xml". The slots live in the "PresetBrowser" tree of the
// processor's state, one "Button" child {"name", "path"} per slot. Message thread only.
#pragma once

#include "widgets/QVJuce_ImageButton.h"

class QVJuce_UniversalPatchManager;

namespace QuickSlots
{
inline const juce::Identifier tree{"PresetBrowser"};
inline const juce::Identifier slot{"Button"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier path{"path"};
inline const juce::Identifier patch{"Patch"};
inline const juce::Identifier init{"init"};
constexpr int numSlots = 4;

// The state's quick-slot tree. A state without one is given the empty tree: four slots, no patches.
juce::ValueTree findOrCreateTree (juce::ValueTree state);
// Writes the slots to the file as XML (standard header, lines of 60, CR LF ends) through a temporary
// file renamed over it, so a failed write leaves the old file whole; the "Patch" child's "init"
// mark stays out. A failure is logged and answered false.
bool writeFile (const juce::ValueTree& quickSlots, const juce::File& file);
} // namespace QuickSlots

class QVJuce_VORDA_PatchRecallButton : public QVJuce_VORDA_ImageButton
{
public:
    QVJuce_VORDA_PatchRecallButton (juce::AudioProcessorValueTreeState& parameterState, const juce::String& slotName);
    ~QVJuce_VORDA_PatchRecallButton() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    // The patch name is the file name without folder and without ".xml" (any case): both "/" and
    // "\\" separate folders.
    void setPatchPath (const juce::String& path);
    const juce::String& getPatchPath() const noexcept { return patchPath; }
    const juce::String& getPatchName() const noexcept { return patchName; }
    const juce::String& getSlotName() const noexcept { return slotName; }

private:
    void storeCurrentPatch();
    void recallPatch();

    juce::String patchPath;
    juce::String patchName;
    juce::AudioProcessorValueTreeState& parameterState;
    QVJuce_UniversalPatchManager* patchManager = nullptr;
    juce::String slotName;
    juce::ValueTree slotTree;
    juce::ValueTree quickSlotsTree;
    juce::ValueTree stateTree;
};
