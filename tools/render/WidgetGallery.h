// Every widget class of the editor in each of its states (off, on, pressed, disabled, learn mode,
// learn target, highlighted; knobs at 0, 0.5 and 1 with rings), laid out in rows on the panel colour
// and drawn into one picture at any scale. Needs no display. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class VordaAudioProcessor;

class WidgetGallery
{
public:
    explicit WidgetGallery (VordaAudioProcessor& processor);
    ~WidgetGallery();

    // The whole gallery, `scale` times its logical size.
    juce::Image render (float scale) const;

    // One row alone (for a close look), `scale` times its logical size.
    juce::Image renderRow (int rowIndex, float scale) const;
    juce::String getRowName (int rowIndex) const { return rows[static_cast<std::size_t> (rowIndex)].name; }

    int getNumRows() const noexcept { return static_cast<int> (rows.size()); }
    int getNumCells() const;
    // Cells whose drawing left their area untouched (a widget that drew nothing).
    juce::StringArray findBlankCells (const juce::Image& rendered, float scale) const;

private:
    struct Cell
    {
        juce::String caption;
        std::unique_ptr<juce::Component> component;
        juce::Rectangle<int> area; // in the gallery, logical pixels
    };

    struct Row
    {
        juce::String name;
        int top = 0;
        int height = 0;
        std::vector<Cell> cells;
    };

    class RowBuilder;
    friend class RowBuilder;

    RowBuilder addRow (const juce::String& name);
    void build();
    void layOut();
    void paintRow (juce::Graphics& g, const Row& row) const;

    VordaAudioProcessor& processor;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    struct Support;
    std::unique_ptr<Support> support;
    std::vector<Row> rows;
    int totalWidth = 0;
    int totalHeight = 0;
};
