#include "widgets/PresetChooser.h"

namespace
{
class NativePresetChooser : public PresetChooser
{
public:
    NativePresetChooser (const PresetChooserRequest& request, std::function<void (const juce::File&)> onClosed)
        : chooser (request.title, request.startFolder, request.patterns, true)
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
        return std::make_unique<NativePresetChooser> (request, std::move (onClosed));
    }
};
} // namespace

std::unique_ptr<PresetChooserFactory> PresetChooserFactory::createNative()
{
    return std::make_unique<NativePresetChooserFactory>();
}
