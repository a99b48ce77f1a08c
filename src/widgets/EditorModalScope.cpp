#include "widgets/EditorModalScope.h"

#include <utility>
#include <vector>

namespace
{
const juce::Identifier editorRootProperty{"vordaEditorRoot"};

// Windows of their own tied to a component of an editor: few, and gone with their windows.
std::vector<std::pair<juce::Component::SafePointer<juce::Component>, juce::Component::SafePointer<juce::Component>>>&
tiedWindows()
{
    static std::vector<
        std::pair<juce::Component::SafePointer<juce::Component>, juce::Component::SafePointer<juce::Component>>>
        windows;
    return windows;
}

bool wouldBlock (juce::Component& modal, const juce::Component* target)
{
    return &modal != target && !modal.isParentOf (target) && !modal.canModalEventBeSentToComponent (target);
}

// The modal component right behind `modal`, or nullptr.
juce::Component* modalBehind (const juce::Component& modal)
{
    auto& manager = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i + 1 < manager.getNumModalComponents(); ++i)
        if (manager.getModalComponent (i) == &modal)
            return manager.getModalComponent (i + 1);
    return nullptr;
}

// A modal component of no size that holds what the modal component behind it holds, and hands it
// the presses on what it holds.
class ModalStandIn : public juce::Component
{
public:
    ModalStandIn()
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
    }

    bool canModalEventBeSentToComponent (const juce::Component* target) override
    {
        auto* behind = modalBehind (*this);
        return behind == nullptr || !wouldBlock (*behind, target);
    }

    void inputAttemptWhenModal() override
    {
        if (auto* behind = modalBehind (*this))
            behind->inputAttemptWhenModal();
    }

    // Ends the modal state as hiding does, which brings no window to the front, and goes.
    void leave()
    {
        setVisible (false);
        delete this;
    }

    // A window that goes first takes it out of the modal state; it goes too.
    void parentHierarchyChanged() override
    {
        if (getParentComponent() == nullptr && !leaving)
        {
            leaving = true;
            juce::MessageManager::callAsync (
                [gone = juce::Component::SafePointer<ModalStandIn> (this)]
                {
                    if (auto* standIn = gone.getComponent())
                        delete standIn;
                });
        }
    }

private:
    bool leaving = false;
};

void holdWindowOpenedOverAKeeper();

// Stands in front of a modal component of the framework's that belongs to an editor, inside it and
// of no size: lets through what that component lets through and what belongs to another editor
// that no modal component of its own holds. Once it is no longer shown (the component hidden or
// gone) its modal state ends, and it goes: the framework deletes no modal component whose parent
// went first.
class ModalKeeper : public juce::Component, private juce::FocusChangeListener
{
public:
    explicit ModalKeeper (juce::Component& modal)
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
        modal.addChildComponent (this);
        enterModalState (false,
                         juce::ModalCallbackFunction::create ([self = juce::Component::SafePointer<juce::Component> (
                                                                   this)] (int) { delete self.getComponent(); }),
                         false);
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }

    ~ModalKeeper() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

    bool canModalEventBeSentToComponent (const juce::Component* target) override
    {
        auto* behind = modalBehind (*this);
        return behind == nullptr || !wouldBlock (*behind, target) ||
               EditorModalScope::isFreeOfTheModalsEditor (*behind, target);
    }

    void inputAttemptWhenModal() override { EditorModalScope::answerInputAttempt (*this); }

private:
    // A window the framework opens over the component takes the keyboard as it shows.
    void globalFocusChanged (juce::Component*) override { holdWindowOpenedOverAKeeper(); }
};

// A modal window of no editor, frontmost, opened right over a keeper (by the component the keeper
// stands in front of): the keeper's editor's.
void holdWindowOpenedOverAKeeper()
{
    auto* front = juce::Component::getCurrentlyModalComponent();
    auto* keeper = front != nullptr ? dynamic_cast<ModalKeeper*> (modalBehind (*front)) : nullptr;
    if (keeper == nullptr || !front->isOnDesktop() || EditorModalScope::rootOf (front) != nullptr)
        return;
    if (auto* root = EditorModalScope::rootOf (keeper))
        EditorModalScope::holdItsEditorAlone (*front, *root);
}

// A stand-in in the window when the frontmost modal component belongs to another editor.
ModalStandIn* standInIfNeeded (juce::Component& componentInWindow)
{
    auto& window = *componentInWindow.getTopLevelComponent();
    auto* front = juce::Component::getCurrentlyModalComponent();
    auto* root = EditorModalScope::rootOf (&componentInWindow);
    if (front == nullptr || root == nullptr || front->getTopLevelComponent() == &window ||
        EditorModalScope::rootOf (front) == root)
        return nullptr;
    auto* standIn = new ModalStandIn();
    window.addChildComponent (standIn);
    standIn->enterModalState (false);
    return standIn;
}
} // namespace

