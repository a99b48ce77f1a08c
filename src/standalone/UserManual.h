// The user manual shipped with the program: the README's section for musicians, copied beside the
// standalone program ("Vorda Manual.md") and into the VST3 bundle's resources by the build. The
// settings dialogue's "Manual" button opens it with the desktop's default application
// (xdg-open); nothing is fetched from a network. Message thread.
#pragma once

#include <juce_core/juce_core.h>

namespace tavrin::UserManual
{
inline constexpr const char* fileName = "Vorda Manual.md";

// Where the manual lies for the binary at the given path (the program, or the plug-in's library
// inside its bundle); a non-existent File when it is not there.
juce::File findFor (const juce::File& binary);
juce::File find();

// Hands the file to xdg-open as one argument (no shell); whether it could be started.
bool open (const juce::File& manual);
} // namespace tavrin::UserManual
