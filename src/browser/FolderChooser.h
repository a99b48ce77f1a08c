// The browser's folder and file choosers: the operating system's dialogue through the editor's chooser
// factory (which tests replace), titled, starting at a file or folder, without a file pattern, and
// belonging to the window of the component that opens it. The collection files and the folder menu
// launch them. Message thread only.
#pragma once

#include "widgets/PresetChooser.h"

// A dialogue that chooses an existing folder. Destroying the result closes it without calling back.
std::unique_ptr<PresetChooser> createFolderChooser (PresetChooserFactory& choosers, juce::Component& owner,
                                                    const juce::String& title, const juce::File& startLocation,
                                                    std::function<void (const juce::File&)> onClosed);
