// Which editor a component belongs to, so that a question of one editor holds that editor alone. The
// framework keeps one modal state for the whole process: in a host showing several instances, a
// question of one would refuse every other instance's clicks and keys and take them for itself. A
// component belongs to the nearest component around it marked as an editor's root, or, in a window
// of its own, to the editor that window was tied to (its settings window); a component of no editor
// (the standalone program's own windows) is held by every question, as the framework holds it.
// Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EditorModalScope
{
public:
    // Marks the editor's own component, what lies inside it being the editor's, for as long as it
    // lives, and keeps another editor's question behind the window it is shown in whenever that
    // window comes to the front (see standInFrontOfOtherEditors).
    class Root : private juce::ComponentMovementWatcher
    {
    public:
        explicit Root (juce::Component& editorRoot);
        ~Root() override;

    private:
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;
        void componentPeerChanged() override;
        void componentMovedOrResized (bool, bool) override {}
        void componentVisibilityChanged() override {}
        void watchWindow();

        // Hears the window come to the front, before the framework looks for a modal component to
        // bring along.
        struct FrontWatch : public juce::ComponentListener
        {
            explicit FrontWatch (juce::Component& editorRoot) : root (editorRoot) {}
            void componentBroughtToFront (juce::Component& window) override;
            juce::Component& root;
        };

        juce::Component& root;
        FrontWatch frontWatch{root};
        juce::Component::SafePointer<juce::Component> window;
        JUCE_DECLARE_NON_COPYABLE (Root)
    };

    // A window of its own that belongs to the editor `component` belongs to.
    static void tieWindow (juce::Component& window, juce::Component& component);
    // The root of the editor the component belongs to; nullptr for a component of no editor.
    static juce::Component* rootOf (const juce::Component* component);

    // Whether the modal component may let an event go to `target` for its editor's sake: the target
    // belongs to another editor, and no modal component of that editor holds it.
    static bool isFreeOfTheModalsEditor (const juce::Component& modal, const juce::Component* target);
    // The frontmost modal component of the editor `root` heads, or nullptr.
    static juce::Component* frontModalOf (const juce::Component* root);

    // A modal component of the framework's own (its drawn file dialogue, its message boxes), the
    // frontmost, shown for the editor `openedFrom` belongs to: it holds that editor alone, as the
    // editor's own questions do. A keeper of no size stands modal in front of it, inside it, letting
    // through what it lets through and what belongs to another editor that no modal component of
    // its own holds; a window of its own is tied to that editor. A modal window of the framework's
    // that opens over it in turn (its question to overwrite a file) is held the same way once the
    // keyboard moves or another editor's window comes to the front. A modal component of no editor
    // (in the standalone program's own window) stays as the framework has it.
    static void holdItsEditorAlone (juce::Component& modal, juce::Component& openedFrom);

    // What a press on something the modal component holds does: one on another editor held by a
    // modal component of its own goes to that component; otherwise only the modal component's
    // window comes to the front, not every modal component's (the framework's way, which would
    // raise another editor's question over it).
    static void answerInputAttempt (juce::Component& modal);

    // The framework brings the frontmost modal component's window to the front (and asks for it to
    // be made active) whenever another window of the process comes to the front: a press in another
    // instance's editor raised the editor whose question was open over it. Where the frontmost
    // modal component belongs to another editor than the window's, this stands a modal component
    // in the window, in front of it, that holds nothing the components behind it do not hold, until
    // the next turn of the message loop. For a window brought to the front (called as it is, before
    // the framework looks).
    static void standInFrontOfOtherEditors (juce::Component& window);
};
