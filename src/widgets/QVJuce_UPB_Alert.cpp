#include "widgets/QVJuce_UPB_Alert.h"

#include "widgets/EditorModalScope.h"
#include "widgets/RememberedKeyboardHolder.h"
#include "widgets/UPB_StyleSheet.h"

namespace
{
// Where the controls begin: fractions of the box down from its top.
constexpr float textEntryTop = 0.5875f, progressBarTop = 0.7375f, buttonsTop = 0.7875f;
} // namespace

QVJuce_UPB_Alert::QVJuce_UPB_Alert (juce::Component* owner, std::function<void (int)> onButtonClickedToUse,
                                    const juce::String& titleToShow, const juce::String& messageToShow,
                                    const juce::String& text1, const juce::String& text2, const juce::String& text3,
                                    bool ownerWasHiddenAtCreation, bool showsProgressBar, bool showsTextEntry)
    : onButtonClicked (std::move (onButtonClickedToUse)), ownerComponent (owner), title (titleToShow),
      message (messageToShow), ownerWasHidden (ownerWasHiddenAtCreation), hasProgressBar (showsProgressBar),
      hasTextEntry (showsTextEntry)
{
    setOpaque (false);
    setVisible (false);
    setWantsKeyboardFocus (true);

    messageScrollBar.setAutoHide (false);
    messageScrollBar.setSingleStepSize (1.0);
    messageScrollBar.addListener (this);
    addChildComponent (messageScrollBar);

    const std::pair<juce::TextButton*, const juce::String*> buttons[] = {
        {&button1, &text1}, {&button2, &text2}, {&button3, &text3}};
    int number = 1;
    for (const auto& [button, text] : buttons)
    {
        if (text->isNotEmpty())
        {
            addAndMakeVisible (*button);
            button->setButtonText (*text);
            button->setName ("b" + juce::String (number));
            button->setWantsKeyboardFocus (false);
            button->onClick = [this, target = button] { buttonClicked (*target); };
        }
        ++number;
    }
}

QVJuce_UPB_Alert::~QVJuce_UPB_Alert()
{
    stopWatchingFocus();
    cancelPendingUpdate();
    messageScrollBar.removeListener (this);
}

int QVJuce_UPB_Alert::buttonIndex (const juce::Component& button)
{
    const auto name = button.getName();
    if (name == "b1")
        return 0;
    if (name == "b2")
        return 1;
    if (name == "b3")
        return 2;
    return -1;
}

juce::TextButton& QVJuce_UPB_Alert::getButton (int index)
{
    return index <= 0 ? button1 : index == 1 ? button2 : button3;
}

void QVJuce_UPB_Alert::buttonClicked (juce::Button& button)
{
    if (dismissed)
        return;

    const int index = buttonIndex (button);
    // The callbacks may close the editor, and with it the manager that owns this alert.
    juce::Component::SafePointer<QVJuce_UPB_Alert> self (this);

    if (hasTextEntry && textEntry != nullptr && onTextEntered)
    {
        const auto callback = onTextEntered;
        callback (textEntry->getText());
        if (self == nullptr)
            return;
    }

    if (onButtonClicked)
    {
        const auto callback = onButtonClicked;
        callback (index);
        if (self == nullptr)
            return;
    }

    dismiss();
}

void QVJuce_UPB_Alert::dismiss()
{
    if (dismissed)
        return;

    cancelPendingUpdate();
    stopWatchingFocus();
    // Hidden first, which ends the modal state quietly: leaving it by exitModalState would bring
    // the windows of the modal components left (another editor's question) to the front, with the
    // keyboard, over the window this alert was answered in.
    setVisible (false);
    exitModalState (1);
    if (auto* owner = ownerComponent.getComponent())
        owner->setVisible (!ownerWasHidden);
    dismissed = true;

    if (onDismissed)
        onDismissed();
}

void QVJuce_UPB_Alert::cancel()
{
    if (dismissed)
        return;

    std::vector<juce::TextButton*> shown;
    for (auto* button : {&button1, &button2, &button3})
        if (button->isVisible())
            shown.push_back (button);
    if (shown.empty())
        return;

    for (auto* button : shown)
        if (button->getButtonText() == "Cancel")
        {
            buttonClicked (*button);
            return;
        }
    if (shown.size() == 1)
        buttonClicked (*shown.front());
    else
        dismiss();
}

