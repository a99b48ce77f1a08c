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
        auto* behind = modalBehind();
        return behind == nullptr || !wouldBlock (*behind, target);
    }

    void inputAttemptWhenModal() override
    {
        if (auto* behind = modalBehind())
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
    juce::Component* modalBehind() const
    {
        auto& manager = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i + 1 < manager.getNumModalComponents(); ++i)
            if (manager.getModalComponent (i) == this)
                return manager.getModalComponent (i + 1);
        return nullptr;
    }

    bool leaving = false;
};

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

void EditorModalScope::standInFrontOfOtherEditors (juce::Component& window)
{
    if (auto* standIn = standInIfNeeded (window))
        juce::MessageManager::callAsync (
            [gone = juce::Component::SafePointer<ModalStandIn> (standIn)]
            {
                if (auto* s = gone.getComponent())
                    s->leave();
            });
}