EditorModalScope::Root::Root (juce::Component& editorRoot)
    : juce::ComponentMovementWatcher (&editorRoot), root (editorRoot)
{
    root.getProperties().set (editorRootProperty, true);
    watchWindow();
}

EditorModalScope::Root::~Root()
{
    if (auto* watched = window.getComponent())
        watched->removeComponentListener (&frontWatch);
    root.getProperties().remove (editorRootProperty);
}

void EditorModalScope::Root::componentPeerChanged()
{
    watchWindow();
}

void EditorModalScope::Root::watchWindow()
{
    auto* topLevel = root.getTopLevelComponent();
    if (topLevel == window.getComponent())
        return;
    if (auto* watched = window.getComponent())
        watched->removeComponentListener (&frontWatch);
    window = topLevel;
    topLevel->addComponentListener (&frontWatch);
}

void EditorModalScope::Root::FrontWatch::componentBroughtToFront (juce::Component& window)
{
    if (window.isOnDesktop())
        standInFrontOfOtherEditors (root);
}

void EditorModalScope::tieWindow (juce::Component& window, juce::Component& component)
{
    auto& windows = tiedWindows();
    windows.erase (std::remove_if (windows.begin(), windows.end(),
                                   [&window] (const auto& tie)
                                   { return tie.first == nullptr || tie.second == nullptr || tie.first == &window; }),
                   windows.end());
    windows.emplace_back (&window, &component);
}

juce::Component* EditorModalScope::rootOf (const juce::Component* component)
{
    for (auto* c = const_cast<juce::Component*> (component); c != nullptr; c = c->getParentComponent())
    {
        if (c->getProperties().contains (editorRootProperty))
            return c;
        if (c->getParentComponent() == nullptr)
            for (const auto& [window, tiedTo] : tiedWindows())
                if (window == c && tiedTo != nullptr)
                    return rootOf (tiedTo.getComponent());
    }
    return nullptr;
}

bool EditorModalScope::isFreeOfTheModalsEditor (const juce::Component& modal, const juce::Component* target)
{
    auto* targetRoot = rootOf (target);
    if (targetRoot == nullptr || targetRoot == rootOf (&modal))
        return false;

    // The framework asks only the frontmost modal component: the target's own editor may hold it.
    auto& manager = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager.getNumModalComponents(); ++i)
        if (auto* other = manager.getModalComponent (i);
            other != nullptr && other != &modal && dynamic_cast<ModalStandIn*> (other) == nullptr)
            if (rootOf (other) == targetRoot && wouldBlock (*other, target))
                return false;
    return true;
}

juce::Component* EditorModalScope::frontModalOf (const juce::Component* root)
{
    if (root == nullptr)
        return nullptr;
    auto& manager = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager.getNumModalComponents(); ++i)
        if (auto* modal = manager.getModalComponent (i);
            modal != nullptr && rootOf (modal) == root && dynamic_cast<ModalStandIn*> (modal) == nullptr)
            return modal;
    return nullptr;
}

void EditorModalScope::holdItsEditorAlone (juce::Component& modal, juce::Component& openedFrom)
{
    if (juce::Component::getCurrentlyModalComponent() != &modal)
        return;
    auto* root = rootOf (&openedFrom);
    if (modal.isOnDesktop() && rootOf (&modal) == nullptr && root != nullptr)
        tieWindow (modal, *root);
    if (root != nullptr && rootOf (&modal) == root)
        new ModalKeeper (modal);
}

void EditorModalScope::answerInputAttempt (juce::Component& modal)
{
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (auto* root = rootOf (under); root != nullptr && root != rootOf (&modal))
    {
        // Another editor's, held by a modal component of its own: that one's to answer.
        if (auto* front = frontModalOf (root); front != nullptr && front != &modal)
            front->inputAttemptWhenModal();
        return;
    }
    if (auto* peer = modal.getPeer())
        peer->toFront (true);
    modal.getLookAndFeel().playAlertSound();
}

void EditorModalScope::standInFrontOfOtherEditors (juce::Component& window)
{
    // A window the framework opened over a dialogue of an editor may not have taken the keyboard.
    holdWindowOpenedOverAKeeper();
    if (auto* standIn = standInIfNeeded (window))
        juce::MessageManager::callAsync (
            [gone = juce::Component::SafePointer<ModalStandIn> (standIn)]
            {
                if (auto* s = gone.getComponent())
                    s->leave();
            });
}