bool QVJuce_UPB_Alert::keyPressed (const juce::KeyPress& key)
{
    if (textEntry != nullptr && !dismissed && !textEntry->hasKeyboardFocus (true) && isKeyOfItsWindow())
    {
        // The field types the key whether or not it could take the keyboard (a window that has lost
        // the window system's focus meanwhile): a letter typed is never lost.
        takeKeyboard();
        if (textEntry->keyPressed (key))
            return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        const bool onlyOneButton = button1.isVisible() && !button2.isVisible() && !button3.isVisible();
        if (onlyOneButton && !dismissed)
            buttonClicked (button1);
        return true;
    }
    return false;
}

bool QVJuce_UPB_Alert::canModalEventBeSentToComponent (const juce::Component* target)
{
    if (EditorModalScope::isFreeOfTheModalsEditor (*this, target))
        return true;
    auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent());
    return window != nullptr && target != nullptr &&
           (target == window->getCloseButton() || target == window->getMinimiseButton());
}

void QVJuce_UPB_Alert::inputAttemptWhenModal()
{
    EditorModalScope::answerInputAttempt (*this);
}

void QVJuce_UPB_Alert::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (messageScrollBar.isVisible())
        messageScrollBar.mouseWheelMove (event.getEventRelativeTo (&messageScrollBar), wheel);
    else
        juce::Component::mouseWheelMove (event, wheel);
}

void QVJuce_UPB_Alert::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    const int first = juce::jlimit (0, std::max (0, layout.messageLineCount - layout.messageLinesShown),
                                    juce::roundToInt (newRangeStart));
    if (first == layout.firstMessageLine)
        return;
    layout.firstMessageLine = first;
    repaint (layout.messageArea);
}

void QVJuce_UPB_Alert::layOutMessageScrollBar (int firstLine)
{
    messageScrollBar.setVisible (layout.messageScrolls);
    if (!layout.messageScrolls)
        return;

    layout.firstMessageLine =
        juce::jlimit (0, std::max (0, layout.messageLineCount - layout.messageLinesShown), firstLine);
    messageScrollBar.setBounds (layout.scrollBarArea);
    messageScrollBar.setRangeLimits (0.0, static_cast<double> (layout.messageLineCount), juce::dontSendNotification);
    messageScrollBar.setCurrentRange (static_cast<double> (layout.firstMessageLine),
                                      static_cast<double> (layout.messageLinesShown), juce::dontSendNotification);
}

void QVJuce_UPB_Alert::handleAsyncUpdate()
{
    if (dismissed)
        return;

    // Visible before modal: the modal state then starts on a shown component and stays.
    setVisible (true);
    enterModalState (true, nullptr, false);
    toFront (true);

    if (textEntry != nullptr)
        textEntry->setHighlightedRegion ({0, textEntry->getTotalNumChars()});
    takeKeyboard();
    if (!watchingFocus)
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
        watchingFocus = true;
    }
}

void QVJuce_UPB_Alert::takeKeyboard()
{
    if (textEntry != nullptr)
        RememberedKeyboardHolder::giveKeyboardTo (*textEntry);
    else
        RememberedKeyboardHolder::giveKeyboardTo (*this);
}

void QVJuce_UPB_Alert::globalFocusChanged (juce::Component* focused)
{
    // A menu or another alert over this one keeps the keyboard for itself.
    if (focused == nullptr || dismissed || !isShowing() || juce::Component::getCurrentlyModalComponent() != this)
        return;

    if (focused == this || isParentOf (focused))
    {
        // The alert's own parts: the field keeps the keyboard where there is one.
        if (textEntry == nullptr || focused == textEntry.get() || textEntry->isParentOf (focused))
            return;
    }
    else if (focused->getTopLevelComponent() != getTopLevelComponent() ||
             !focused->isCurrentlyBlockedByAnotherModalComponent())
    {
        // Another window's keyboard (another instance, a desktop dialogue) is not the alert's.
        return;
    }
    takeKeyboard();
}

bool QVJuce_UPB_Alert::isKeyOfItsWindow() const
{
    // The framework sends the alert the keys of every window of the process that it holds (the other
    // instances' editors too): only those typed in its own window are its field's.
    if (auto* holder = juce::Component::getCurrentlyFocusedComponent())
        return holder->getTopLevelComponent() == getTopLevelComponent();
    auto* peer = getPeer();
    return peer != nullptr && peer->isFocused();
}

void QVJuce_UPB_Alert::stopWatchingFocus()
{
    if (!watchingFocus)
        return;
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    watchingFocus = false;
}

void QVJuce_UPB_Alert::paint (juce::Graphics& g)
{
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()))
        look->drawAlert (g, layout, title, message);
}

