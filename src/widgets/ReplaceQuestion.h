// The question a save asks before it writes over a file. A file dialogue asks only about the name
// as the user typed it; a save that adds its own extension ("Test B" written as "Test B.xml") asks
// here about the file it really writes. The editor's preset saves and the patch browser's saves
// share it. Message thread.
#pragma once

#include "widgets/QVJuce_UPB_Alert.h"

#include <functional>

// Calls `write` at once when nothing stands under `target`, or when `target` is the file the dialogue
// chose (the dialogue has asked about that one). Otherwise asks '"<file name>" already exists.\nDo you
// want to replace it?' with "Replace" and "Cancel" in `alerts`, and calls `write` on "Replace" only.
// `look` draws the question; null leaves it to the look of the alerts' owner.
void writeAskingBeforeReplacing (AlertManager& alerts, const juce::File& target, const juce::File& chosen,
                                 std::function<void()> write, QVJuce_UPB_LookAndFeel* look = nullptr);
