// The user manual shipped with the program: the README's section for musicians, copied beside the
// standalone program ("Vorda Manual.md") and into the VST3 bundle's resources by the build. The
// settings dialogue's "Manual" button opens it with the desktop's default application
// (xdg-open); nothing is fetched from a network. Message thread.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace tavrin::UserManual
{
inline constexpr const char* fileName = "Vorda Manual.md";

// Where the manual lies for the binary at the given path (the program, or the plug-in's library
// inside its bundle); a non-existent File when it is not there.
juce::File findFor (const juce::File& binary);
juce::File find();

// What the settings dialogue says, above the manual's path, when no program could open the manual.
inline constexpr const char* notOpenedMessage =
    "No program on this computer could open the manual. You can open it yourself; it is here:";

// Hands the manual to the desktop's opener (one argument, no shell) and watches the opener from the
// message thread: onFailed runs when it could not be started or ended with an error (no program
// opens the file). The opener is watched until it ends, however long that takes: on a busy machine
// its answer can come many seconds late, and one that runs its program in the foreground ends only
// when the musician closes it (with success).
class Opener : private juce::Timer
{
public:
    explicit Opener (juce::File manualToOpen) : manual (std::move (manualToOpen)) {}
    ~Opener() override;

    void open();
    bool isWatching() const { return isTimerRunning(); }

    juce::File manual;
    // The opener and any arguments before the file's path.
    juce::StringArray command{"xdg-open"};
    std::function<void()> onFailed;

    static constexpr int checkMilliseconds = 100;

private:
    void timerCallback() override;

    std::unique_ptr<juce::ChildProcess> process;
};
} // namespace tavrin::UserManual
