#include "program/PluginStandalone.h"

#include "patches/FolderScheme.h"
#include "program/JackClientCalls.h"
#include "program/SettingsFileCheck.h"
#include "widgets/ProductInfo.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace tavrin
{
namespace
{
int quitSignalWriteEnd = -1;

// Async-signal context: only wakes the message loop.
extern "C" void requestQuitFromSignal (int)
{
    if (quitSignalWriteEnd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (quitSignalWriteEnd, &byte, 1);
    }
}
} // namespace

PluginStandalone::PluginStandalone()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    // Before the framework opens the file: a pipe there would hold the program before its window for
    // ever, and a file it cannot read it would write over.
    settings = std::make_unique<StandaloneSettings> (settingsOptions());
}

juce::PropertiesFile::Options PluginStandalone::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = ProductInfo::name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";

    // The data folder's parent is $XDG_CONFIG_HOME/Tavrin/Vorda; without a home folder the
    // framework's own default stands.
    const auto dataFolder = getDataDirectory();
    options.folderName = dataFolder.isNotEmpty() ? juce::File (dataFolder).getParentDirectory().getFullPathName()
                                                 : juce::String (ProductInfo::manufacturer) + "/" + ProductInfo::name;
    return options;
}

const juce::String PluginStandalone::getApplicationName()
{
    return ProductInfo::name;
}

const juce::String PluginStandalone::getApplicationVersion()
{
    return ProductInfo::version;
}

StandaloneFilterWindow* PluginStandalone::createWindow()
{
    return new StandaloneFilterWindow (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings->getSettings(), false);
}

void PluginStandalone::initialise (const juce::String&)
{
    installQuitSignals();
    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);
}

void PluginStandalone::shutdown()
{
    mainWindow = nullptr;
    settings->saveIfNeeded();
    removeQuitSignals();

    // A JACK client's open or close that has not ended may wait inside the library for ever: with
    // everything saved, the process ends without waiting for it in the library's own clean-up.
    if (const int waiting = JackClientCalls::unfinishedCalls(); waiting > 0)
    {
        juce::Logger::writeToLog (
            "JACK: " + juce::String (waiting) +
            (waiting == 1 ? " call into the JACK library did" : " calls into the JACK library did") +
            " not end; the program ends without waiting for " + (waiting == 1 ? "it" : "them"));
        std::fflush (nullptr);
        std::_Exit (0);
    }
}

void PluginStandalone::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        if (auto* holder = mainWindow->getPluginHolder())
            holder->savePluginState();

    if (!dismissModalComponents())
    {
        quit();
        return;
    }

    juce::Timer::callAfterDelay (100,
                                 []
                                 {
                                     if (auto* app = juce::JUCEApplicationBase::getInstance())
                                         app->systemRequestedQuit();
                                 });
}

bool PluginStandalone::dismissModalComponents()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    const int count = modal.getNumModalComponents();
    if (count == 0)
        return false;

    // Index 0 is the frontmost; the oldest goes first.
    juce::Array<juce::Component::SafePointer<juce::Component>> components;
    for (int i = count; --i >= 0;)
        components.add (modal.getModalComponent (i));
    for (auto& component : components)
        if (component != nullptr)
            component->exitModalState (0);
    return true;
}

void PluginStandalone::installQuitSignals()
{
    if (::pipe (signalPipe) != 0)
        return;
    for (const int fd : signalPipe)
    {
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
    }
    quitSignalWriteEnd = signalPipe[1];

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0],
                                              [this] (int fd)
                                              {
                                                  char bytes[16];
                                                  while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                  {
                                                  }
                                                  systemRequestedQuit();
                                              });

    struct sigaction action = {};
    action.sa_handler = requestQuitFromSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGINT, &action, nullptr);
    ::sigaction (SIGTERM, &action, nullptr);
}

void PluginStandalone::removeQuitSignals()
{
    if (signalPipe[0] < 0)
        return;
    ::signal (SIGINT, SIG_DFL);
    ::signal (SIGTERM, SIG_DFL);
    quitSignalWriteEnd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
    ::close (signalPipe[0]);
    ::close (signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}
} // namespace tavrin

// The framework's standalone entry point asks here for the application to run.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tavrin::PluginStandalone();
}
