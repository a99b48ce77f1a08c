// Shows a file's folder in the desktop's file manager, as "Show Patch File" does. The framework's
// reveal hands the folder to a shell inside double quotes, so a folder named with "$(...)" or a quote
// (a downloaded patch pack may bring one) would run commands: here the opener gets the folder as one
// argument and no shell sees it. The opener (xdg-open from PATH) is started detached, so nobody waits
// for it and it leaves no zombie. Message thread.
#pragma once

#include <juce_core/juce_core.h>

namespace FileManagerReveal
{
// xdg-open from PATH; an invalid File when there is none.
juce::File findOpener();

// Opens the file's folder (a folder itself) with the opener: its only argument is the folder's full
// path. False when the folder is gone, there is no opener or no process could start.
bool revealInFileManager (const juce::File& file, const juce::File& opener = findOpener());
} // namespace FileManagerReveal
