/*
 * Opens the plug-in's shared library, builds a connected component and controller from its
 * factory, and supplies the host objects they query. A Module must outlive the DirectInstances
 * made from its factory, because their destructors still call into the library. The editor's side
 * starts at HostPlugFrame: asked for IRunLoop it hands out the HostRunLoop, which passes ready
 * file descriptors from JUCE's message loop to the plug-in's handlers. The host objects keep no
 * reference counts, so whoever declares them must keep them alive while the plug-in holds a
 * pointer.
 */
#include "Vst3DirectHost.h"

#include "Vst3TestHost.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace vorda::plugincheck
{
using namespace Steinberg;

// The loop runs up to and including length(), so the terminating zero is copied too: 16 characters
// make 17 units, well inside the 128 of a String128.
tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const juce::String ours ("Vorda check host");
    for (int i = 0; i <= ours.length(); ++i)
        name[i] = static_cast<Vst::TChar> (ours[i]);
    return kResultOk;
}

// Clears the result before refusing, so a caller that looks only at the pointer finds no object.
tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** object)
{
    *object = nullptr;
    return kResultFalse;
}

// Hands out `this` without counting a reference, as addRef and release do nothing; the owner alone
// decides how long the object lives.
tresult PLUGIN_API HostApplication::queryInterface (const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = this;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

// The callbacks given to JUCE capture `this`, so any descriptor still watched has to be let go
// before the map disappears.
HostRunLoop::~HostRunLoop()
{
    for (const auto& watched : handlers)
        juce::LinuxEventLoop::unregisterFdCallback (watched.first);
}

// JUCE gets one callback per descriptor, made when its first handler arrives; later handlers only
// join the list. Two editors registering on descriptor 7 give one callback and a list of two, and
// a handler registered twice is listed twice.
tresult PLUGIN_API HostRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    auto& forDescriptor = handlers[fd];
    if (forDescriptor.empty())
        juce::LinuxEventLoop::registerFdCallback (fd,
                                                  [this] (int ready)
                                                  {
                                                      // The plug-in may change its registrations from here.
                                                      const auto called = handlers[ready];
                                                      // Goes through the copy: a handler that unregisters
                                                      // itself can erase the list in the map, which would
                                                      // invalidate a loop over the original.
                                                      for (auto* each : called)
                                                          each->onFDIsSet (ready);
                                                  });
    forDescriptor.push_back (handler);
    return kResultTrue;
}

// The interface passes no descriptor, so every list is searched and each occurrence of the handler
// dropped. With A and B on 5 and A alone on 6, removing A leaves B on 5 and stops watching 6. An
// unknown handler changes nothing and still gets kResultTrue.
tresult PLUGIN_API HostRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    for (auto watched = handlers.begin(); watched != handlers.end();)
    {
        auto& forDescriptor = watched->second;
        forDescriptor.erase (std::remove (forDescriptor.begin(), forDescriptor.end(), handler), forDescriptor.end());
        if (forDescriptor.empty())
        {
            // The descriptor is the map key, so it is read before the entry is erased; erase then
            // gives the next entry, which is why only the other branch advances.
            juce::LinuxEventLoop::unregisterFdCallback (watched->first);
            watched = handlers.erase (watched);
        }
        else
            ++watched;
    }
    return kResultTrue;
}

// Counts the request before refusing it, so that the check can report how often the plug-in asked.
tresult PLUGIN_API HostRunLoop::registerTimer (Linux::ITimerHandler*, Linux::TimerInterval)
{
    ++timersAsked;
    return kNotImplemented;
}

tresult PLUGIN_API HostRunLoop::unregisterTimer (Linux::ITimerHandler*)
{
    return kNotImplemented;
}

tresult PLUGIN_API HostRunLoop::queryInterface (const TUID, void** object)
{
    *object = nullptr;
    return kNoInterface;
}

// A copy, unaffected by later registrations. Its sorted order is what watchesAll needs for
// std::includes.
std::set<Linux::FileDescriptor> HostRunLoop::watchedDescriptors() const
{
    std::set<Linux::FileDescriptor> watched;
    for (const auto& entry : handlers)
        watched.insert (entry.first);
    return watched;
}

// Grants whatever size the view asks for by confirming it through onSize; the host's window is
// left as it is.
tresult PLUGIN_API HostPlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
}

