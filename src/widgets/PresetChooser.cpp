#include "widgets/PresetChooser.h"

#include "widgets/DesktopFileDialogue.h"
#include "widgets/EditorModalScope.h"

namespace
{
// The framework's own dialogue, drawn by us, for a desktop without zenity or kdialog or whose program
// could not show its dialogue. The framework's chooser is never asked for the desktop's dialogue: it
// moves the whole process into the dialogue's folder (see DesktopFileDialogue). Drawn inside the
// window of the component it was opened from, over everything there, and modal: it cannot be lost
// behind that window, and nothing under it changes while it waits. Another instance's editor in the
// same host is not held by it.
class DrawnPresetChooser : public PresetChooser
{
public:
    DrawnPresetChooser (const PresetChooserRequest& request, std::function<void (const juce::File&)> onClosed)
        : chooser (request.title, request.startFolder, request.patterns, false, false,
                   request.owner != nullptr ? request.owner->getTopLevelComponent() : nullptr)
    {
        chooser.launchAsync (request.flags, [callback = std::move (onClosed)] (const juce::FileChooser& closed)
                             { callback (closed.getResult()); });
        // Modal as it shows: in a host, only for the editor it was opened from.
        if (request.owner != nullptr)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
                EditorModalScope::holdItsEditorAlone (*box, *request.owner);
    }

private:
    // Its destructor forgets the callback, so a dialogue closed with the editor calls nobody.
    juce::FileChooser chooser;
};

// The desktop's dialogue, and the drawn one in its place when the desktop's program could not show
// it: a request is always answered by a dialogue the musician sees.
class DesktopOrDrawnChooser : public PresetChooser
{
public:
    DesktopOrDrawnChooser (const DesktopFileDialogue::Program& program, const PresetChooserRequest& requested,
                           std::function<void (const juce::File&)> onClosedToCall)
        : request (requested), owner (requested.owner), onClosed (std::move (onClosedToCall))
    {
        desktop = std::make_unique<DesktopFileDialogue> (
            program, request, [this] (const juce::File& chosen) { answer (chosen); }, [this] { showDrawnInstead(); });
    }

private:
    void answer (const juce::File& chosen)
    {
        if (onClosed)
            onClosed (chosen);
    }

    // Called by the desktop dialogue, which is let go here and touches nothing of itself afterwards.
    void showDrawnInstead()
    {
        request.owner = owner.getComponent();
        drawn = std::make_unique<DrawnPresetChooser> (request, [this] (const juce::File& chosen) { answer (chosen); });
        desktop.reset();
    }

    PresetChooserRequest request;
    // The owner may have gone by the time the desktop's program has ended.
    juce::Component::SafePointer<juce::Component> owner;
    std::function<void (const juce::File&)> onClosed;
    std::unique_ptr<DesktopFileDialogue> desktop;
    std::unique_ptr<DrawnPresetChooser> drawn;
};

class NativePresetChooserFactory : public PresetChooserFactory
{
public:
    std::unique_ptr<PresetChooser> launch (const PresetChooserRequest& request,
                                           std::function<void (const juce::File&)> onClosed) override
    {
        if (const auto program = DesktopFileDialogue::findProgram())
            return std::make_unique<DesktopOrDrawnChooser> (*program, request, std::move (onClosed));
        return std::make_unique<DrawnPresetChooser> (request, std::move (onClosed));
    }
};
} // namespace

std::unique_ptr<PresetChooserFactory> PresetChooserFactory::createNative()
{
    return std::make_unique<NativePresetChooserFactory>();
}
