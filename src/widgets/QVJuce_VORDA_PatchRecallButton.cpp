#include "widgets/QVJuce_VORDA_PatchRecallButton.h"

#include "patches/FolderScheme.h"
#include "patches/PatchTree.h"
#include "processor/VordaAudioProcessor.h"

namespace QuickSlots
{
juce::ValueTree findOrCreateTree (juce::ValueTree state)
{
    auto slots = state.getChildWithName (tree);
    if (slots.isValid())
        return slots;

    slots = juce::ValueTree (tree);
    for (int number = 1; number <= numSlots; ++number)
    {
        juce::ValueTree slotTree (slot);
        slotTree.setProperty (name, "m" + juce::String (number), nullptr);
        slotTree.setProperty (path, juce::String(), nullptr);
        slots.appendChild (slotTree, nullptr);
    }
    state.appendChild (slots, nullptr);
    return slots;
}

bool writeFile (const juce::ValueTree& quickSlots, const juce::File& file)
{
    auto copy = quickSlots.createCopy();
    auto patchChild = copy.getChildWithName (patch);
    if (patchChild.isValid())
        patchChild.removeProperty (init, nullptr);

    const auto xml = copy.createXml();
    const bool written = xml != nullptr && writeFileAtomically (file,
                                                                [&xml] (juce::OutputStream& output)
                                                                {
                                                                    juce::XmlElement::TextFormat format;
                                                                    format.lineWrapLength = 60;
                                                                    format.newLineChars = "\r\n";
                                                                    xml->writeTo (output, format);
                                                                    return true;
                                                                });

    if (!written)
        juce::Logger::writeToLog ("Quick slots: " + file.getFullPathName() +
                                  " could not be written; the slots are kept for this session only.");
    return written;
}
} // namespace QuickSlots

QVJuce_VORDA_PatchRecallButton::QVJuce_VORDA_PatchRecallButton (juce::AudioProcessorValueTreeState& state,
                                                                const juce::String& slot)
    : parameterState (state), slotName (slot), stateTree (state.state)
{
    if (auto* processor = dynamic_cast<VordaAudioProcessor*> (&state.processor))
        patchManager = &processor->getPatchManager();

    quickSlotsTree = QuickSlots::findOrCreateTree (stateTree);
    slotTree = quickSlotsTree.getChildWithProperty (QuickSlots::name, slotName);
    showsValue = false;
    setPatchPath (slotTree.getProperty (QuickSlots::path).toString());
}

QVJuce_VORDA_PatchRecallButton::~QVJuce_VORDA_PatchRecallButton() = default;

void QVJuce_VORDA_PatchRecallButton::setPatchPath (const juce::String& path)
{
    patchPath = path;
    const auto fileName = path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    const int extension = fileName.indexOfIgnoreCase (".xml");
    patchName = extension >= 0 ? fileName.substring (0, extension) : fileName;
}

void QVJuce_VORDA_PatchRecallButton::mouseDown (const juce::MouseEvent&)
{
    if (disabled || midiLearnMode)
        return;

    pressed = true;
    repaint();
}

void QVJuce_VORDA_PatchRecallButton::mouseUp (const juce::MouseEvent& event)
{
    pressed = false;
    juce::Component::BailOutChecker checker (this);

    if (event.mods.isAltDown())
        storeCurrentPatch();
    else if (!midiLearnMode)
        recallPatch();

    if (!checker.shouldBailOut())
        repaint();
}

void QVJuce_VORDA_PatchRecallButton::storeCurrentPatch()
{
    quickSlotsTree = QuickSlots::findOrCreateTree (stateTree);
    setPatchPath (patchManager != nullptr ? patchManager->getCurrentPatchFile() : juce::String());

    slotTree = quickSlotsTree.getChildWithProperty (QuickSlots::name, slotName);
    if (slotTree.isValid())
        slotTree.setProperty (QuickSlots::path, patchPath, nullptr);

    QuickSlots::writeFile (quickSlotsTree, juce::File (getQuickSlotsFile()));
}

void QVJuce_VORDA_PatchRecallButton::recallPatch()
{
    juce::Component::BailOutChecker checker (this);

    setValue (value == 1.0f ? 0.0f : 1.0f);
    if (onClick)
        onClick (value);
    if (checker.shouldBailOut())
        return;

    if (patchManager != nullptr && patchPath.isNotEmpty())
    {
        // The slot's own file: another patch of the same name elsewhere must not stand in for it.
        // The library's record is selected when it is this very file (the browser then shows it);
        // a file that has gone is looked for by name.
        const auto file = patchPath.startsWithChar ('/') ? juce::File (patchPath) : juce::File();
        const auto record = patchManager->getLibrary().findRecord (patchName);
        const bool recordIsThisFile = record.isValid() && record[PatchIds::path].toString() == file.getFullPathName();

        if (recordIsThisFile || !file.existsAsFile())
            patchManager->selectPatchByName (patchName);
        else
            patchManager->loadPatchFile (patchPath);
    }
    if (checker.shouldBailOut())
        return;

    handleAsyncUpdate();
}
