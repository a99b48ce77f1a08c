// The patch info panel of the browser: the name, author, notes and tags (as chips) of the patch
// selected in the metadata library, in four captioned columns; notes too long for their label show
// in full in an overlay while the pointer rests on them. It empties itself when the patch it shows
// leaves the library; other removals (a collection deleted) leave that patch shown. VORDA_PatchBrowser_PatchInfoDisplay
// is the instrument's layout. Message thread only.
#pragma once

#include "patches/QVJuce_UPB_MDL_Manager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class QVJuce_UPB_PatchInfo : public juce::Component, public juce::AsyncUpdater, public QVJuce_UPB_MDL_Manager::Listener
{
public:
    // A value or a tag chip: a rounded bar a step lighter than the browser's panels behind the text.
    class InfoLabel : public juce::Label
    {
    public:
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
        // 0 for an empty text, else (text width + 10) x the browser font scale.
        int getBackgroundWidth() const;

        std::function<void()> onMouseEnter, onMouseExit;
        bool hoverCallbacksEnabled = false;
        bool drawsOwnText = false;

    private:
        void drawInsetText (juce::Graphics& g);
    };

    // A column caption with a line under four fifths of its width.
    class UnderlinedLabel : public juce::Label
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    explicit QVJuce_UPB_PatchInfo (QVJuce_UPB_MDL_Manager& manager);
    ~QVJuce_UPB_PatchInfo() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleAsyncUpdate() override;
    void patchSelected (const juce::ValueTree& record) override;
    void patchRecordRemoved (const juce::ValueTree& record) override;

    void showPatch (const juce::ValueTree& record);
    void clearInfo();
    void setTags (const juce::StringArray& list);
    void clearTags();
    void showFullNotes();
    void hideFullNotes();

    QVJuce_UPB_MDL_Manager& manager;
    UnderlinedLabel nameHeading;
    InfoLabel nameLabel;
    UnderlinedLabel authorHeading;
    InfoLabel authorLabel;
    UnderlinedLabel notesHeading;
    InfoLabel notesLabel;
    InfoLabel notesOverlay;
    UnderlinedLabel tagsHeading;
    std::array<InfoLabel, 20> tagLabels;

protected:
    // The name of the patch shown; empty while the panel is empty.
    juce::String shownPatchName;
    // Lays out the chips from (x, y) in rows of height h, hiding those that pass the right edge.
    void layoutTagRow (int x, int y, int h);
    bool notesAreWiderThanTheirLabel() const;
};

class VORDA_PatchBrowser_PatchInfoDisplay : public QVJuce_UPB_PatchInfo
{
public:
    using QVJuce_UPB_PatchInfo::QVJuce_UPB_PatchInfo;
    void resized() override;

private:
    void layoutColumn (juce::Label& heading, juce::Label& value, juce::Rectangle<int> column);
    void layoutTags (juce::Rectangle<int> column);
};
