// In-editor alerts. A QVJuce_UPB_Alert lies transparently over its owner component, becomes modal,
// has its look draw a centred box (title, message, logo) and offers up to three text buttons, a text
// field or a progress bar; the answer is the button's index 0, 1 or 2. The box stays within the part
// of the alert that is seen and grows taller for a long message; the message is shown between the
// title and the controls, and scrolls where even the tallest box cannot hold it. An AlertManager
// keeps the alerts of one owner, oldest first, shows them and removes them once answered: never while
// the answering click is still being handled, and lays them out large enough to read however small
// the owner is shown, again whenever the owner or a component around it (the window) has changed
// size. While an alert is the foremost modal component the keyboard stays with it, in its text field
// where it has one: however the window system's focus comes and goes (a menu's window that took it
// for the click that opened the alert, a trip to another window), the keyboard never rests on a
// component the alert holds. Message thread only.
#pragma once

#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/TextBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class QVJuce_UPB_Alert : public juce::Component,
                         public juce::AsyncUpdater,
                         private juce::ScrollBar::Listener,
                         private juce::FocusChangeListener
{
public:
    QVJuce_UPB_Alert (juce::Component* ownerComponent, std::function<void (int)> onButtonClicked,
                      const juce::String& title, const juce::String& message, const juce::String& text1,
                      const juce::String& text2, const juce::String& text3, bool ownerWasHidden, bool hasProgressBar,
                      bool hasTextEntry);
    ~QVJuce_UPB_Alert() override;

    // Makes the alert visible, modal and frontmost (the manager triggers it once the alert is added),
    // with the keyboard in its text field (the text selected, so typing replaces it) or on itself.
    void handleAsyncUpdate() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    // A new look may draw a box of another size: the children follow it.
    void lookAndFeelChanged() override { resized(); }
    void parentHierarchyChanged() override { resized(); }
    // The alert holds its own editor, not the frame of the window it is shown in: the title bar's
    // close and minimise buttons still answer (the standalone program's close quits without
    // answering it). Another editor in the process (another instance in a host) takes its clicks
    // and keys as if the alert were not there, unless a modal component of its own holds it
    // (see EditorModalScope).
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    // A press on what the alert holds brings the alert's window to the front; one on another
    // editor held by a modal component of its own goes to that component.
    void inputAttemptWhenModal() override;
    // The wheel scrolls a message that scrolls, wherever over the alert the pointer is.
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    // Escape cancels (see cancel()). Return answers a message with a single button, as a click on it
    // would, and nothing else: a question (to delete, replace, clear) is answered by a click. The
    // buttons never hold the keyboard focus, which would let Return click them; the alert takes it
    // when it shows (its text field, where it has one). A key typed in its window that reaches the
    // alert while its text field lacks the keyboard (the framework sends a key meant for a component
    // the alert holds to the alert) goes to the field, which takes the keyboard: Return there
    // answers, Escape cancels.
    bool keyPressed (const juce::KeyPress& key) override;

    // The text the box shows from its next repaint on.
    void setMessage (juce::String text);
    // A text field (the browser's TextBar, without its clear button) over the buttons.
    void addTextEntry (juce::String initialText);
    // Replaces the progress bar, lays it out in place of the buttons.
    void setProgressBar (std::unique_ptr<juce::ProgressBar> bar);

    // What an answer does: leaves the modal state, gives the owner back its visibility, marks the alert
    // dismissed and tells the manager. Also how an alert without buttons is closed.
    void dismiss();
    // What Escape does: answers with the "Cancel" button where there is one, with the only button of
    // a message, and otherwise (a question of "Yes" and "No") closes the alert without an answer,
    // so nothing it asks about happens. An alert without buttons (a progress) stays.
    void cancel();

    // 0 for "b1", 1 for "b2", 2 for "b3", -1 for any other name.
    static int buttonIndex (const juce::Component& button);

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    bool isDismissed() const noexcept { return dismissed; }
    bool ownerWasHiddenAtStart() const noexcept { return ownerWasHidden; }
    // The box at half the alert's size, times the browser font scale, centred.
    juce::Rectangle<int> getBoxBounds() const noexcept { return boxBounds; }
    // The box the look in effect draws (the instrument's browser look draws a larger one around the
    // half-size box, a long message a taller one), else the half-size box.
    juce::Rectangle<int> getLayoutBox() const noexcept { return layoutBox; }
    // Where the look in effect places the box and the texts (empty without a browser look).
    const QVJuce_UPB_LookAndFeel::AlertLayout& getLayout() const noexcept { return layout; }
    // The part of the alert its parents show: the box is kept inside it.
    juce::Rectangle<int> getShownArea() const;
    juce::TextButton& getButton (int index);
    juce::ProgressBar* getProgressBar() const noexcept { return progressBar.get(); }
    // Beside a message that scrolls (hidden otherwise): its range counts the message's lines.
    juce::ScrollBar& getMessageScrollBar() noexcept { return messageScrollBar; }
    TextBar* getTextEntry() const noexcept { return textEntry.get(); }

    juce::Component* getOwnerComponent() const noexcept { return ownerComponent.getComponent(); }
    // The height of the smallest letters of the title and the message as the look in effect draws
    // them, in the alert's own coordinates; 0 without a browser look or text.
    float getSmallestTextHeight() const;

    std::function<void (int)> onButtonClicked;
    std::function<void()> onDismissed;
    std::function<void (const juce::String&)> onTextEntered;

private:
    void buttonClicked (juce::Button& button);
    // The keyboard to the text field, or to the alert without one, remembered by the window as the
    // component it gives the keyboard back to when it regains the window system's focus.
    void takeKeyboard();
    // While the alert is the foremost modal component: the keyboard given to a component of its window
    // that it holds, or to the alert beside its text field, comes back to it (see takeKeyboard).
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void stopWatchingFocus();
    // Whether the key being handled was typed in the alert's own window.
    bool isKeyOfItsWindow() const;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    // The scroll bar at the layout's strip, its range the layout's lines, the first line kept.
    void layOutMessageScrollBar (int firstLine);
    // (fx, fy, fw, fh) of the box the controls' places are fractions of, products truncated, moved
    // down by the room a long message took.
    juce::Rectangle<int> boxFraction (float fx, float fy, float fw, float fh) const;
    // Where the highest control begins, a fraction of that box.
    float controlsTop() const;
    void layOutButtons();

    // Not owned; an owner that goes first is simply no longer shown or hidden.
    juce::Component::SafePointer<juce::Component> ownerComponent;
    bool dismissed = false;
    juce::Rectangle<int> boxBounds;
    juce::Rectangle<int> layoutBox;
    juce::Rectangle<int> partsBox;
    int belowMessageShift = 0;
    QVJuce_UPB_LookAndFeel::AlertLayout layout;
    juce::String title;
    juce::String message;
    juce::TextButton button1, button2, button3;
    juce::ScrollBar messageScrollBar{true};
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<TextBar> textEntry;
    bool watchingFocus = false;
    const bool ownerWasHidden;
    bool hasProgressBar;
    bool hasTextEntry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_Alert)
};

