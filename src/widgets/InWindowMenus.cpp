#include "widgets/InWindowMenus.h"

#include "widgets/TopLevelFocus.h"

#include <memory>
#include <vector>

namespace
{
// The framework names the component that draws a menu (and each submenu) "menu".
bool isOverAMenu (juce::Component& window, juce::Point<int> screenPosition)
{
    const auto* hit = window.getComponentAt (window.getLocalPoint (nullptr, screenPosition));
    for (auto* c = hit; c != nullptr; c = c->getParentComponent())
        if (c->getName() == "menu")
            return true;
    return window.getName() == "menu" && window.getScreenBounds().contains (screenPosition);
}

// Takes the press that closed a menu, over the whole window it landed in, and its drag and release:
// it only hands the keyboard to what lies under the press, as the press would have. It goes as the
// press ends (or as the pointer moves over it with no button down, should the press have missed it).
class ClosingPressCatcher : public juce::Component
{
public:
    explicit ClosingPressCatcher (juce::Component& window) : placeShown (juce::Desktop::getMousePosition())
    {
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
        setBounds (window.getLocalBounds());
        window.addAndMakeVisible (this);
        // Only once in the window: the change tells the catcher that its parents changed, and with
        // none yet it would leave at once, before a press that comes after the window came to the
        // front (a manager raises a window pressed before it gives it the focus).
        setAlwaysOnTop (true);
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        auto* window = getParentComponent();
        if (window == nullptr || pressed)
            return;
        pressed = true;
        setInterceptsMouseClicks (false, false);
        auto* under = window->getComponentAt (event.getEventRelativeTo (window).getPosition());
        setInterceptsMouseClicks (true, true);
        if (under != nullptr && under->getMouseClickGrabsKeyboardFocus())
            under->grabKeyboardFocus();

        // Wherever the keyboard is now, it is not left with a component of another window: the
        // framework, as the menu ends, would bring that window back to the front with it. That
        // window keeps it as the one it gives back when it regains the window system's focus.
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            if (focused->getTopLevelComponent() != window->getTopLevelComponent())
                if (auto* peer = focused->getPeer())
                    peer->handleFocusLoss();
    }

    void mouseUp (const juce::MouseEvent&) override { leave(); }
    // A move of the pointer itself: the framework also sends one where the pointer rests.
    void mouseMove (const juce::MouseEvent& event) override
    {
        if (event.getScreenPosition() != placeShown)
            leave();
    }

    void parentHierarchyChanged() override
    {
        if (getParentComponent() == nullptr)
            leave();
    }

private:
    void leave()
    {
        if (leaving)
            return;
        leaving = true;
        setVisible (false);
        juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (this)]
                                         { delete self.getComponent(); });
    }

    const juce::Point<int> placeShown;
    bool pressed = false, leaving = false;
};

// One menu while it shows: it hears every window of the process brought to the front, which a press
// in a window does before the framework handles the press, and a window manager does as it gives a
// window pressed the focus, before the press reaches the window. It hears the keyboard change hands
// too, which it does as the window system's focus leaves a window (or comes to one) of the process.
class InWindowMenuSession : private juce::ComponentListener, private juce::FocusChangeListener
{
public:
    explicit InWindowMenuSession (juce::Component& menuWindow) : windowOfTheMenu (&menuWindow)
    {
        auto& desktop = juce::Desktop::getInstance();
        desktop.addFocusChangeListener (this);
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i))
            {
                window->addComponentListener (this);
                windows.emplace_back (window);
            }
    }

    ~InWindowMenuSession() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        for (auto& window : windows)
            if (auto* w = window.getComponent())
                w->removeComponentListener (this);
    }

    // Runs after the framework's own end of the menu.
    void menuEnded()
    {
        open = false;
        // The keyboard set aside as another window came to the front goes back to what held it,
        // where its window still has the window system's focus (the window was only raised, or the
        // manager has not yet given the focus on): no request to the window system.
        if (auto* window = keyboardSetAside.getComponent())
            if (auto* peer = window->getPeer();
                peer != nullptr && peer->isFocused() && juce::Component::getCurrentlyFocusedComponent() == nullptr)
                peer->handleFocusGain();
    }

