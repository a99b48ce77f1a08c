// A host of the built VST3 plug-in that talks to it through the SDK's interfaces, for the checks
// that need what JUCE's hosting keeps to itself: the component handler, the editor's frame and the
// host's run loop. The module entered as a host enters it, instances set up as a host sets them up,
// and the host's side of an editor's window (its frame and run loop). Message thread of the check
// program; the run loop serves the plug-in's file descriptors from that thread's message loop.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <map>
#include <set>
#include <vector>

namespace vorda::plugincheck
{
// The host as the plug-in's component and controller meet it when they are initialised: a name,
// and no objects of the host's (the two are connected directly, so they send no messages).
class HostApplication final : public Steinberg::Vst::IHostApplication
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override;
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// The host's run loop as the plug-in's editor meets it on Linux: the plug-in's file descriptors are
// watched by the check program's message loop, so that the plug-in's messages arrive on this thread.
// It answers what it watches, and for whom, at any moment. Timers are left to the plug-in (the
// framework's editor runs its own); a request for one is counted.
class HostRunLoop final : public Steinberg::Linux::IRunLoop
{
public:
    ~HostRunLoop();

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*,
                                                 Steinberg::Linux::TimerInterval) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // The descriptors this run loop now watches for anyone.
    std::set<Steinberg::Linux::FileDescriptor> watchedDescriptors() const;

    int timerRequests() const { return timersAsked; }

private:
    std::map<Steinberg::Linux::FileDescriptor, std::vector<Steinberg::Linux::IEventHandler*>> handlers;
    int timersAsked = 0;
};

// The frame of an editor's window, which offers the run loop it is given.
class HostPlugFrame final : public Steinberg::IPlugFrame
{
public:
    explicit HostPlugFrame (HostRunLoop& loop) : runLoop (loop) {}

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    HostRunLoop& runLoop;
};

// The plug-in's module, entered as a host enters it (the check program's own hosting may have it
// open already; the module counts its entries).
class Module
{
public:
    explicit Module (const juce::File& bundle);
    ~Module();

    Steinberg::IPtr<Steinberg::IPluginFactory> factory;

private:
    void* handle = nullptr;
    bool entered = false;
};

// One instance set up as a host sets it up: component and controller initialised, connected to
// each other, processing prepared and active.
struct DirectInstance
{
    HostApplication host;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    bool connected = false, active = false;

    // Empty on success, else what failed.
    juce::String create (Steinberg::IPluginFactory& factory);

    // As a host restores a project or a preset: the component's state, then the same bytes to the
    // controller.
    void restore (const juce::MemoryBlock& state);

    ~DirectInstance();
};
} // namespace vorda::plugincheck
