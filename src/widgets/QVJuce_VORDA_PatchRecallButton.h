// The four quick-slot keys of the key and patch strip ("m1" to "m4"). Each slot remembers one patch
// file: a click recalls it, an Alt-click stores the current patch into the slot and writes all four
// slots to the quick-slot file "presets.xml". A Ctrl-click opens the slot's menu, which stores the
// same way: several window managers keep Alt-click for moving windows, and none of the common ones
// takes Ctrl-click. A store or a recall that cannot be done (no playing file, a file gone) says why
// in the root view's alert. The slots live in the "PresetBrowser" tree that the patch manager puts
// into the processor's state, one "Button" child {"name", "path"} per slot. Message thread only.
#pragma once

#include "patches/QuickSlots.h"
#include "widgets/QVJuce_ImageButton.h"

class QVJuce_UniversalPatchManager;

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
    // The name the strip shows for the slot: "m2" is "M-2".
    juce::String getSlotCaption() const;

    // The slot's menu: a heading that names what the slot holds (and where its file was, when it is
    // gone) and the item that stores the playing patch in it: greyed, with the reason, while the
    // playing sound has no file or its file is gone; saying that the file is stored as last saved
    // while the sound has been edited since.
    juce::PopupMenu createSlotMenu();
    // The slot holds a file that is not there, and the library lists no patch of its name whose file
    // is there to recall in its place: a click plays nothing.
    bool isSlotFileGone() const;

protected:
    // Shows the menu under the key, in the look of the key's window; tests take the menu instead.
    virtual void showSlotMenu (juce::PopupMenu menu);

private:
    // Each says, through the action message "slotNotice" to the root view, why it did nothing.
    void storeCurrentPatch();
    void recallPatch();
    void sayWhy (const juce::String& title, const juce::String& why);

    juce::String patchPath;
    juce::String patchName;
    juce::AudioProcessorValueTreeState& parameterState;
    QVJuce_UniversalPatchManager* patchManager = nullptr;
    juce::String slotName;
    juce::ValueTree slotTree;
    juce::ValueTree quickSlotsTree;
    juce::ValueTree stateTree;
    // A Ctrl-press opened the menu: its release recalls nothing.
    bool menuClickInProgress = false;
};