// The run loop is an object of its own, so a query for IRunLoop answers with a different address
// than one for IPlugFrame or FUnknown.
tresult PLUGIN_API HostPlugFrame::queryInterface (const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
    {
        *object = &runLoop;
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = this;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

// For a bundle /x/Vorda.vst3 the library is /x/Vorda.vst3/Contents/x86_64-linux/Vorda.so. Failure
// at any step shows only as a null `factory`, which the caller has to test.
Module::Module (const juce::File& bundle)
{
    const auto library =
        bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
        return;
    using Entry = bool (*) (void*);
    using GetFactory = IPluginFactory* (*)();
    auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    // The module must be entered before its factory is asked for. If the entry is absent or
    // refuses, `entered` stays false, and the destructor closes the library without calling
    // ModuleExit.
    entered = entry != nullptr && entry (handle);
    // `false` takes over the reference that GetPluginFactory returns instead of adding another.
    if (entered && getFactory != nullptr)
        factory = IPtr<IPluginFactory> (getFactory(), false);
}

// The order matters: the factory's code is in the library, so it is released first, then the
// module is left, then the library closed. Left to the member's own destruction, the release would
// come after dlclose.
Module::~Module()
{
    factory = nullptr;
    if (entered)
        if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
            exit();
    if (handle != nullptr)
        dlclose (handle);
}

// Stores each object and flag as soon as it is reached, so that after an early return the
// destructor undoes just the steps that were taken.
juce::String DirectInstance::create (IPluginFactory& factory)
{
    // Takes the first class in the audio effect category and looks no further, even if making it
    // fails; `component` then stays null and is reported below.
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info;
        if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            Vst::IComponent* made = nullptr;
            if (factory.createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&made)) == kResultOk)
                component = IPtr<Vst::IComponent> (made, false);
            break;
        }
    }
    if (component == nullptr || component->initialize (&host) != kResultOk)
        return "no component could be made";

    // The component names the class of its controller, so it has to exist and be initialised
    // first.
    TUID controllerClass;
    Vst::IEditController* made = nullptr;
    if (component->getControllerClassId (controllerClass) != kResultOk ||
        factory.createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&made)) !=
            kResultOk)
        return "no controller could be made";
    controller = IPtr<Vst::IEditController> (made, false);
    if (controller->initialize (&host) != kResultOk)
        return "the controller did not initialise";

    // Each side must be told of the other, hence two connect calls; the destructor undoes both
    // when `connected` is set.
    FUnknownPtr<Vst::IConnectionPoint> componentPoint (component), controllerPoint (controller);
    if (componentPoint == nullptr || controllerPoint == nullptr)
        return "component and controller cannot be connected";
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);
    connected = true;

    FUnknownPtr<Vst::IAudioProcessor> processor (component);
    // VST3 wants the processing set-up made while the component is inactive, so it comes before
    // setActive (true).
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, sampleRate};
    if (processor == nullptr || processor->setupProcessing (setup) != kResultOk ||
        component->setActive (true) != kResultOk)
        return "processing could not be prepared";
    active = true;
    return {};
}

void DirectInstance::restore (const juce::MemoryBlock& state)
{
    // One stream each, since reading moves a stream's position and the controller has to start at
    // the first byte as well.
    IPtr<MemoryStream> forComponent (new MemoryStream(), false), forController (new MemoryStream(), false);
    for (auto* stream : {forComponent.get(), forController.get()})
    {
        stream->write (const_cast<void*> (state.getData()), static_cast<int32> (state.getSize()), nullptr);
        // Writing leaves the position at the end; without going back, the plug-in would read
        // nothing.
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
    }
    component->setState (forComponent);
    controller->setComponentState (forController);
}

// Takes down in reverse what create built: inactive, disconnected, terminated. `host` is declared
// first and so destroyed last, after both references to the plug-in's objects are released.
DirectInstance::~DirectInstance()
{
    if (active)
        component->setActive (false);
    if (controller != nullptr)
        controller->setComponentHandler (nullptr);
    if (connected)
    {
        FUnknownPtr<Vst::IConnectionPoint> componentPoint (component), controllerPoint (controller);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }
    if (controller != nullptr)
        controller->terminate();
    if (component != nullptr)
        component->terminate();
}
} // namespace vorda::plugincheck
