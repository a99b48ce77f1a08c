/*
 * Exercises the node tree: ownership of children, the passing of notes, sample rate and rendering
 * down to descendants, path names, and the wiring of parameters to a queue and to host parameters.
 * A recording node serves as the leaf, so a call made on the root can be read back further down.
 * Nodes handed to addChild belong to the tree, while parameters stay on the test's stack and are
 * merely registered.
 */
#include "engine/SimpleObject.h"

#include "engine/TestParameterHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
using vorda::test::TestParameterHost;
using ParamQueue = LockFreeQueue<SimpleParam*>;

// Records what reaches it and counts its destruction.
class RecordingNode : public SimpleObject
{
public:
    // The counter is optional. When given, it must outlive the node, because the destructor writes
    // through it.
    explicit RecordingNode (int* destructions = nullptr) : destroyed (destructions) {}
    ~RecordingNode() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }

    void noteOn (int noteNumber, int noteVelocity, int sampleOffset) override
    {
        // The base class keeps the note state that getNote reads, so it has to run as well as the
        // recording.
        SimpleObject::noteOn (noteNumber, noteVelocity, sampleOffset);
        lastOffset = sampleOffset;
    }

    void noteOff (int noteNumber, int noteVelocity) override
    {
        SimpleObject::noteOff (noteNumber, noteVelocity);
        lastNoteOff = noteNumber;
    }

    // Adds to the outputs instead of assigning, so the sums show how many recording nodes ran. The
    // base is not called here, so children of a recording node would stay silent.
    void renderSample (double* left, double* right) override
    {
        *left += 1.0;
        *right += 2.0;
    }

    int* destroyed;
    // -99 means "not called yet"; it differs from the values the tests send, including the -1 of a
    // forced note-off.
    int lastOffset = -99;
    int lastNoteOff = -99;
};

TEST (SimpleObject, RemoveChildTakesOutEveryOccurrenceAndKeepsTheOthersInOrder)
{
    SimpleObject root;
    auto* a = new RecordingNode;
    auto* b = new RecordingNode;
    auto* c = new RecordingNode;
    root.addChild (a);
    root.addChild (b);
    root.addChild (c);
    // The second entry for b means a removal that stops at the first match would leave three
    // children instead of two.
    root.addChild (b);

    EXPECT_TRUE (root.removeChild (b));
    ASSERT_EQ (root.getNumChildren(), 2u);
    EXPECT_EQ (root.getChild (0), a);
    EXPECT_EQ (root.getChild (1), c);
    EXPECT_FALSE (root.isValidChildIndex (2));
    // Removal hands b back to the caller, whereas a and c are still deleted by the root.
    delete b;
}

TEST (SimpleObject, DestructorDeletesEachChildOnceEvenWhenAddedTwice)
{
    // Declared outside the inner block, so it is still readable after the root and its children
    // are gone.
    int destroyed = 0;
    {
        SimpleObject root;
        auto* child = new RecordingNode (&destroyed);
        root.addChild (child);
        root.addChild (child);
        root.addChild (new RecordingNode (&destroyed));
    }
    // Three entries but two distinct nodes: deleting per entry would free the first child twice.
    EXPECT_EQ (destroyed, 2);
}

TEST (SimpleObject, NoteOffOfMinusOneSetsIdleClearsTheNoteAndPassesMinusOneDown)
{
    SimpleObject root;
    auto* child = new RecordingNode;
    root.addChild (child);

    root.noteOn (60, 100, 17);
    EXPECT_FALSE (root.isIdle());
    EXPECT_TRUE (root.hasNote());
    EXPECT_EQ (child->getNote(), 60);
    EXPECT_EQ (child->lastOffset, 17);

    // -1 is no real key (60 was playing), yet it must end the note and reach the children
    // unchanged.
    root.noteOff (-1, 0);
    EXPECT_TRUE (root.isIdle());
    EXPECT_FALSE (root.hasNote());
    EXPECT_EQ (root.getVelocity(), 0);
    EXPECT_EQ (child->lastNoteOff, -1);
}

TEST (SimpleObject, SampleRateAndRenderingReachEveryDescendant)
{
    SimpleObject root;
    auto* middle = new SimpleObject;
    auto* leaf = new RecordingNode;
    root.addChild (middle);
    middle->addChild (leaf);
    root.addChild (new RecordingNode);

    root.setSampleRate (96000.0);
    EXPECT_EQ (leaf->getSampleRate(), 96000.0);

    double left = 0.0;
    double right = 0.0;
    root.renderSample (&left, &right);
    // The leaf and the root's second child each add 1.0 left and 2.0 right; the plain middle node
    // adds nothing itself but must pass the call on.
    EXPECT_EQ (left, 2.0);
    EXPECT_EQ (right, 4.0);
}

