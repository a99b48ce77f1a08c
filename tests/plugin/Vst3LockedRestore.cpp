#include "Vst3LockedRestore.h"

#include "Vst3DirectHost.h"
#include "Vst3TestHost.h"
#include "support/WaitLimits.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace vorda::plugincheck
{
namespace
{
using namespace Steinberg;

int fail (const juce::String& message)
{
    std::cerr << "VST3 restore under the host's lock failed: " << message << std::endl;
    return 1;
}

// The host's own lock, which does not recurse: the thread that holds it and asks again would wait
// for ever, so that is reported instead, and any other thread waits at most the wait limit.
class HostLock
{
public:
    void take()
    {
        std::unique_lock<std::mutex> guard (mutex);
        freed.wait (guard, [this] { return !held; });
        held = true;
        owner = std::this_thread::get_id();
    }

    bool takeWithinLimit()
    {
        std::unique_lock<std::mutex> guard (mutex);
        if (!freed.wait_for (guard, std::chrono::milliseconds (vorda::test::waitLimitMilliseconds),
                             [this] { return !held; }))
            return false;
        held = true;
        owner = std::this_thread::get_id();
        return true;
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            held = false;
            owner = {};
        }
        freed.notify_all();
    }

    bool isHeldByThisThread()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return held && owner == std::this_thread::get_id();
    }

private:
    std::mutex mutex;
    std::condition_variable freed;
    bool held = false;
    std::thread::id owner;
};

// The instrument parameters whose values the two states set apart, and the values of each.
const char* const watchedIds[] = {"voice1vcfcutoff", "voice1vco1mix", "voice5vcfcutoff", "GlobalTune"};
constexpr float firstValues[] = {0.3f, 0.6f, 0.8f, 0.1f};
constexpr float secondValues[] = {0.7f, 0.2f, 0.45f, 0.9f};
constexpr std::size_t watchedCount = std::size (watchedIds);

// As a host does on kParamValuesChanged (Ardour 7.3 among them): takes its lock and reads every
// value again, here the watched ones. Every other call is answered and otherwise ignored.
class LockingComponentHandler final : public Vst::IComponentHandler
{
public:
    LockingComponentHandler (HostLock& hostLock, Vst::IEditController& editController)
        : lock (hostLock), controller (editController)
    {
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Lives on the check's stack, longer than the instance that holds it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kParamValuesChanged) == 0)
            return kResultOk;

        if (lock.isHeldByThisThread())
        {
            calledBackUnderTheLock = true;
            return kResultOk;
        }

        waitingForTheLock = true;
        if (!lock.takeWithinLimit())
        {
            waitedPastTheLimit = true;
            return kResultFalse;
        }

        std::vector<double> values;
        for (const auto* id : watchedIds)
            values.push_back (controller.getParamNormalized (hostedParameterNumber (id)));
        lock.release();

        const std::lock_guard<std::mutex> guard (heardMutex);
        heardValues = std::move (values);
        ++noticesHeard;
        return kResultOk;
    }

    // Whether a notice heard since `forget` read back `expected`.
    bool heard (const float (&expected)[watchedCount])
    {
        const std::lock_guard<std::mutex> guard (heardMutex);
        if (heardValues.size() != watchedCount)
            return false;
        for (std::size_t i = 0; i < watchedCount; ++i)
            if (std::abs (heardValues[i] - static_cast<double> (expected[i])) > 1.0e-4)
                return false;
        return true;
    }

    juce::String describeHeard()
    {
        const std::lock_guard<std::mutex> guard (heardMutex);
        juce::StringArray texts;
        for (const auto value : heardValues)
            texts.add (juce::String (value, 4));
        return juce::String (noticesHeard) + (noticesHeard == 1 ? " notice" : " notices") + ", the last reading back " +
               (texts.isEmpty() ? juce::String ("nothing") : texts.joinIntoString (", "));
    }

    void forget()
    {
        const std::lock_guard<std::mutex> guard (heardMutex);
        heardValues.clear();
        noticesHeard = 0;
        waitingForTheLock = false;
    }

    std::atomic<bool> calledBackUnderTheLock{false}, waitingForTheLock{false}, waitedPastTheLimit{false};

private:
    HostLock& lock;
    Vst::IEditController& controller;
    std::mutex heardMutex;
    std::vector<double> heardValues;
    int noticesHeard = 0;
};

// The component state of the JUCE-hosted `source` once its processor has taken `values` through
// host automation (delivered with its next blocks).
juce::MemoryBlock componentStateWith (juce::AudioPluginInstance& source, const float (&values)[watchedCount])
{
    for (std::size_t i = 0; i < watchedCount; ++i)
        if (!setNormalisedValue (source, watchedIds[i], values[i]))
            return {};

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        source.processBlock (buffer, midi);
    }

    struct ComponentOf final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } found;
    source.getExtensions (found);

    IPtr<MemoryStream> stream (new MemoryStream(), false);
    if (found.component == nullptr || found.component->getState (stream) != kResultOk)
        return {};
    return juce::MemoryBlock (stream->getData(), static_cast<std::size_t> (stream->getSize()));
}

