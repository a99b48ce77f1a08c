// The scan report as the browser shows it: over the whole browser, a box with the report's title
// and message, a scrollable list of every file it names (the full path, so files of one name in
// different folders can be told apart) and its buttons ("OK", or "Yes" and "No"). One entry at a
// time; later entries wait until the earlier one is answered. Message thread only.
#pragma once

#include "browser/ScanReport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <vector>

class QVJuce_UPB_ScanReport : public juce::Component, private juce::ListBoxModel
{
public:
    QVJuce_UPB_ScanReport();
    ~QVJuce_UPB_ScanReport() override;

    // Queues the entry; shows it (the component becomes visible over its parent) when it is first.
    void present (const ScanReportEntry& entry, std::function<void (int)> onAnswer);
    // Answers the shown entry as its button `index` does.
    void answer (int index);
    // Escape answers "No" (or the only button, "OK"); Return answers "OK" alone, never "Yes" (to move
    // files to the trash), which takes a click. The buttons never hold the keyboard focus.
    bool keyPressed (const juce::KeyPress& key) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isShowing() const noexcept { return !queue.empty(); }
    const ScanReportEntry* getShownEntry() const noexcept { return queue.empty() ? nullptr : &queue.front().entry; }
    juce::Rectangle<int> getBoxBounds() const;
    // The message as the box shows it: without its short list of names (the list below shows every
    // file), and with the count of files.
    static juce::String messageShown (const ScanReportEntry& entry);
    // Where the title and the message (with the count of files) are drawn, and the message's font:
    // the message area holds the whole message, wrapped, below the title and above the list.
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    juce::Rectangle<int> getMessageArea() const noexcept { return messageArea; }
    const juce::Font& getMessageFont() const noexcept { return messageFont; }

    juce::ListBox fileList;
    juce::TextButton buttons[2];

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void showFront();

    struct Pending
    {
        ScanReportEntry entry;
        std::function<void (int)> onAnswer;
    };
    std::deque<Pending> queue;
    // For each row of the shown entry: offered to the trash, listed in the library.
    std::vector<bool> rowOffered, rowListed;
    juce::Rectangle<int> titleArea, messageArea;
    juce::Font messageFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_ScanReport)
};
