// Where the editor's pop-up menus are drawn, and what a press outside an open menu does. Every menu
// of the editor is shown through showInWindowMenu.
// - Inside the window of the component they belong to, not in a window of their own. A press on a
//   menu's own window takes the window system's focus from the editor's window, and when the menu's
//   window goes, the window manager gives the focus to a window of its choice: in a host, the host's
//   window around the editor (under metacity, Ardour's), which then keeps the keys it has shortcuts
//   for (Return, Escape) from the question the chosen item opened. Drawn inside the editor's window,
//   a menu leaves the window system's focus where it was.
// - A press outside an open menu only closes it, as in most desktop programs: nothing under the
//   press is clicked, dragged or chosen by it (its release included). The keyboard follows the
//   press all the same: a text field pressed takes the typed letters, in this window or in another
//   window of the process (a second instance's editor). The framework would deliver that press
//   once the menu had ended, and, as the press brings another of the process's windows to the
//   front while the menu is still modal, bring the menu's window back to the front over it, and
//   give the keyboard back to the component that held it as the menu opened. So the menu is ended
//   here as the press brings a window to the front, before the framework sees it.
// - A menu closes as the window system's focus leaves the top-level window it is drawn in (a switch
//   of windows with the keyboard, a press in another program): the keyboard is not left in a menu
//   of a window behind. A move of the focus inside that top-level (in a host, to a window of the
//   host's around the editor's) leaves it open.
// Escape and a chosen item end a menu as the framework does: the keyboard goes back to the
// component that held it. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Shows the menu (nothing when it has no item) in the window of `owner`, with the options given
// (their parent component set to that window), and calls `onClosed` with the chosen item's ID, 0
// when none was chosen, as the menu ends.
void showInWindowMenu (juce::PopupMenu menu, juce::Component& owner, juce::PopupMenu::Options options,
                       std::function<void (int)> onClosed = {});

// A combo box whose list is such a menu, drawn in the combo box's window.
class InWindowComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;
    void showPopup() override;
};
