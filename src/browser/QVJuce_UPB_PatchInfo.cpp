/*
 * Shows the selected patch's name, author, notes and tags. A selection or a removal in the
 * metadata library leads to showPatch or clearInfo, and showPatch fills the labels and hands the
 * tags to setTags, which ends in a new layout because the width of a chip follows from its text.
 * shownPatchName remembers which patch is on display, so that it can be found again after a
 * reload. The derived display replaces only the layout and shares the chip row code, and InfoLabel
 * paints both the values and the chips.
 */
#include "browser/QVJuce_UPB_PatchInfo.h"

#include "browser/BrowserIds.h"
#include "patches/PatchTree.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

QVJuce_UPB_PatchInfo::QVJuce_UPB_PatchInfo (QVJuce_UPB_MDL_Manager& libraryManager) : manager (libraryManager)
{
    const std::tuple<UnderlinedLabel*, InfoLabel*, const char*> columns[] = {
        {&nameHeading, &nameLabel, "Patch Name"},
        {&authorHeading, &authorLabel, "Patch Author"},
        {&notesHeading, &notesLabel, "Patch Notes"}};
    // The tags heading is set up apart from these columns, since it has a row of chips below it
    // and not a single value label.
    for (const auto& [heading, value, text] : columns)
    {
        addAndMakeVisible (*heading);
        heading->setText (text, juce::dontSendNotification);
        heading->setFont (getBrowserButtonFont());
        addAndMakeVisible (*value);
        value->setFont (getBrowserTextFont());
    }
    addAndMakeVisible (tagsHeading);
    tagsHeading.setText ("Patch Tags", juce::dontSendNotification);
    tagsHeading.setFont (getBrowserButtonFont());
    for (auto& tag : tagLabels)
    {
        addAndMakeVisible (tag);
        tag.setFont (juce::Font ("Sintony", "Regular", 29.0f * browserFontScale));
    }

    notesLabel.hoverCallbacksEnabled = true;
    // Text is not squeezed to fit, so notes wider than the label are really cut off, which is what
    // notesAreWiderThanTheirLabel tests for.
    notesLabel.setMinimumHorizontalScale (1.0f);
    notesLabel.onMouseEnter = [this] { showFullNotes(); };
    notesLabel.onMouseExit = [this] { hideFullNotes(); };
    // Added without being made visible; showFullNotes brings it up.
    addChildComponent (notesOverlay);
    notesOverlay.setFont (getBrowserTextFont());
    // The overlay lies over the notes label. If it took the mouse itself, the label would get a
    // mouseExit as soon as the overlay appeared, and the notes would vanish under a resting
    // pointer.
    notesOverlay.setInterceptsMouseClicks (false, true);
    // The overlay needs text wrapped over several lines from the top left, which drawInsetText
    // provides.
    notesOverlay.drawsOwnText = true;
    notesOverlay.setJustificationType (juce::Justification::topLeft);
    notesOverlay.setMinimumHorizontalScale (1.0f);

    manager.addListener (this);
}

QVJuce_UPB_PatchInfo::~QVJuce_UPB_PatchInfo()
{
    // Drops a queued update first, since handleAsyncUpdate touches the labels that are about to be
    // destroyed.
    cancelPendingUpdate();
    manager.removeListener (this);
}

void QVJuce_UPB_PatchInfo::patchSelected (const juce::ValueTree& record)
{
    // A record that is no longer selected does not empty the panel; the patch shown before stays.
    if (static_cast<bool> (record[PatchIds::selected]))
        showPatch (record);
}

void QVJuce_UPB_PatchInfo::patchRecordRemoved (const juce::ValueTree&)
{
    // Looked up by name: a removal reloads the library, whose records are new trees afterwards.
    const auto stillThere = shownPatchName.isNotEmpty() ? manager.findRecord (shownPatchName) : juce::ValueTree();
    if (stillThere.isValid())
        showPatch (stillThere);
    else
        clearInfo();
}

void QVJuce_UPB_PatchInfo::clearInfo()
{
    shownPatchName.clear();
    for (auto* label : {&nameLabel, &authorLabel, &notesLabel})
        label->setText ({}, juce::dontSendNotification);
    clearTags();
}