TEST (SimpleObject, PathOfANodeThreeLevelsDeepConcatenatesTheNames)
{
    SimpleObject root;
    root.setName ("voice");
    auto* middle = new SimpleObject;
    middle->setName ("3");
    auto* leaf = new SimpleObject;
    leaf->setName ("env1");
    root.addChild (middle);
    middle->addChild (leaf);

    // Names are joined from the root down with no separator, which is how the path comes to read
    // like a module ID prefix.
    EXPECT_EQ (leaf->getPath(), "voice3env1");
    EXPECT_EQ (SimpleObject().getPath(), "unnamed");
}

TEST (SimpleObject, GetParamBeyondTheCountThrowsOutOfRange)
{
    SimpleObject node;
    SimpleParam parameter ("P", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    node.addParam (&parameter);

    EXPECT_EQ (node.getParam (0), &parameter);
    EXPECT_EQ (parameter.getOwner(), &node);

    // One past the end, far past it, and the largest index there is, which would wrap if the
    // bounds check added 1 to it.
    for (std::size_t index : {std::size_t{1}, std::size_t{1000}, static_cast<std::size_t> (-1)})
    {
        try
        {
            // A try block instead of EXPECT_THROW, because the message text is part of what is
            // checked.
            node.getParam (index);
            ADD_FAILURE() << "expected std::out_of_range for " << index;
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_STREQ (error.what(), "invalid vector subscript");
        }
    }
}

TEST (SimpleObject, AddParamWithCallbackQueuesOnlyWhenTheNodeHasAQueue)
{
    // Created before the node and the parameters that refer to it, so it is destroyed after them.
    auto queue = std::make_unique<ParamQueue>();
    SimpleObject queueing (queue.get());
    SimpleObject plain;

    SimpleParam now ("Now", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    SimpleParam later ("Later", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    SimpleParam unqueued ("Plain", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    float applied = -1.0f;

    queueing.addParamWithCallback (
        &now, [&] (float v) { applied = v; }, "idNow", true);
    queueing.addParamWithCallback (
        &later, [] (float) {}, "idLater", false);
    plain.addParamWithCallback (
        &unqueued, [] (float) {}, "idPlain", true);

    EXPECT_EQ (now.getHostParameterId(), "idNow");
    EXPECT_TRUE (now.isQueued());
    EXPECT_FALSE (later.isQueued());
    EXPECT_TRUE (later.hasNotifyCallback());
    // Without a queue the callback is not even stored, although the last argument asked for
    // notification.
    EXPECT_FALSE (unqueued.hasNotifyCallback());

    std::vector<SimpleParam*> buffer (ParamQueue::capacity);
    ASSERT_EQ (queue->popAll (buffer.data()), 1);
    EXPECT_EQ (buffer[0], &now);
    // Clears the queued mark left by the first push; otherwise the next host change would count as
    // already queued and add no entry.
    now.notifyChange();
    now.applyHostValue (0.25f);
    ASSERT_EQ (queue->popAll (buffer.data()), 1);
    buffer[0]->notifyChange();
    EXPECT_EQ (applied, 0.25f);
}

TEST (SimpleObject, BindingSkipsParametersWithoutHostIdAndTakesTheHostRange)
{
    auto host = TestParameterHost::withStandardParameters();
    SimpleObject node;
    SimpleParam cutoff ("Cutoff", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    SimpleParam internal ("Internal", 0.3f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    node.addParamWithCallback (
        &cutoff, [] (float) {}, "cutoff", false);
    node.addParam (&internal);

    node.bindHostParameters (host->state);

    // The parameter was built with 0 to 1 and must give that up for the host's 20 to 20000, while
    // the one without a host ID keeps its own range and value.
    EXPECT_EQ (cutoff.getHostParameter(), &host->parameter ("cutoff"));
    EXPECT_EQ (cutoff.getMinimum(), 20.0f);
    EXPECT_EQ (cutoff.getMaximum(), 20000.0f);
    EXPECT_EQ (internal.getHostParameter(), nullptr);
    EXPECT_EQ (internal.getMaximum(), 1.0f);
    EXPECT_EQ (internal.getValue(), 0.3f);
}

TEST (SimpleObject, BindingAnUnknownHostIdIsReported)
{
    auto host = TestParameterHost::withStandardParameters();
    SimpleObject node;
    SimpleParam parameter ("P", 0.0f, 0.0f, 1.0f, SimpleParam::continuous, false, "");
    node.addParamWithCallback (
        &parameter, [] (float) {}, "noSuchParameter", false);

    EXPECT_THROW (node.bindHostParameters (host->state), std::invalid_argument);
}
} // namespace