class AlertManager
{
public:
    explicit AlertManager (juce::Component* owner);
    ~AlertManager();

    std::unique_ptr<QVJuce_UPB_Alert> createAlert (std::function<void (int)> onButtonClicked, const juce::String& title,
                                                   const juce::String& message, const juce::String& text1,
                                                   const juce::String& text2, const juce::String& text3,
                                                   bool ownerWasHidden, bool hasProgressBar, bool hasTextEntry);

    // Shows an alert drawn by the given look (which must outlive it) with up to three buttons; empty
    // texts give no button. The alert becomes visible and modal on the next message-loop turn.
    void showAlert (std::function<void (int)> onButtonClicked, const juce::String& title, const juce::String& message,
                    QVJuce_UPB_LookAndFeel* lookAndFeel, const juce::String& text1, const juce::String& text2 = {},
                    const juce::String& text3 = {});
    // The same with the owner's look, optionally with a progress bar or a text field.
    void presentAlert (std::function<void (int)> onButtonClicked, const juce::String& title,
                       const juce::String& message, const juce::String& text1, const juce::String& text2,
                       const juce::String& text3, bool hasProgressBar, bool hasTextEntry);

    // The smallest letters an alert shows on screen, in pixels.
    static constexpr float minimumTextHeight = 12.0f;

    // Removes and destroys the oldest dismissed alert; false when none is dismissed.
    bool removeDismissed();
    // Every alert over the whole owner.
    void layoutAlerts();
    // Every alert laid out over `area` of the owner and drawn at `scale` of that size (an owner may lay
    // its alerts out at a size of its own and show them scaled with it). Where the owner is shown so
    // small that an alert's letters would be drawn lower than minimumTextHeight on screen, the alert
    // is drawn that much larger about the centre of the part of the owner it covers: the box grows
    // and the text stays readable.
    void layoutAlerts (juce::Rectangle<int> area, float scale);
    // Destroys every alert (modal ones included) and forgets the owner: the owner's last act.
    void clear();
    // The last layout again, as the owner last asked for it (the part of the alerts in sight may
    // have changed). The manager does this itself once the owner or a component around it has
    // moved or changed size.
    void layOutAgain();

    const std::vector<std::unique_ptr<QVJuce_UPB_Alert>>& getAlerts() const noexcept { return alerts; }
    juce::Component* getOwner() const noexcept { return owner; }

    // Kept here for an owner that lays its alerts out in an area of its own.
    juce::Rectangle<int> alertArea;

private:
    // Removes answered alerts once the click that answered them has been handled.
    class DeferredRemoval : public juce::AsyncUpdater
    {
    public:
        explicit DeferredRemoval (AlertManager& managerToServe) : manager (managerToServe) {}
        ~DeferredRemoval() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

    private:
        AlertManager& manager;
    };

    // Lays the alerts out again, once things have settled, after the owner or a component around it
    // moved or changed size: a window asked for a size below its smallest takes that size for a
    // moment and snaps back with the owner's own size unchanged, and an alert laid out meanwhile would
    // keep the small box it got.
    class HierarchyWatch : private juce::ComponentListener, public juce::AsyncUpdater
    {
    public:
        explicit HierarchyWatch (AlertManager& managerToServe) : manager (managerToServe) {}
        ~HierarchyWatch() override;
        // Watches the component and every component around it, as they are now.
        void watch (juce::Component* component);
        void stop();
        void handleAsyncUpdate() override;

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentParentHierarchyChanged (juce::Component&) override;
        void componentBeingDeleted (juce::Component& component) override;

        AlertManager& manager;
        juce::Component::SafePointer<juce::Component> watchedOwner;
        std::vector<juce::Component::SafePointer<juce::Component>> watched;
    };

    QVJuce_UPB_Alert& addAlert (std::unique_ptr<QVJuce_UPB_Alert> alert);

    juce::Component* owner;
    std::vector<std::unique_ptr<QVJuce_UPB_Alert>> alerts;
    DeferredRemoval deferredRemoval{*this};
    // How the owner last laid its alerts out.
    bool laidOutOverOwner = true;
    juce::Rectangle<int> lastArea;
    float lastScale = 1.0f;
    HierarchyWatch hierarchyWatch{*this};

    JUCE_DECLARE_NON_COPYABLE (AlertManager)
};
