// The one place where a patch name becomes a path: folder + "/" + name + ".xml". Saving, rewriting
// and importing (and later the browser's renames) all go through it, so a name typed into a form
// or read from a file can never point outside the folder it is meant for. Any thread.
#pragma once

#include <juce_core/juce_core.h>

struct PatchFileTarget
{
    juce::File file;                          // the file to write, or an empty File when refused
    juce::Result result = juce::Result::ok(); // why the name or folder was refused
};

// The most bytes a patch name takes in UTF-8: Linux takes file names of up to 255 bytes, and the
// extension needs four of them.
constexpr int longestPatchNameBytes = 255 - 4;

// Checks a name on its own: not empty, no path separator, no control character, not "." or "..",
// no leading dot (that would hide the file from the library), and short enough for a file name.
juce::Result checkPatchName (const juce::String& patchName);

// The file for the patch name in the folder. Refused when the name fails checkPatchName or the
// folder is not an absolute path; the file accepted always lies directly in the folder.
PatchFileTarget makePatchFileTarget (const juce::String& folderPath, const juce::String& patchName);

// What a patch takes when it arrives without a name a file can have.
inline const juce::String importedPatchName{"Imported Patch"};

// A name read from a file (a patch's metadata, an older preset's file name) as the name of a patch
// file written from it: a name checkPatchName takes comes back as it is; in any other, path
// separators and control characters become spaces, runs of spaces fold into one, leading dots and
// spaces and trailing spaces go, and the name is cut to longestPatchNameBytes on a character
// boundary; importedPatchName when nothing is left. Never for a name the user types: that one is
// refused with checkPatchName's message, so the user sees what was wrong with it.
juce::String tidyPatchName (const juce::String& patchName);

// "base (n)" for a second or later patch of one base name (the base itself for 0), the base cut on
// a character boundary so that the whole stays within longestPatchNameBytes.
juce::String numberedPatchName (const juce::String& baseName, int number);