void QVJuce_UPB_PatchInfo::clearTags()
{
    for (auto& tag : tagLabels)
        tag.setText ({}, juce::dontSendNotification);
}

void QVJuce_UPB_PatchInfo::showPatch (const juce::ValueTree& record)
{
    // Needed before the new texts go in: setTags writes only as many chips as the list has
    // entries, so a patch with three tags shown after one with eight would otherwise keep five old
    // chips.
    clearInfo();
    shownPatchName = record[PatchIds::name].toString();
    nameLabel.setText (shownPatchName, juce::dontSendNotification);
    authorLabel.setText (record[PatchIds::author].toString(), juce::dontSendNotification);
    notesLabel.setText (record[PatchIds::notes].toString(), juce::dontSendNotification);
    notesOverlay.setText (record[PatchIds::notes].toString(), juce::dontSendNotification);

    // The category chip always comes first, empty (and without room) when the patch has none.
    juce::StringArray tags;
    tags.add (record[PatchIds::category].toString());
    // Types come before timbres, each in slot order. A slot the record lacks adds nothing, so the
    // tags after it move up and leave no gap in the row.
    for (const auto* property : {&PatchIds::types, &PatchIds::timbres})
        for (int slot = 0; slot < BrowserIds::tagSlots; ++slot)
            if (const auto name = BrowserIds::numberedTag (*property, slot); record.hasProperty (name))
                tags.add (record[name].toString());
    setTags (tags);
}

void QVJuce_UPB_PatchInfo::setTags (const juce::StringArray& list)
{
    // Tags beyond the 20 chips are dropped. Commas go and the ends are trimmed, so "Bass, " shows
    // as "Bass".
    for (int i = 0; i < list.size() && i < static_cast<int> (tagLabels.size()); ++i)
        tagLabels[static_cast<size_t> (i)].setText (list[i].removeCharacters (",").trim(), juce::dontSendNotification);
    // The call is virtual, so a derived panel applies its own layout to the new chip widths.
    resized();
}

bool QVJuce_UPB_PatchInfo::notesAreWiderThanTheirLabel() const
{
    // Measured with the label's own font, so the answer can change with the font as well as with
    // the text or the panel's size.
    const auto width = std::ceil (notesLabel.getFont().getStringWidthFloat (notesLabel.getText()));
    return width > static_cast<float> (notesLabel.getWidth());
}

// Does nothing for notes that the label already shows in full. In the base layout the overlay
// reaches from 0.3 to 0.85 of the width and down over the tags, so the heading and chips are
// hidden while it is up.
void QVJuce_UPB_PatchInfo::showFullNotes()
{
    if (!notesAreWiderThanTheirLabel())
        return;
    notesOverlay.setVisible (true);
    notesOverlay.toFront (false);
    tagsHeading.setVisible (false);
    for (auto& tag : tagLabels)
        tag.setVisible (false);
}

void QVJuce_UPB_PatchInfo::hideFullNotes()
{
    if (!notesAreWiderThanTheirLabel())
        return;
    notesOverlay.setVisible (false);
    tagsHeading.setVisible (true);
    for (auto& tag : tagLabels)
        tag.setVisible (true);
}

void QVJuce_UPB_PatchInfo::handleAsyncUpdate()
{
    for (auto* label : std::initializer_list<juce::Label*>{&nameHeading, &authorHeading, &notesHeading, &tagsHeading,
                                                           &nameLabel, &authorLabel, &notesLabel, &notesOverlay})
        label->repaint();
    for (auto& tag : tagLabels)
        tag.repaint();
    // Repainting alone would not do: chip widths depend on the font scale, so the row has to be
    // laid out again.
    resized();
}

