// The child process of FirstOpeningBenchmark: opens one window in a process that has drawn nothing,
// as a host opens the plug-in's window for the first time after loading it, and prints how long that
// took. "editor": a new processor (fresh user folders, so the editor opens at its first-run size),
// then its editor in a window up to the window's first paint, then the patch browser opened with
// the editor's command up to its first paint. "empty": the same process and processor, then an empty
// window of the editor's first-run size opened the same way, the baseline. A second argument fills
// the user folder first, as the instrument finds it at its first start: "plain" with 1,600 patches
// of the usual few tags, "tags" with 1,600 patches of 64 types and 64 timbres of their own each
// (204,800 distinct tags); "longtexts" with one patch, made the current one before the editor opens,
// whose name, author and notes are each one word as long as the save form's field takes (251 bytes,
// 256 and 32,768 characters), "plaintexts" with the same patch of short texts. Needs a display. Prints "creation_ms",
// "first_paint_ms", "first_paint_cpu_ms" and, for the editor, "browser_ms" and "browser_cpu_ms", one "name value" a
// line; exit code 0 on success.
#include "GeneratedLibrary.h"
#include "ThreadCpuClock.h"
#include "browser/QVJuce_UPB_List.h"
#include "editor/VordaAudioProcessorEditor.h"
#include "patches/FolderScheme.h"
#include "patches/PatchFileName.h"
#include "patches/PatchTextBounds.h"
#include "processor/VordaAudioProcessor.h"
#include "support/TemporaryXdgFolders.h"
#include "widgets/MainDisplay.h"

#include <chrono>
#include <iostream>
#include <memory>

#include <dlfcn.h>

namespace
{
using Clock = std::chrono::steady_clock;

// The window a host puts the editor in: black under its content, and it notes each paint of the
// window system once the content is painted.
struct HostWindow : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void paintOverChildren (juce::Graphics&) override { painted = true; }
    void resized() override
    {
        if (auto* content = getNumChildComponents() > 0 ? getChildComponent (0) : nullptr)
            content->setBounds (getLocalBounds());
    }

    bool painted = false;
};

bool anyListWaiting (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        if (auto* list = dynamic_cast<QVJuce_UPB_List*> (child); list != nullptr && list->isUpdatePending())
            return true;
        if (anyListWaiting (*child))
            return true;
    }
    return false;
}

// Runs the message loop until the window has been painted with nothing of `content` left waiting.
bool runUntilPainted (HostWindow& window, juce::Component& content)
{
    window.painted = false;
    for (int turn = 0; turn < 20000; ++turn)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        if (window.painted && !anyListWaiting (content))
            return true;
        if (window.painted)
            window.painted = false;
    }
    return false;
}

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void print (const char* name, double value)
{
    std::cout << name << " " << value << std::endl;
}

int fail (const char* message)
{
    std::cerr << "first opening: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::String mode (argc >= 2 ? argv[1] : "");
    const juce::String library (argc >= 3 ? argv[2] : "");
    if ((mode != "editor" && mode != "empty") || argc > 3 ||
        (library.isNotEmpty() && library != "plain" && library != "tags" && library != "longtexts" &&
         library != "plaintexts"))
        return fail ("usage: vorda_first_opening_child editor|empty [plain|tags|longtexts|plaintexts]");

    const vorda::test::TemporaryXdgFolders folders;
    const bool currentPatch = library == "longtexts" || library == "plaintexts";
    const juce::String currentName =
        library == "longtexts" ? juce::String::repeatedString ("N", longestPatchNameBytes) : juce::String ("Texts");
    juce::File currentFile;
    if (currentPatch)
        currentFile = vorda::bench::writePatchWithTexts (
            juce::File (getUserPresetsDirectory()), "Texts", currentName,
            library == "longtexts" ? juce::String::repeatedString ("a", longestPatchText) : juce::String ("Tavrin"),
            library == "longtexts" ? juce::String::repeatedString ("n", longestPatchNotes)
                                   : juce::String ("A warm pad"));
    else if (library.isNotEmpty())
        vorda::bench::writeGeneratedPatchFiles (juce::File (getUserPresetsDirectory()), 1600,
                                                library == "tags" ? 64 : 0);
    juce::ScopedJuceInitialiser_GUI framework;
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return fail ("no display: run under xvfb-run");
    // A bare virtual display lacks window-manager atoms the framework asks for; hosts report such X
    // errors instead of dying of them.
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });

    // The host loaded the plug-in and prepared it some time before the window is opened.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    if (currentPatch)
    {
        // The patch the musician played last: the save form and the info panel show its texts.
        auto& patchLibrary = dynamic_cast<VordaAudioProcessor&> (*processor).getPatchManager().getLibrary();
        patchLibrary.addPatchFiles (juce::Array<juce::File>{currentFile});
        if (!patchLibrary.selectPatch (currentName, true))
            return fail ("the patch with the long texts is not in the library");
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    HostWindow window;
    const auto startCpu = threadCpuSeconds();
    const auto start = Clock::now();
    std::unique_ptr<juce::Component> content;
    if (mode == "editor")
    {
        content.reset (processor->createEditor());
    }
    else
    {
        const auto size = VordaAudioProcessorEditor::computeFirstRunSize (MainDisplay::getUserArea());
        content = std::make_unique<juce::Component>();
        content->setSize (size.x, size.y);
    }
    print ("creation_ms", millisecondsSince (start));
    print ("width", content->getWidth());
    print ("height", content->getHeight());

    window.setSize (content->getWidth(), content->getHeight());
    window.addAndMakeVisible (*content);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);
    if (!runUntilPainted (window, *content))
        return fail ("the window was never painted");
    print ("first_paint_ms", millisecondsSince (start));
    print ("first_paint_cpu_ms", 1000.0 * (threadCpuSeconds() - startCpu));

    if (auto* editor = dynamic_cast<VordaAudioProcessorEditor*> (content.get()))
    {
        // The musician looks at the window a moment before opening the browser.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        const auto browserStartCpu = threadCpuSeconds();
        const auto browserStart = Clock::now();
        editor->getCommandManager().invokeDirectly (
            static_cast<juce::CommandID> (QVJuce_VORDA_GUI::CommandID::openPatchBrowser), false);
        if (!editor->getRootView().patchBrowser.isVisible() || !runUntilPainted (window, *content))
            return fail ("the browser was never painted");
        print ("browser_ms", millisecondsSince (browserStart));
        print ("browser_cpu_ms", 1000.0 * (threadCpuSeconds() - browserStartCpu));
    }

    window.removeFromDesktop();
    window.removeChildComponent (content.get());
    content.reset();
    processor->releaseResources();
    return 0;
}