// The editor's view attached to a window of the host, with the host's run loop behind its frame.
class AttachedEditor
{
public:
    explicit AttachedEditor (Vst::IEditController& controller)
    {
        view = IPtr<IPlugView> (controller.createView (Vst::ViewType::kEditor), false);
        if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return;
        window.setSize (400, 300);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        view->setFrame (&frame);
        attached = view->attached (window.getPeer()->getNativeHandle(), kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    ~AttachedEditor()
    {
        if (view == nullptr)
            return;
        if (attached)
            view->removed();
        view->setFrame (nullptr);
        view = nullptr;
        window.removeFromDesktop();
    }

    bool attached = false;

private:
    HostRunLoop runLoop;
    HostPlugFrame frame{runLoop};
    juce::Component window;
    IPtr<IPlugView> view;
};

juce::String calledBackInsideTheRestore (const juce::String& when)
{
    return "the plug-in told the host of the values restored " + when +
           " from inside the restore, on the thread that holds the host's lock: a host that takes its lock again "
           "there (Ardour 7.3) waits for ever";
}

juce::String awaitNotice (LockingComponentHandler& handler, const float (&expected)[watchedCount],
                          const juce::String& when)
{
    if (!vorda::test::loopMessagesUntil ([&] { return handler.heard (expected) || handler.waitedPastTheLimit; }) ||
        handler.waitedPastTheLimit)
        return "the host never read back the values restored " + when + " (" + handler.describeHeard() + ")";
    std::cout << "values restored " << when << ": the host heard " << handler.describeHeard() << std::endl;
    return {};
}

// Before an editor opens the plug-in runs its own message thread, where the notice of the first
// restore waits in the host for the host's lock while the host restores a second state under it.
juce::String restoreBesideThePluginsMessageThread (DirectInstance& instance, HostLock& lock,
                                                   LockingComponentHandler& handler, const juce::MemoryBlock& first,
                                                   const juce::MemoryBlock& second)
{
    handler.forget();
    lock.take();
    instance.restore (first);
    if (handler.calledBackUnderTheLock)
    {
        lock.release();
        return calledBackInsideTheRestore ("first");
    }

    const bool noticeWaits = vorda::test::yieldUntil ([&] { return handler.waitingForTheLock.load(); });
    // A restore that waited for the plug-in's message thread would wait here until the notice gave
    // up on the lock at the wait limit.
    instance.restore (second);
    lock.release();
    if (!noticeWaits)
        return "no notice of the first restore reached the host while it held its lock (" + handler.describeHeard() +
               ")";
    if (handler.waitedPastTheLimit)
        return "the second restore under the host's lock waited for the notice that waited for the lock";
    if (handler.calledBackUnderTheLock)
        return calledBackInsideTheRestore ("second");
    return awaitNotice (handler, secondValues, "second, beside the plug-in's own message thread");
}

// With the editor attached to the host's run loop, the host's thread is the plug-in's message
// thread: the notice must come from the run loop once the restore has returned.
juce::String restoreWithTheEditorAttached (DirectInstance& instance, HostLock& lock, LockingComponentHandler& handler,
                                           const juce::MemoryBlock& state)
{
    AttachedEditor editor (*instance.controller);
    if (!editor.attached)
        return "the editor could not be attached to the host's window";
    // Whatever notices the attachment brings pass first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    handler.forget();
    lock.take();
    instance.restore (state);
    lock.release();
    if (handler.calledBackUnderTheLock)
        return calledBackInsideTheRestore ("with the editor attached");
    return awaitNotice (handler, firstValues, "with the editor attached");
}
} // namespace

int runLockedRestoreCheck (juce::AudioPluginInstance& source, const juce::PluginDescription& description)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return fail ("this check needs a display");

    const auto first = componentStateWith (source, firstValues);
    const auto second = componentStateWith (source, secondValues);
    if (first.isEmpty() || second.isEmpty())
        return fail ("the JUCE-hosted instance gave no states to restore");

    Module module (juce::File (description.fileOrIdentifier));
    if (module.factory == nullptr)
        return fail ("the plug-in's module could not be entered");

    juce::String failure;
    {
        DirectInstance instance;
        failure = instance.create (*module.factory);
        if (failure.isEmpty())
        {
            HostLock lock;
            LockingComponentHandler handler (lock, *instance.controller);
            instance.controller->setComponentHandler (&handler);

            failure = restoreBesideThePluginsMessageThread (instance, lock, handler, first, second);
            if (failure.isEmpty())
                failure = restoreWithTheEditorAttached (instance, lock, handler, first);
            instance.controller->setComponentHandler (nullptr);
            // A notice still on its way finds no handler.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }
    }
    if (failure.isNotEmpty())
        return fail (failure);

    std::cout << "VST3 restore under the host's lock passed" << std::endl;
    return 0;
}
} // namespace vorda::plugincheck
