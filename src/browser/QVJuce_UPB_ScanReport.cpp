/*
 * Puts scan reports before the user one by one, in a box over a dimmed background. The queue is
 * the shared state: its front entry is the one on screen, and painting, rows and layout read it
 * from there. present() shows an entry at once if it is alone in the queue, and showFront() sets
 * up the buttons and row flags before it lays out and reveals the box. A button or key ends in
 * answer(), which drops the front, shows the next entry and then calls back. resized() also picks
 * the message font that paint() uses.
 */
#include "browser/QVJuce_UPB_ScanReport.h"

#include "patches/MessageNames.h"
#include "patches/OrderedNames.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

namespace
{
struct ReportColours
{
    juce::Colour panel, background, text, accent;
};

// resized() measures with this and paint() draws with it, so both wrap alike as long as they pass
// the same text, font and width. The colour does not affect the height.
juce::TextLayout layoutOf (const juce::String& text, const juce::Font& font, juce::Colour colour, float width)
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font, colour);
    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}

// Under any other look and feel the cast gives null, and the fixed colours at the end are used.
ReportColours reportColoursOf (juce::Component& component)
{
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&component.getLookAndFeel()))
    {
        const auto& sheet = look->getStyleSheet();
        return {sheet.getPanelColour(), sheet.getBackgroundColour(), sheet.getTextColour(), sheet.getAccentColour()};
    }
    return {juce::Colours::darkgrey, juce::Colours::black, juce::Colours::white, juce::Colours::orange};
}
} // namespace

// Cuts at the first blank line: a message of A, a blank line and B keeps only A. A message without
// a blank line is kept whole.
juce::String QVJuce_UPB_ScanReport::messageShown (const ScanReportEntry& entry)
{
    return entry.message.upToFirstOccurrenceOf ("\n\n", false, false) + "\n" +
           MessageNames::counted (entry.files.size(), "file", "files") + ":";
}

QVJuce_UPB_ScanReport::QVJuce_UPB_ScanReport()
{
    setVisible (false);
    // Clicks beside the box land on this component instead of going through to what lies behind
    // it.
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    fileList.setModel (this);
    addAndMakeVisible (fileList);
    for (int i = 0; i < 2; ++i)
    {
        buttons[i].onClick = [this, i] { answer (i); };
        // A focused JUCE button takes Return as a click, which would answer "Yes" without passing
        // through keyPressed().
        buttons[i].setWantsKeyboardFocus (false);
        addAndMakeVisible (buttons[i]);
    }
}

QVJuce_UPB_ScanReport::~QVJuce_UPB_ScanReport()
{
    // fileList is declared before the queue and so destroyed after it; once detached, it can no
    // longer ask getNumRows() about a queue that is gone.
    fileList.setModel (nullptr);
}

void QVJuce_UPB_ScanReport::present (const ScanReportEntry& entry, std::function<void (int)> onAnswer)
{
    queue.push_back ({entry, std::move (onAnswer)});
    // With more than one entry queued, a report is already on screen, and answer() brings up the
    // new one in its turn.
    if (queue.size() == 1)
        showFront();
}

// The entry leaves the queue and the next one is shown before the callback runs. A callback that
// calls present() thus finds the queue settled: if nothing else waits, its entry is shown at once.
void QVJuce_UPB_ScanReport::answer (int index)
{
    if (queue.empty())
        return;
    auto answered = std::move (queue.front());
    queue.pop_front();
    showFront();
    if (answered.onAnswer)
        answered.onAnswer (index);
}

bool QVJuce_UPB_ScanReport::keyPressed (const juce::KeyPress& key)
{
    if (queue.empty() || (key != juce::KeyPress::escapeKey && key != juce::KeyPress::returnKey))
        return false;
    const bool question = buttons[1].isVisible();
    if (key == juce::KeyPress::escapeKey)
        answer (question ? 1 : 0);
    else if (!question)
        answer (0);
    // Return at a question gets here without an answer; it still counts as handled, so the parent
    // components do not receive it.
    return true;
}

void QVJuce_UPB_ScanReport::showFront()
{
    if (queue.empty())
    {
        setVisible (false);
        return;
    }

    const auto& entry = queue.front().entry;
    for (int i = 0; i < 2; ++i)
    {
        buttons[i].setButtonText (entry.buttons[i]);
        buttons[i].setVisible (entry.buttons[i].isNotEmpty());
    }

    // What each row says beside its path, found once here rather than searched for at every paint.
    const auto pathsOf = [] (const juce::Array<juce::File>& files)
    {
        NameSet paths;
        for (const auto& file : files)
            paths.insert (file.getFullPathName());
        return paths;
    };
    const auto offered = pathsOf (entry.toTrash);
    const auto listed = pathsOf (entry.listed);
    // Both flag lists get one element per file before the list is refreshed, because
    // paintListBoxItem() indexes them by row.
    rowOffered.assign (static_cast<std::size_t> (entry.files.size()), false);
    rowListed.assign (static_cast<std::size_t> (entry.files.size()), false);
    for (int row = 0; row < entry.files.size(); ++row)
    {
        const auto path = entry.files.getReference (row).getFullPathName();
        rowOffered[static_cast<std::size_t> (row)] = offered.count (path) > 0;
        rowListed[static_cast<std::size_t> (row)] = listed.count (path) > 0;
    }
    fileList.updateContent();
    // The previous report may have left the list scrolled down.
    fileList.scrollToEnsureRowIsOnscreen (0);
    // Called directly because a new entry leaves the bounds unchanged, while its message and
    // number of buttons alter the layout. It reads the visibility of buttons[1], so the buttons
    // must be set first.
    resized();
    setVisible (true);
    toFront (true);
    repaint();
}