juce::Rectangle<int> QVJuce_UPB_Alert::boxFraction (float fx, float fy, float fw, float fh) const
{
    const auto w = static_cast<float> (partsBox.getWidth()), h = static_cast<float> (partsBox.getHeight());
    return {partsBox.getX() + static_cast<int> (w * fx),
            partsBox.getY() + static_cast<int> (h * fy) + belowMessageShift, static_cast<int> (w * fw),
            static_cast<int> (h * fh)};
}

float QVJuce_UPB_Alert::controlsTop() const
{
    if (hasTextEntry)
        return textEntryTop;
    return hasProgressBar ? progressBarTop : buttonsTop;
}

juce::Rectangle<int> QVJuce_UPB_Alert::getShownArea() const
{
    auto area = getLocalBounds();
    for (auto* ancestor = getParentComponent(); ancestor != nullptr; ancestor = ancestor->getParentComponent())
        area = area.getIntersection (getLocalArea (ancestor, ancestor->getLocalBounds()));
    return area;
}

void QVJuce_UPB_Alert::resized()
{
    const int width = getWidth(), height = getHeight();
    const int w = static_cast<int> (width * 0.5), h = static_cast<int> (height * 0.5);
    boxBounds = {(width - w) / 2, (height - h) / 2, w, h};

    if (browserFontScale != 1.0f)
    {
        const int scaledW = static_cast<int> (static_cast<float> (w) * browserFontScale);
        const int scaledH = static_cast<int> (static_cast<float> (h) * browserFontScale);
        boxBounds = {boxBounds.getX() + (w - scaledW) / 2, boxBounds.getY() + (h - scaledH) / 2, scaledW, scaledH};
    }

    // A message that scrolls stays at the line it was scrolled to.
    const int firstLine = layout.firstMessageLine;
    layout = {};
    layoutBox = boxBounds;
    partsBox = boxBounds;
    belowMessageShift = 0;
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()))
    {
        layout = look->fitAlertLayout (getLocalBounds(), getShownArea(), controlsTop(), message);
        layoutBox = layout.box;
        partsBox = layout.partsBox;
        belowMessageShift = layout.belowMessageShift;
    }
    layOutMessageScrollBar (firstLine);
    // Laid out again with its bounds unchanged (the window around it settled, a longer message), the
    // box is drawn anew: nothing else would.
    repaint();

    if (hasProgressBar && progressBar != nullptr)
    {
        // Where an answer's buttons would be: the message above it stays readable.
        progressBar->setBounds (boxFraction (0.2375f, progressBarTop, 0.525f, 0.1f));
        return;
    }

    if (hasTextEntry && textEntry != nullptr)
        textEntry->setBounds (boxFraction (0.2375f, textEntryTop, 0.525f, 0.125f));

    layOutButtons();
}

void QVJuce_UPB_Alert::layOutButtons()
{
    const bool second = button2.isVisible(), third = button3.isVisible();
    if (!second && third)
        return;

    std::vector<juce::TextButton*> row{&button1};
    if (!second)
    {
        button1.setBounds (boxFraction (0.4375f, buttonsTop, 0.125f, 0.125f));
    }
    else if (!third)
    {
        row.push_back (&button2);
        button1.setBounds (boxFraction (0.3375f, buttonsTop, 0.125f, 0.125f));
        button2.setBounds (boxFraction (0.5375f, buttonsTop, 0.125f, 0.125f));
        for (auto* button : row)
            button->setSize (
                std::max (0, button->getLookAndFeel().getTextButtonWidthToFitText (*button, button->getHeight())),
                button->getHeight());
    }
    else
    {
        row.push_back (&button2);
        row.push_back (&button3);
        button1.setBounds (boxFraction (0.2375f, buttonsTop, 0.125f, 0.125f));
        button2.setBounds (boxFraction (0.4375f, buttonsTop, 0.125f, 0.125f));
        button3.setBounds (boxFraction (0.6375f, buttonsTop, 0.125f, 0.125f));
    }

    // Longer answers ("Overwrite") would be squeezed or run into their neighbour in the places above:
    // then the row is laid out again, centred, each button as wide as its text asks for.
    const auto boxWidth = static_cast<float> (layoutBox.getWidth());
    const int minimumGap = static_cast<int> (0.02f * boxWidth);
    bool fits = true;
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        auto* button = row[i];
        const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
        const int textRoom = font.getStringWidth (button->getButtonText()) + button->getHeight() / 2;
        fits = fits && button->getWidth() >= textRoom && button->getRight() <= layoutBox.getRight();
        if (i > 0)
            fits = fits && row[i - 1]->getRight() + minimumGap <= button->getX();
    }
    if (fits)
        return;

    const int slotWidth = static_cast<int> (0.125f * boxWidth);
    std::vector<int> needed;
    int total = 0;
    for (auto* button : row)
    {
        needed.push_back (
            std::max (slotWidth, button->getLookAndFeel().getTextButtonWidthToFitText (*button, button->getHeight())));
        total += needed.back();
    }
    // Within the box (a little margin kept): the gaps shrink first, then the buttons.
    const int count = static_cast<int> (row.size());
    const int room = static_cast<int> (0.95f * boxWidth);
    int gap = count > 1
                  ? std::max (minimumGap, std::min (static_cast<int> (0.075f * boxWidth), (room - total) / (count - 1)))
                  : 0;
    if (total + gap * (count - 1) > room && total > 0)
    {
        const float shrink = static_cast<float> (room - gap * (count - 1)) / static_cast<float> (total);
        total = 0;
        for (auto& width : needed)
        {
            width = static_cast<int> (static_cast<float> (width) * shrink);
            total += width;
        }
    }
    int x = layoutBox.getCentreX() - (total + gap * (count - 1)) / 2;
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        row[i]->setBounds (x, row[i]->getY(), needed[i], row[i]->getHeight());
        x += needed[i] + gap;
    }
}

