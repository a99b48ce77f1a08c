/*
 * Makes three plug-in instances once and puts them through the table of cases. For each case
 * runCase builds new run loops and views, attaches the first two, applies the case's steps to one
 * view, and then examines the editors that stay. It tests them in two ways: by comparing the
 * descriptors watched before and after, and by restoring a state and waiting for the notice that
 * follows. Because the instances carry over, each case pumps the message loop before the next
 * begins, and run loops have to outlive the views whose frames refer to them.
 */
#include "Vst3EditorsSharingARunLoop.h"

#include "Vst3DirectHost.h"
#include "support/WaitLimits.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <vector>

namespace vorda::plugincheck
{
namespace
{
using namespace Steinberg;

// Returns the exit code so that callers can return it directly; the loop over the cases ignores it
// and keeps its own count.
int fail (const juce::String& message)
{
    std::cerr << "VST3 editors sharing a run loop failed: " << message << std::endl;
    return 1;
}

// Counts the notices that values changed, which the plug-in sends from its message loop after a
// restore: one arriving shows that the host's run loop still reads the plug-in's messages.
class NoticeCounter final : public Vst::IComponentHandler
{
public:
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
    // Lives longer than the instance that holds it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    // `flags` is a set of bits, so a notice that reports other changes along with the values still
    // counts, once.
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kParamValuesChanged) != 0)
            ++valuesChanged;
        return kResultOk;
    }

    // runCase sets it to zero just before a restore, so that notices from earlier work are not
    // taken for the answer.
    std::atomic<int> valuesChanged{0};
};

// One instance's editor view in a window of the host, its frame offering `loop`.
class HostedView
{
public:
    // The frame is set before anything is attached, so the plug-in can already find the run loop
    // during attached(). This also gives the view that is never attached a frame. A null view is
    // kept and makes attach fail.
    HostedView (Vst::IEditController& controller, HostRunLoop& loop) : frame (loop)
    {
        view = IPtr<IPlugView> (controller.createView (Vst::ViewType::kEditor), false);
        if (view != nullptr)
            view->setFrame (&frame);
    }

    // As a host that behaves: an attached view is removed before it is released.
    ~HostedView()
    {
        // After release() the view is null, so this call only sets the flag: an editor released
        // without removed() does not get a late one here.
        if (attached && !removedOnce)
            remove();
        // Harmless after an earlier release, as clearFrame tests the view first.
        release();
        // Comes last, since the plug-in's editor is embedded in this window.
        window.removeFromDesktop();
    }

    bool attach()
    {
        if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return false;
        window.setSize (400, 300);
        // The component has a peer, and with it a native window handle to pass on, only once it is
        // on the desktop.
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
        attached = view->attached (window.getPeer()->getNativeHandle(), kPlatformTypeX11EmbedWindowID) == kResultOk;
        return attached;
    }

    // As a host that shows the view again (a plug-in window reopened) without taking it away first.
    void attachAgain()
    {
        // Passes the same window a second time with no removed() between; `attached` stays true,
        // so the destructor still owes one removed().
        if (view != nullptr && attached)
            view->attached (window.getPeer()->getNativeHandle(), kPlatformTypeX11EmbedWindowID);
    }

    // Calls removed() whatever the view's state, because some cases need it twice or on a view
    // never attached. The guard against a second call is in the destructor alone.
    void remove()
    {
        if (view != nullptr)
            view->removed();
        removedOnce = true;
    }

    // From here on the plug-in cannot reach the run loop through its frame, so a later removed()
    // has to manage without it.
    void clearFrame()
    {
        if (view != nullptr)
            view->setFrame (nullptr);
    }

    // Gives up the view without calling removed(), which is just what Step::releaseWithoutRemoved
    // tests.
    void release()
    {
        clearFrame();
        view = nullptr;
    }

private:
    HostPlugFrame frame;
    juce::Component window;
    IPtr<IPlugView> view;
    bool attached = false, removedOnce = false;
};

// What the host does to the view that goes.
enum class Step
{
    attachAgain,
    remove,
    clearFrame,
    releaseWithoutRemoved
};

struct Case
{
    const char* what;
    // False gives all three views the first run loop; true gives the first view one and the second
    // and third another.
    bool runLoopPerView;
    // 0 or 1: one of the two attached views; 2: a third instance's view, given a frame but never
    // attached.
    int goingView;
    // Carried out in this order, all on the view `goingView` names, with no message loop run
    // between them.
    std::vector<Step> steps;
};