void QVJuce_UPB_PatchInfo::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void QVJuce_UPB_PatchInfo::layoutTagRow (int x, int y, int h)
{
    const int right = getWidth();
    // Once one chip does not fit, all later ones are hidden too, even narrower ones, so the row
    // never skips a tag in the middle. With the right edge at 300, a start at 90 and chips 60, 80
    // and 100 wide, the first two take 70 and 90 with their gaps and end at 250; the third would
    // end at 360 and is hidden.
    bool outOfSight = false;
    int nextX = x;
    for (size_t i = 0; i < tagLabels.size(); ++i)
    {
        auto& tag = tagLabels[i];
        // Every shown chip keeps a gap after it, the first one too: an empty first chip (no category)
        // takes no room at all, so the types start at the row's left edge.
        const int chip = tag.getBackgroundWidth();
        const int width = i == 0 && chip == 0 ? 0 : chip + 10;
        if (i > 0 && nextX + width > right)
            outOfSight = true;
        if (outOfSight)
        {
            // Moved outside the panel with no size instead of being made invisible, because the
            // visible flag is what showFullNotes and hideFullNotes switch for the whole row.
            tag.setBoundsRelative (2.0f, 2.0f, 0.0f, 0.0f);
            continue;
        }
        // The first chip is always shown: one wider than the row (a tag as long as a tag may be) ends
        // at the panel's edge, its text cut short there with an ellipsis.
        tag.setBounds (nextX, y, std::min (width, std::max (0, right - nextX)), h);
        nextX += width;
    }
}

void QVJuce_UPB_PatchInfo::resized()
{
    nameHeading.setBoundsRelative (0.025f, 0.0f, 0.275f, 0.2f);
    nameLabel.setBoundsRelative (0.025f, 0.2f, 0.275f, 0.25f);
    authorHeading.setBoundsRelative (0.025f, 0.5f, 0.275f, 0.2f);
    authorLabel.setBoundsRelative (0.025f, 0.7f, 0.275f, 0.25f);
    notesHeading.setBoundsRelative (0.3f, 0.0f, 0.4f, 0.2f);
    notesLabel.setBoundsRelative (0.3f, 0.2f, 0.55f, 0.25f);
    notesOverlay.setBoundsRelative (0.3f, 0.1f, 0.55f, 0.95f);
    tagsHeading.setBoundsRelative (0.3f, 0.5f, 0.4f, 0.2f);
    // The row starts at the left edge of the tags heading and may run on to the panel's right
    // edge.
    layoutTagRow (static_cast<int> (0.3f * static_cast<float> (getWidth())),
                  static_cast<int> (0.7f * static_cast<float> (getHeight())),
                  static_cast<int> (0.25f * static_cast<float> (getHeight())));
}

//==============================================================================
void VORDA_PatchBrowser_PatchInfoDisplay::resized()
{
    // Four equal columns between side margins of a tenth: at 1000 by 100 the margins are 100 and
    // the columns 200 wide. The labels are 33 high, and the overlay starts 10 above the notes
    // label, at 23, with a height of 76.
    const int W = getWidth(), H = getHeight();
    const int margin = juce::roundToInt (0.1 * W);
    auto inner = juce::Rectangle<int> (margin, 0, std::max (0, W - 2 * margin), H);
    const int columnWidth = inner.getWidth() / 4;

    layoutColumn (nameHeading, nameLabel, inner.removeFromLeft (columnWidth));
    layoutColumn (authorHeading, authorLabel, inner.removeFromLeft (columnWidth));
    layoutColumn (notesHeading, notesLabel, inner.removeFromLeft (columnWidth));
    layoutTags (inner.removeFromLeft (columnWidth));

    const int lift = juce::roundToInt (0.1 * H);
    notesOverlay.setBounds (notesLabel.getX(), notesLabel.getY() - lift, notesLabel.getWidth(),
                            std::max (0, 2 * notesLabel.getHeight() + lift));
}

void VORDA_PatchBrowser_PatchInfoDisplay::layoutColumn (juce::Label& heading, juce::Label& value,
                                                        juce::Rectangle<int> column)
{
    // Heading and value take a third of the panel each, cut to what the column has left. The value
    // is a fifth narrower than its column, 160 of 200, which keeps neighbouring values apart.
    const int third = juce::roundToInt (0.33333 * getHeight());
    const int headingHeight = std::min (column.getHeight(), third);
    heading.setBounds (column.getX(), column.getY(), column.getWidth(), headingHeight);
    value.setBounds (column.getX(), column.getY() + headingHeight,
                     std::max (0, column.getWidth() - column.getWidth() / 5),
                     std::min (column.getHeight() - headingHeight, third));
}

