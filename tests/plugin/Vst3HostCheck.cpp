// Loads the built VST3 plug-in the way a host does (JUCE's VST3 hosting), checks what it
// publishes, plays a note through it and measures that it sounds. With --corrupted-states it
// instead restores hundreds of corrupted states first (see Vst3StateFuzz.h); with --editor it first
// opens the plug-in's editor in a window and closes it again, three times (this needs a display);
// with --state-round-trip it restores one instance's saved state into a second one; with
// --deep-state it restores states nested tens of thousands of levels deep and then plays; with
// --restore-under-host-lock it restores states into an instance of its own under a lock the host
// takes again when told that values changed, before and with the editor attached (see
// Vst3LockedRestore.h; this needs a display); with --editors-sharing-a-run-loop it attaches editors
// of several instances to the host's run loops and takes them away one at a time in the ways hosts
// do (see Vst3EditorsSharingARunLoop.h; this needs a display); with --stress N it runs N cycles of a busy host (see
// Vst3Stress.h), for long runs by hand; with --parameter-queries N it times a validating host's
// queries of every parameter on N instances (see Vst3ParameterQueries.h; with a display, after
// showing each instance's editor), for measurements by hand.
// Exit code 0 on success.
#include "Vst3EditorsSharingARunLoop.h"
#include "Vst3LockedRestore.h"
#include "Vst3ParameterQueries.h"
#include "Vst3StateFuzz.h"
#include "Vst3StateRoundTrip.h"
#include "Vst3Stress.h"
#include "Vst3TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>
#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "VST3 host check failed: " << message << std::endl;
    return 1;
}

int checkPublishedParametersAndNote (juce::AudioPluginInstance& plugin)
{
    // The instrument's own parameters; the wrapper adds its bypass and, so that VST3 hosts can
    // deliver MIDI controllers, hidden parameters standing for them ("MIDI CC ...").
    int published = 0;
    for (auto* parameter : plugin.getParameters())
    {
        const auto name = parameter->getName (64);
        if (!name.startsWith ("MIDI CC ") && !name.equalsIgnoreCase ("Bypass"))
            ++published;
    }

    std::cout << "instrument parameters published: " << published << " of " << plugin.getParameters().size()
              << std::endl;
    if (published != 753)
        return fail ("expected 753 instrument parameters, found " + juce::String (published));

    const auto level = vorda::plugincheck::playNoteAndMeasureLevel (plugin);
    std::cout << "note level (RMS): " << level << std::endl;
    if (!(level >= vorda::plugincheck::audibleLevel))
        return fail ("the note did not sound (a level of nan: a parameter is missing or the output is not finite)");

    std::cout << "VST3 host check passed" << std::endl;
    return 0;
}

// Hosts report X errors instead of dying of them; a bare virtual server lacks the window manager's
// atoms that the framework's window set-up asks for.
void ignoreXErrors()
{
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

// As a host does: the editor in a window of its own, shown for a moment, then closed.
int openAndCloseEditor (juce::AudioPluginInstance& plugin, int times)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return fail ("the editor check needs a display");

    ignoreXErrors();

    for (int i = 0; i < times; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
        if (editor == nullptr)
            return fail ("the plug-in made no editor");
        if (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()) != nullptr)
            return fail ("the plug-in made the generic editor, not its own");

        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        std::cout << "editor " << (i + 1) << " open at " << editor->getWidth() << "x" << editor->getHeight()
                  << std::endl;
        editor->removeFromDesktop();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const bool corruptedStates = argc == 3 && juce::String (argv[2]) == "--corrupted-states";
    const bool editorCheck = argc == 3 && juce::String (argv[2]) == "--editor";
    const bool roundTrip = argc == 3 && juce::String (argv[2]) == "--state-round-trip";
    const bool deepState = argc == 3 && juce::String (argv[2]) == "--deep-state";
    const bool lockedRestore = argc == 3 && juce::String (argv[2]) == "--restore-under-host-lock";
    const bool sharedRunLoop = argc == 3 && juce::String (argv[2]) == "--editors-sharing-a-run-loop";
    const int stressCycles =
        argc == 4 && juce::String (argv[2]) == "--stress" ? juce::String (argv[3]).getIntValue() : 0;
    const int queryInstances =
        argc == 4 && juce::String (argv[2]) == "--parameter-queries" ? juce::String (argv[3]).getIntValue() : 0;
    if (argc < 2 ||
        (argc == 3 && !corruptedStates && !editorCheck && !roundTrip && !deepState && !lockedRestore &&
         !sharedRunLoop) ||
        (argc == 4 && stressCycles <= 0 && queryInstances <= 0) || argc > 4)
        return fail ("usage: vorda_vst3_host_check <path to Vorda.vst3> [--corrupted-states | --editor | "
                     "--state-round-trip | --deep-state | --restore-under-host-lock | --editors-sharing-a-run-loop | "
                     "--stress <cycles> | "
                     "--parameter-queries <instances>]");

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::VST3PluginFormat format;
    const auto description = vorda::plugincheck::findVorda (format, argv[1]);
    if (description.name.isEmpty())
        return fail ("no plug-in found in " + juce::String (argv[1]));

    if (description.name != "Vorda" || description.manufacturerName != "Tavrin" || !description.isInstrument)
        return fail ("unexpected description: " + description.name + " by " + description.manufacturerName);

    if (stressCycles > 0)
        return vorda::plugincheck::runStress (format, description, stressCycles);
    if (sharedRunLoop)
    {
        // Asking for the display loads the X library, whose errors are then ignored.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            ignoreXErrors();
        return vorda::plugincheck::runEditorsSharingARunLoopCheck (description);
    }
    if (queryInstances > 0)
    {
        const bool display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
        if (display)
            ignoreXErrors();
        return vorda::plugincheck::runParameterQueries (format, description, queryInstances, display);
    }

    juce::String error;
    auto plugin = vorda::plugincheck::createPreparedInstance (format, description, error);
    if (plugin == nullptr)
        return fail ("could not create an instance: " + error);

    // Fixed, so that a failure repeats; the fuzz prints it.
    constexpr juce::int64 fuzzSeed = 0x5eed0015;
    if (lockedRestore)
    {
        ignoreXErrors();
        const int lockedResult = vorda::plugincheck::runLockedRestoreCheck (*plugin, description);
        plugin->releaseResources();
        return lockedResult;
    }

    int result = editorCheck ? openAndCloseEditor (*plugin, 3) : 0;
    if (result == 0)
        result = corruptedStates ? vorda::plugincheck::runStateFuzz (*plugin, fuzzSeed)
                 : roundTrip     ? vorda::plugincheck::runStateRoundTrip (*plugin, format, description)
                 : deepState     ? vorda::plugincheck::runDeepStateCheck (*plugin)
                                 : checkPublishedParametersAndNote (*plugin);
    plugin->releaseResources();
    return result;
}