// Each row gives the text, runLoopPerView, goingView and the steps. The row with true, 1 and
// {attachAgain, remove} thus attaches the second editor twice on its own run loop, removes it
// once, and expects the first editor's loop to go on serving.
const Case cases[] = {
    {"one run loop, the first editor removed", false, 0, {Step::remove}},
    {"one run loop, the second editor removed", false, 1, {Step::remove}},
    {"a run loop per editor, the first editor removed", true, 0, {Step::remove}},
    {"a run loop per editor, the second editor removed", true, 1, {Step::remove}},
    {"one run loop, the first editor removed twice", false, 0, {Step::remove, Step::remove}},
    {"one run loop, an editor never attached removed", false, 2, {Step::remove}},
    {"one run loop, the second editor's frame cleared before it is removed",
     false,
     1,
     {Step::clearFrame, Step::remove}},
    {"one run loop, the first editor released without removed()", false, 0, {Step::releaseWithoutRemoved}},
    {"a run loop per editor, the first editor released without removed()", true, 0, {Step::releaseWithoutRemoved}},
    {"one run loop, the first editor attached again without removed(), then removed",
     false,
     0,
     {Step::attachAgain, Step::remove}},
    {"a run loop per editor, the second editor attached again without removed(), then removed",
     true,
     1,
     {Step::attachAgain, Step::remove}},
    {"one run loop, the second editor attached again without removed(), then released without removed()",
     false,
     1,
     {Step::attachAgain, Step::releaseWithoutRemoved}},
};

// For the failure texts: descriptors 5 and 9 give "5, 9".
juce::String describe (const std::set<Linux::FileDescriptor>& descriptors)
{
    if (descriptors.empty())
        return "none";
    juce::StringArray texts;
    for (const auto fd : descriptors)
        texts.add (juce::String (fd));
    return texts.joinIntoString (", ");
}

// What a run loop watched that is still open: an editor that goes may close a connection of its own
// (an editor inside a host's window watches its focus on one), which no run loop is to watch then.
std::set<Linux::FileDescriptor> stillOpen (const std::set<Linux::FileDescriptor>& descriptors)
{
    std::set<Linux::FileDescriptor> open;
    for (const auto fd : descriptors)
        if (fcntl (fd, F_GETFD) != -1)
            open.insert (fd);
    return open;
}

// Descriptors beyond the expected ones do no harm. If 5, 6 and 7 were expected, 7 has been closed
// since, and the loop watches 5, 6 and 9, the answer is true; without 6 it is false. Both sets are
// sorted, as std::includes requires.
bool watchesAll (const HostRunLoop& loop, const std::set<Linux::FileDescriptor>& expected)
{
    const auto watched = loop.watchedDescriptors();
    const auto open = stillOpen (expected);
    return std::includes (watched.begin(), watched.end(), open.begin(), open.end());
}

// Copies the bytes out before the stream is released; a failed getState gives an empty block.
juce::MemoryBlock stateOf (DirectInstance& instance)
{
    IPtr<MemoryStream> stream (new MemoryStream(), false);
    if (instance.component->getState (stream) != kResultOk)
        return {};
    return juce::MemoryBlock (stream->getData(), static_cast<std::size_t> (stream->getSize()));
}

