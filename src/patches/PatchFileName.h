// The one place where a patch name becomes a path: folder + "/" + name + ".xml". Saving, rewriting
// and importing (and later the browser's renames) all go through it, so a name typed into a form
// or read from a file can never point outside the folder it is meant for. Any thread.
#pragma once

#include <juce_core/juce_core.h>

// Linux takes file names of up to 255 bytes; the extension needs four of them.
constexpr int longestPatchNameBytes = 255 - 4;

struct PatchFileTarget
{
    juce::File file;                          // the file to write, or an empty File when refused
    juce::Result result = juce::Result::ok(); // why the name or folder was refused
};

// Checks a name on its own: not empty, no path separator, no control character, not "." or "..",
// no leading dot (that would hide the file from the library), and short enough for a file name.
juce::Result checkPatchName (const juce::String& patchName);

// The file for the patch name in the folder. Refused when the name fails checkPatchName or the
// folder is not an absolute path; the file accepted always lies directly in the folder.
PatchFileTarget makePatchFileTarget (const juce::String& folderPath, const juce::String& patchName);