void VORDA_PatchBrowser_PatchInfoDisplay::layoutTags (juce::Rectangle<int> column)
{
    tagsHeading.setBounds (column.getX(), column.getY(), column.getWidth(),
                           std::min (column.getHeight(), getHeight() / 3));
    // Only the start comes from the column; layoutTagRow measures against the panel's full width,
    // so chips may run into the right margin.
    layoutTagRow (tagsHeading.getX(), tagsHeading.getBottom(), static_cast<int> (0.333333 * getHeight()));
}

//==============================================================================
void QVJuce_UPB_PatchInfo::InfoLabel::mouseEnter (const juce::MouseEvent&)
{
    // Calling an empty std::function throws, so a label with the flag set but no callback has to
    // be caught here.
    if (hoverCallbacksEnabled && onMouseEnter)
        onMouseEnter();
}

void QVJuce_UPB_PatchInfo::InfoLabel::mouseExit (const juce::MouseEvent&)
{
    if (hoverCallbacksEnabled && onMouseExit)
        onMouseExit();
}

int QVJuce_UPB_PatchInfo::InfoLabel::getBackgroundWidth() const
{
    // The zero lets layoutTagRow give an empty first chip no room, gap included.
    if (getText().isEmpty())
        return 0;
    return static_cast<int> ((getFont().getStringWidthFloat (getText()) + 10.0f) * browserFontScale);
}

void QVJuce_UPB_PatchInfo::InfoLabel::paint (juce::Graphics& g)
{
    // The label's own background colour serves when the look and feel is not the browser's and so
    // has no style sheet to ask.
    auto chip = findColour (juce::Label::backgroundColourId);
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()))
    {
        const auto panel = look->getStyleSheet().getPanelColour();
        // Moves a channel about a eleventh of the way to white: 55 becomes 73, and 255 stays 255.
        const auto lighten = [] (juce::uint8 c) { return static_cast<juce::uint8> (255.0 - (255.0 - c) * 0.9090909); };
        chip = juce::Colour (lighten (panel.getRed()), lighten (panel.getGreen()), lighten (panel.getBlue()),
                             panel.getAlpha());
    }
    g.setColour (chip);
    const float h = static_cast<float> (getHeight());
    // The bar covers the middle 70 percent of the height and is as wide as the text needs, not as
    // wide as the label.
    g.fillRect (juce::Rectangle<float> (0.0f, 0.15f * h, static_cast<float> (getBackgroundWidth()), 0.7f * h));

    if (drawsOwnText)
        drawInsetText (g);
    else
        getLookAndFeel().drawLabel (g, *this);
}

void QVJuce_UPB_PatchInfo::InfoLabel::drawInsetText (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));
    if (!isBeingEdited())
    {
        const float alpha = isEnabled() ? 1.0f : 0.5f;
        const auto textFont = getFont();
        g.setColour (findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (textFont);
        const int h = getHeight();
        // Takes the top 15 percent off after the border, so the text starts lower: a height of 40
        // loses 6 pixels.
        auto area = getBorderSize()
                        .subtractedFrom (getLocalBounds())
                        .withTrimmedTop (h - std::min (h, static_cast<int> (0.85 * h)));
        // As many whole lines as fit, and at least one: an area 70 high with a font 20 high gives
        // three.
        g.drawFittedText (getText(), area, getJustificationType(),
                          std::max (1, static_cast<int> (static_cast<float> (area.getHeight()) / textFont.getHeight())),
                          getMinimumHorizontalScale());
    }
    g.setColour (findColour (juce::Label::outlineColourId));
    g.drawRect (getLocalBounds());
}

void QVJuce_UPB_PatchInfo::UnderlinedLabel::paint (juce::Graphics& g)
{
    getLookAndFeel().drawLabel (g, *this);
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    g.setColour (findColour (juce::Label::textColourId));
    // The line is centred on the bottom edge and the component clips its lower half, so at height
    // 30 a thickness of 6 shows as 3 pixels.
    g.drawLine (0.0f, h, 0.8f * w, h, 0.2f * h);
}