juce::Rectangle<int> QVJuce_UPB_ScanReport::getBoxBounds() const
{
    // At 800 by 600 the margins are 100 and 60, which leaves a box of 600 by 480.
    return getLocalBounds().reduced (getWidth() / 8, getHeight() / 10);
}

void QVJuce_UPB_ScanReport::resized()
{
    auto box = getBoxBounds().reduced (getWidth() / 60);
    const auto rowHeight = juce::jmax (16, static_cast<int> (getBrowserTextFont().getHeight() * 1.1f));
    titleArea = box.removeFromTop (rowHeight * 2);
    box.removeFromTop (rowHeight / 2);
    auto buttonRow = box.removeFromBottom (rowHeight * 2);
    box.removeFromBottom (rowHeight / 2);

    // The whole message, wrapped, in the text's font where the list keeps room for three rows below
    // it, else in a smaller one: a long message at a large font scale never runs over the title nor
    // loses its last lines.
    const auto mostMessageHeight = juce::jmax (rowHeight, box.getHeight() - rowHeight / 2 - rowHeight * 3);
    messageFont = getBrowserTextFont();
    auto messageHeight = rowHeight * 4;
    if (!queue.empty())
    {
        const auto text = messageShown (queue.front().entry);
        const auto baseHeight = messageFont.getHeight();
        // Each step takes 5 % of the original height off, so a font of 20 is 17 at step 3. Step
        // 12, at 40 %, ends the loop in any case.
        for (int step = 0;; ++step)
        {
            messageFont.setHeight (baseHeight * (1.0f - 0.05f * static_cast<float> (step)));
            const auto needed = static_cast<int> (
                std::ceil (layoutOf (text, messageFont, {}, static_cast<float> (box.getWidth())).getHeight()));
            if (needed <= mostMessageHeight || step == 12)
            {
                messageHeight = juce::jmax (messageHeight, needed);
                break;
            }
        }
    }
    messageArea = box.removeFromTop (juce::jmin (messageHeight, mostMessageHeight));
    box.removeFromTop (rowHeight / 2);
    fileList.setBounds (box);
    fileList.setRowHeight (rowHeight);

    const auto visibleButtons = buttons[1].isVisible() ? 2 : 1;
    const auto buttonWidth = juce::jmin (buttonRow.getWidth() / 3, rowHeight * 6);
    // The buttons are centred as a group, one row height apart: with rows of 20 and a button width
    // of 120, two take 260 and one takes 120.
    auto row = buttonRow.withSizeKeepingCentre (buttonWidth * visibleButtons + rowHeight * (visibleButtons - 1),
                                                buttonRow.getHeight());
    for (int i = 0; i < visibleButtons; ++i)
    {
        buttons[i].setBounds (row.removeFromLeft (buttonWidth));
        row.removeFromLeft (rowHeight);
    }
}

void QVJuce_UPB_ScanReport::paint (juce::Graphics& g)
{
    if (queue.empty())
        return;
    const auto colours = reportColoursOf (*this);
    const auto& entry = queue.front().entry;

    g.fillAll (juce::Colours::black.withAlpha (0.5f));
    const auto box = getBoxBounds().toFloat();
    g.setColour (colours.panel);
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (colours.text.withAlpha (0.5f));
    g.drawRoundedRectangle (box.reduced (1.0f), 8.0f, 2.0f);

    g.setColour (colours.text);
    auto titleFont = getBrowserButtonFont();
    titleFont.setHeight (juce::jmin (titleFont.getHeight(), titleArea.getHeight() * 0.8f));
    g.setFont (titleFont);
    g.drawFittedText (entry.title, titleArea, juce::Justification::centred, 1);

    // Centred in its area, as resized() made room for it.
    const auto message =
        layoutOf (messageShown (entry), messageFont, colours.text, static_cast<float> (messageArea.getWidth()));
    // A message 50 high in an area of 80 starts 15 down.
    const auto spare = juce::jmax (0.0f, static_cast<float> (messageArea.getHeight()) - message.getHeight());
    message.draw (g, messageArea.toFloat().withTrimmedTop (spare / 2.0f));
}

int QVJuce_UPB_ScanReport::getNumRows()
{
    return queue.empty() ? 0 : queue.front().entry.files.size();
}

void QVJuce_UPB_ScanReport::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // JUCE may ask for rows beyond the last one to fill the visible area, and those have no file
    // or flags.
    if (queue.empty() || !juce::isPositiveAndBelow (row, queue.front().entry.files.size()))
        return;
    const auto colours = reportColoursOf (*this);
    const auto& entry = queue.front().entry;
    const auto& file = entry.files.getReference (row);

    g.fillAll (row % 2 == 0 ? colours.background : colours.panel);
    if (selected)
        g.fillAll (colours.accent.withAlpha (0.3f));

    const auto offered = rowOffered[static_cast<std::size_t> (row)];
    // Rows fade only when the report offers files to the trash and this one is not among them;
    // without an offer, all have the full text colour.
    g.setColour (offered || entry.toTrash.isEmpty() ? colours.text : colours.text.withAlpha (0.55f));
    g.setFont (getBrowserTextFont().withHeight (height * 0.7f));
    auto text = file.getFullPathName();
    if (!entry.toTrash.isEmpty() && !offered)
        text << "   (stays)";
    if (!entry.listed.isEmpty())
        text << (rowListed[static_cast<std::size_t> (row)] ? "   (in the library)" : "   (left out)");
    if (const auto& reason = entry.reasons[row]; reason.isNotEmpty())
        text << "   " << reason;
    g.drawText (text, 8, 0, width - 16, height, juce::Justification::centredLeft, true);
}