float QVJuce_UPB_Alert::getSmallestTextHeight() const
{
    auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel());
    if (look == nullptr)
        return 0.0f;

    float smallest = 0.0f;
    juce::GlyphArrangement texts[] = {look->arrangeAlertTitle (layout, title),
                                      look->arrangeAlertMessage (layout, message)};
    for (auto& glyphs : texts)
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (const auto& glyph = glyphs.getGlyph (i); !glyph.isWhitespace())
                smallest = smallest > 0.0f ? std::min (smallest, glyph.getBounds().getHeight())
                                           : glyph.getBounds().getHeight();
    return smallest;
}

void QVJuce_UPB_Alert::setMessage (juce::String text)
{
    if (text == message)
        return;
    message.swapWith (text);
    // A longer message may need a taller box; a new one is read from its start.
    layout.firstMessageLine = 0;
    resized();
}

void QVJuce_UPB_Alert::addTextEntry (juce::String initialText)
{
    hasTextEntry = true;
    auto field = std::make_unique<TextBar> (false);
    field->setFont (getBrowserTextFont());
    field->setWrapsWords (false);
    field->setText (initialText, true);
    // Return answers with the first button, as a click on it would (the name typed is confirmed);
    // Escape cancels, as anywhere in the alert.
    field->onReturnKey = [this]
    {
        if (button1.isVisible())
            buttonClicked (button1);
    };
    field->onEscapeKey = [this] { cancel(); };
    addAndMakeVisible (*field);
    textEntry = std::move (field);
    resized();
}

void QVJuce_UPB_Alert::setProgressBar (std::unique_ptr<juce::ProgressBar> bar)
{
    hasProgressBar = true;
    if (progressBar != nullptr)
        removeChildComponent (progressBar.get());
    progressBar = std::move (bar);
    if (progressBar != nullptr)
        addAndMakeVisible (*progressBar);
    resized();
}

//==============================================================================
AlertManager::AlertManager (juce::Component* ownerToUse) : owner (ownerToUse)
{
    hierarchyWatch.watch (owner);
}

AlertManager::~AlertManager()
{
    clear();
}

std::unique_ptr<QVJuce_UPB_Alert> AlertManager::createAlert (std::function<void (int)> onButtonClicked,
                                                             const juce::String& title, const juce::String& message,
                                                             const juce::String& text1, const juce::String& text2,
                                                             const juce::String& text3, bool ownerWasHidden,
                                                             bool hasProgressBar, bool hasTextEntry)
{
    return std::make_unique<QVJuce_UPB_Alert> (owner, std::move (onButtonClicked), title, message, text1, text2, text3,
                                               ownerWasHidden, hasProgressBar, hasTextEntry);
}

QVJuce_UPB_Alert& AlertManager::addAlert (std::unique_ptr<QVJuce_UPB_Alert> alert)
{
    auto& added = *alert;
    owner->setVisible (true);
    owner->addChildComponent (added);
    added.onDismissed = [this] { deferredRemoval.triggerAsyncUpdate(); };
    alerts.push_back (std::move (alert));
    added.triggerAsyncUpdate();
    owner->resized();
    return added;
}

void AlertManager::showAlert (std::function<void (int)> onButtonClicked, const juce::String& title,
                              const juce::String& message, QVJuce_UPB_LookAndFeel* lookAndFeel,
                              const juce::String& text1, const juce::String& text2, const juce::String& text3)
{
    if (owner == nullptr)
        return;

    auto alert = createAlert (std::move (onButtonClicked), title, message, text1, text2, text3, !owner->isVisible(),
                              false, false);
    if (lookAndFeel != nullptr && &alert->getLookAndFeel() != lookAndFeel)
        alert->setLookAndFeel (lookAndFeel);
    addAlert (std::move (alert));
}