// Returns an empty string on success, else the first thing that went wrong. Early returns need no
// clean-up of their own, since the views' destructors remove what is still attached.
juce::String runCase (const Case& each, DirectInstance (&instances)[3], NoticeCounter (&counters)[3])
{
    // Declared before the views, so destroyed after them: a view that goes may still unregister
    // its handlers here.
    HostRunLoop loops[2];
    // With a run loop per view, views 0, 1 and 2 get loops 0, 1 and 1; otherwise all get loop 0.
    auto loopOf = [&] (int view) -> HostRunLoop& { return loops[each.runLoopPerView ? std::min (view, 1) : 0]; };

    std::unique_ptr<HostedView> views[3];
    for (int i = 0; i < 3; ++i)
        views[i] = std::make_unique<HostedView> (*instances[i].controller, loopOf (i));
    if (!views[0]->attach() || !views[1]->attach())
        return "an editor could not be attached to the host's window";
    // Whatever the attachments set going passes first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    // The union over both loops. With a loop per editor, the one left is therefore expected to
    // watch the open descriptors that either loop had, not just those it had itself.
    std::set<Linux::FileDescriptor> withBothOpen;
    for (auto& loop : loops)
        for (const auto fd : loop.watchedDescriptors())
            withBothOpen.insert (fd);
    // With nothing to expect, the comparison below would hold for any run loop and prove nothing.
    if (withBothOpen.empty())
        return "with both editors attached no run loop watches anything of the plug-in's";

    for (const auto step : each.steps)
    {
        auto& going = *views[each.goingView];
        switch (step)
        {
        case Step::attachAgain:
            going.attachAgain();
            break;
        case Step::remove:
            going.remove();
            break;
        case Step::clearFrame:
            going.clearFrame();
            break;
        case Step::releaseWithoutRemoved:
            going.release();
            break;
        }
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The attached editors that stay: the second if view 0 goes, the first if view 1 goes, both if
    // it is view 2.
    std::vector<int> kept;
    for (int view = 0; view < 2; ++view)
        if (view != each.goingView)
            kept.push_back (view);

    for (const auto view : kept)
        if (!watchesAll (loopOf (view), withBothOpen))
            return juce::String ("the run loop of the editor left open (") + (view == 0 ? "first" : "second") +
                   ") watches " + describe (loopOf (view).watchedDescriptors()) +
                   " of the plug-in's descriptors, with both open " + describe (withBothOpen) + " (" +
                   describe (stillOpen (withBothOpen)) + " still open)" +
                   ": that editor no longer reads its window events or the plug-in's messages";
    // Applies only where the editor that went had a loop to itself. A shared loop must go on
    // watching for the other, and view 2 was never attached and uses a loop that others use.
    if (each.runLoopPerView && each.goingView < 2 && !loopOf (each.goingView).watchedDescriptors().empty())
        return "the run loop of the editor that went still watches " +
               describe (loopOf (each.goingView).watchedDescriptors()) + ", a run loop the host may destroy";

    for (const auto view : kept)
    {
        // Watching a descriptor does not yet show that messages get through, so each remaining
        // instance is given back its own state and has to announce changed values. The counter is
        // cleared first, so that only a notice from this restore or later ends the wait.
        counters[view].valuesChanged = 0;
        instances[view].restore (stateOf (instances[view]));
        if (!vorda::test::loopMessagesUntil ([&] { return counters[view].valuesChanged > 0; }))
            return juce::String ("no message of the ") + (view == 0 ? "first" : "second") +
                   " instance reached the host's run loop after the other editor went";
    }

    // The view that went is not touched again. These calls set removedOnce, so the destructors
    // will not call removed() a second time.
    for (const auto view : kept)
        views[view]->remove();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Both loops are looked at in every case; where one is shared, the second was given to no view
    // and is empty anyway.
    for (int i = 0; i < 2; ++i)
        if (!loops[i].watchedDescriptors().empty())
            return "with every editor removed a run loop still watches " + describe (loops[i].watchedDescriptors());
    // For information only: HostRunLoop refuses timers, and having asked for one does not fail the
    // case.
    for (const auto& loop : loops)
        if (loop.timerRequests() != 0)
            std::cout << "  the plug-in asked the host for " << loop.timerRequests() << " timers" << std::endl;
    return {};
}
} // namespace

// A missing display, module or instance ends the check at once, whereas a failed case is counted
// and the rest still run, so one run shows every case that fails.
int runEditorsSharingARunLoopCheck (const juce::PluginDescription& description)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return fail ("this check needs a display");

    // Declared outside the block below, so the library stays open until the instances in it are
    // destroyed.
    Module module (juce::File (description.fileOrIdentifier));
    if (module.factory == nullptr)
        return fail ("the plug-in's module could not be entered");

    int failures = 0;
    {
        DirectInstance instances[3];
        NoticeCounter counters[3];
        for (int i = 0; i < 3; ++i)
        {
            const auto failure = instances[i].create (*module.factory);
            if (failure.isNotEmpty())
                return fail (failure);
            // The controller keeps this pointer through all cases, and counter i belongs to
            // instance i, which is how runCase tells whose notice arrived.
            instances[i].controller->setComponentHandler (&counters[i]);
        }

        for (const auto& each : cases)
        {
            const auto failure = runCase (each, instances, counters);
            // Every view of the case is gone: what it left in the plug-in's message queue passes.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            if (failure.isNotEmpty())
            {
                ++failures;
                fail (juce::String (each.what) + ": " + failure);
            }
            else
                std::cout << each.what << ": every editor left is served" << std::endl;
        }

        // The controllers drop their counters while these still exist: `counters` is declared
        // after `instances` and therefore destroyed before them.
        for (auto& instance : instances)
            instance.controller->setComponentHandler (nullptr);
        // Lets messages already queued arrive while the instances are alive.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
    if (failures != 0)
        return 1;

    std::cout << "VST3 editors sharing a run loop passed" << std::endl;
    return 0;
}
} // namespace vorda::plugincheck
