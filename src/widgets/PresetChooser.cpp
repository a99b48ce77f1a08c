#include "widgets/PresetChooser.h"

#include "widgets/DesktopFileDialogue.h"

namespace
{
// The framework's own dialogue, drawn by us, for a desktop without zenity or kdialog. The framework's
// chooser is never asked for the desktop's dialogue: it moves the whole process into the dialogue's
// folder (see DesktopFileDialogue).
class DrawnPresetChooser : public PresetChooser
{
public:
    DrawnPresetChooser (const PresetChooserRequest& request, std::function<void (const juce::File&)> onClosed)
        : chooser (request.title, request.startFolder, request.patterns, false)
    {
        chooser.launchAsync (request.flags, [callback = std::move (onClosed)] (const juce::FileChooser& closed)
                             { callback (closed.getResult()); });
    }

private:
    // Its destructor forgets the callback, so a dialogue closed with the editor calls nobody.
    juce::FileChooser chooser;
};

class NativePresetChooserFactory : public PresetChooserFactory
{
public:
    std::unique_ptr<PresetChooser> launch (const PresetChooserRequest& request,
                                           std::function<void (const juce::File&)> onClosed) override
    {
        if (const auto program = DesktopFileDialogue::findProgram())
            return std::make_unique<DesktopFileDialogue> (*program, request, std::move (onClosed));
        return std::make_unique<DrawnPresetChooser> (request, std::move (onClosed));
    }
};
} // namespace

std::unique_ptr<PresetChooserFactory> PresetChooserFactory::createNative()
{
    return std::make_unique<NativePresetChooserFactory>();
}