void AlertManager::presentAlert (std::function<void (int)> onButtonClicked, const juce::String& title,
                                 const juce::String& message, const juce::String& text1, const juce::String& text2,
                                 const juce::String& text3, bool hasProgressBar, bool hasTextEntry)
{
    if (owner == nullptr)
        return;

    addAlert (createAlert (std::move (onButtonClicked), title, message, text1, text2, text3, !owner->isVisible(),
                           hasProgressBar, hasTextEntry));
}

bool AlertManager::removeDismissed()
{
    const auto found =
        std::find_if (alerts.begin(), alerts.end(), [] (const auto& alert) { return alert->isDismissed(); });
    if (found == alerts.end())
        return false;

    // Out of the list first, so the list is whole while the alert goes.
    auto removed = std::move (*found);
    alerts.erase (found);
    removed.reset();
    return true;
}

void AlertManager::layoutAlerts()
{
    if (owner == nullptr)
        return;
    layoutAlerts (owner->getLocalBounds(), 1.0f);
    laidOutOverOwner = true;
}

void AlertManager::layOutAgain()
{
    if (laidOutOverOwner)
        layoutAlerts();
    else
        layoutAlerts (lastArea, lastScale);
}

void AlertManager::layoutAlerts (juce::Rectangle<int> area, float scale)
{
    if (owner == nullptr || scale <= 0.0f)
        return;
    laidOutOverOwner = false;
    lastArea = area;
    lastScale = scale;

    const float ownerScale = juce::Component::getApproximateScaleFactorForComponent (owner);
    const auto centre = area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getCentre();
    for (auto& alert : alerts)
    {
        // The letters are measured at the owner's scale alone: the box drawn larger shows less of
        // itself and may be made smaller to stay in sight, which must not make it larger again.
        alert->setTransform (juce::AffineTransform::scale (scale));
        alert->setBounds (area);
        // The box and its parts follow the font scale, which may have changed since the last layout.
        alert->resized();

        const float shownHeight = alert->getSmallestTextHeight() * scale * ownerScale;
        const float growth = shownHeight > 0.0f ? std::max (1.0f, minimumTextHeight / shownHeight) : 1.0f;
        alert->setTransform (
            juce::AffineTransform::scale (scale).scaled (growth, growth, centre.getX(), centre.getY()));
        // Drawn larger, less of the alert may be seen: the box is fitted to what is.
        alert->resized();
    }
}

void AlertManager::clear()
{
    hierarchyWatch.stop();
    deferredRemoval.cancelPendingUpdate();
    auto doomed = std::move (alerts);
    alerts.clear();
    alerts.shrink_to_fit();
    owner = nullptr;
    doomed.clear();
}

void AlertManager::DeferredRemoval::handleAsyncUpdate()
{
    while (manager.removeDismissed())
    {
    }
}

//==============================================================================
AlertManager::HierarchyWatch::~HierarchyWatch()
{
    stop();
}

void AlertManager::HierarchyWatch::watch (juce::Component* component)
{
    stop();
    watchedOwner = component;
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        c->addComponentListener (this);
        watched.emplace_back (c);
    }
}

void AlertManager::HierarchyWatch::stop()
{
    cancelPendingUpdate();
    for (auto& component : watched)
        if (component != nullptr)
            component->removeComponentListener (this);
    watched.clear();
    watchedOwner = nullptr;
}

void AlertManager::HierarchyWatch::componentMovedOrResized (juce::Component&, bool, bool)
{
    if (!manager.alerts.empty())
        triggerAsyncUpdate();
}

void AlertManager::HierarchyWatch::componentParentHierarchyChanged (juce::Component&)
{
    // The owner went into another window, or out of one: the components around it now.
    watch (watchedOwner.getComponent());
    if (!manager.alerts.empty())
        triggerAsyncUpdate();
}

void AlertManager::HierarchyWatch::componentBeingDeleted (juce::Component& component)
{
    // An owner gone without clearing its manager has nothing left to lay out.
    if (&component == watchedOwner.getComponent())
    {
        stop();
        return;
    }
    component.removeComponentListener (this);
    watched.erase (std::remove_if (watched.begin(), watched.end(),
                                   [&component] (const auto& c) { return c == &component || c == nullptr; }),
                   watched.end());
}

void AlertManager::HierarchyWatch::handleAsyncUpdate()
{
    manager.layOutAgain();
}
