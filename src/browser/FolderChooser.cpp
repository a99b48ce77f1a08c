/*
 * Passes one filled-in request to the chooser factory and returns what launch gives, so the caller
 * owns the dialogue.
 */
#include "browser/FolderChooser.h"

std::unique_ptr<PresetChooser> createFolderChooser (PresetChooserFactory& choosers, juce::Component& owner,
                                                    const juce::String& title, const juce::File& startLocation,
                                                    std::function<void (const juce::File&)> onClosed)
{
    PresetChooserRequest request;
    request.title = title;
    request.startFolder = startLocation;
    // canSelectFiles is left out, so a file cannot be picked as the answer.
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    request.owner = &owner;
    return choosers.launch (request, std::move (onClosed));
}