private:
    // As the menu ends, the framework brings the window of whatever holds the keyboard to the front
    // and asks for it to be made active: it would take the window system's focus back from the
    // window that came to the front. That window's peer remembers its holder instead, and nothing
    // holds the keyboard until the menu has ended.
    void setTheKeyboardAsideFrom (juce::Component& windowInFront)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto* window = focused != nullptr ? focused->getTopLevelComponent() : nullptr;
        if (window == nullptr || window == &windowInFront)
            return;
        if (auto* peer = window->getPeer())
        {
            peer->handleFocusLoss();
            keyboardSetAside = window;
        }
    }

    void componentBroughtToFront (juce::Component& window) override
    {
        // Another window: whatever brought it to the front (a press there, the window manager for a
        // press there, a switch of windows), the menu is not to bring its own window back over it.
        // The menu's window: only a press (the button held as it comes to the front) outside the
        // menu.
        if (!open)
            return;
        if (&window == windowOfTheMenu.getComponent() &&
            (!juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ||
             isOverAMenu (window, juce::Desktop::getMousePosition())))
            return;
        open = false;
        new ClosingPressCatcher (window);
        setTheKeyboardAsideFrom (window);
        juce::PopupMenu::dismissAllActiveMenus();
    }

    // The window system's focus gone to another window (a switch of windows with the keyboard, a
    // press in another program): the menu closes, as on a press outside it. The framework's own look
    // misses it where a window switcher grabbed the keyboard (xfwm4's Alt+Tab): the window hears the
    // focus come back as the grab ends, which makes the framework count the process as the active one
    // again, though the focus has moved on by then, and having counted the window as without the
    // focus already, it hears no loss after. A move of the focus inside the menu's top-level (in a
    // host, to a window of the host's around the editor's) leaves the menu open.
    void globalFocusChanged (juce::Component*) override
    {
        auto* window = windowOfTheMenu.getComponent();
        if (!open || window == nullptr || !hasTheFocusLeftTheTopLevelOf (*window))
            return;
        open = false;

        // The keyboard left with none of the menu's window: as the menu ends, the framework brings
        // the window of the component holding it to the front and makes it active.
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            if (focused->getTopLevelComponent() == window)
                if (auto* peer = window->getPeer())
                    peer->handleFocusLoss();

        // The pointer over another window of the process: the focus may have gone for a press there
        // (a window manager gives the window pressed the focus, a host gives it to its own window
        // around that editor), which may reach the window only now, and only closes the menu.
        if (auto* pressed = otherWindowUnderThePointer())
            new ClosingPressCatcher (*pressed);
        juce::PopupMenu::dismissAllActiveMenus();
    }

    juce::Component* otherWindowUnderThePointer() const
    {
        auto& desktop = juce::Desktop::getInstance();
        const auto pointer = juce::Desktop::getMousePosition();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i))
                if (window != windowOfTheMenu.getComponent() && window->isShowing() &&
                    window->getScreenBounds().contains (pointer))
                    return window;
        return nullptr;
    }

    void componentBeingDeleted (juce::Component& window) override { window.removeComponentListener (this); }

    juce::Component::SafePointer<juce::Component> windowOfTheMenu, keyboardSetAside;
    std::vector<juce::Component::SafePointer<juce::Component>> windows;
    bool open = true;
};
} // namespace

void showInWindowMenu (juce::PopupMenu menu, juce::Component& owner, juce::PopupMenu::Options options,
                       std::function<void (int)> onClosed)
{
    if (menu.getNumItems() == 0)
        return;
    auto& window = *owner.getTopLevelComponent();
    auto session = std::make_shared<InWindowMenuSession> (window);
    menu.showMenuAsync (options.withParentComponent (&window),
                        [session, onClosed = std::move (onClosed)] (int chosen)
                        {
                            session->menuEnded();
                            if (onClosed)
                                onClosed (chosen);
                        });
}

void InWindowComboBox::showPopup()
{
    auto menu = *getRootMenu();
    if (menu.getNumItems() > 0)
    {
        const auto selected = getSelectedId();
        for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
            if (items.getItem().itemID != 0)
                items.getItem().isTicked = items.getItem().itemID == selected;
    }
    else
    {
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    auto& look = getLookAndFeel();
    menu.setLookAndFeel (&look);
    juce::Label* shownText = nullptr;
    for (auto* child : getChildren())
        if (auto* found = dynamic_cast<juce::Label*> (child))
            shownText = found;
    auto options = shownText != nullptr ? look.getOptionsForComboBoxPopupMenu (*this, *shownText)
                                        : juce::PopupMenu::Options().withTargetComponent (this);
    showInWindowMenu (menu, *this, options,
                      [box = juce::Component::SafePointer<juce::ComboBox> (this)] (int chosen)
                      {
                          if (box == nullptr)
                              return;
                          box->hidePopup();
                          if (chosen != 0)
                              box->setSelectedId (chosen);
                      });
}
