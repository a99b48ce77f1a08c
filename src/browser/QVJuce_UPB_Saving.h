// The save form of the patch browser: name, author, notes, four macro labels and the patch's tags
// (one collection, one category, up to ten types and ten timbres) are edited in the form's own tree
// "IVT", which the save flows hand to the patch manager. The form follows the patch selected in the
// library, adds new tags, offers the authors of the library in a drop-down and chooses the save
// folder; it waits in the browser state as "IVT_State" while the editor is closed. Message thread.
#pragma once

#include "browser/BrowserIds.h"
#include "browser/QVJuce_UPB_EditList.h"
#include "browser/QVJuce_UPB_ListHeader.h"
#include "browser/QVJuce_UPB_PopupMenu.h"
#include "browser/TriangleButton.h"
#include "widgets/PresetChooser.h"
#include "widgets/QVJuce_UPB_Alert.h"
#include "widgets/TextBar.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QVJuce_UPB_Saving : public juce::Component,
                          public juce::ValueTree::Listener,
                          public QVJuce_UniversalPatchManager::Listener,
                          public juce::TextEditor::Listener,
                          public QVJuce_UPB_MDL_Manager::Listener
{
public:
    QVJuce_UPB_Saving (std::shared_ptr<juce::ValueTree> browserState, QVJuce_UniversalPatchManager& patchManager,
                       AlertManager& alerts);
    ~QVJuce_UPB_Saving() override;

    void lookAndFeelChanged() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // A tag row's "selected" changed: the form tree takes the list's tags.
    void valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property) override;
    // Return in a tag field adds its tag.
    void textEditorReturnKeyPressed (juce::TextEditor& field) override;
    void patchSelected (const juce::ValueTree& record) override;
    void patchRecordRemoved (const juce::ValueTree& record) override;

    // The tag lists and the author drop-down rebuilt from the library, keeping the chosen rows and
    // the form's tags listed.
    void refreshTagLists();
    void clearTextFields();
    void refreshTextFields();
    void refreshLists();
    // The "Save Location:" folder dialogue, opening in the save location while that folder is there.
    void chooseSaveDirectory();
    void showInvalidSaveLocationWarning();
    // The form takes the record's metadata: fields, tree and tag rows.
    void fillFromRecord (const juce::ValueTree& record);
    void restoreFromState (const juce::ValueTree& stateTree);

    //==============================================================================
    class TriangleDropDown : public juce::Component
    {
    public:
        TriangleDropDown();
        void resized() override;
        TriangleButton button;
        std::vector<juce::String> items;
        QVJuce_UPB_PopupMenu menu;
    };

    class TagAdder
    {
    public:
        TagAdder();
        TextBar field{false};
        juce::ImageButton addButton;
    };

    // The longest text a field takes, and what the field holds, for the message that refuses a
    // longer paste ("A tag", "The notes").
    struct TextBound
    {
        int most;
        TextBar::LengthUnit unit;
        const char* holds;
    };

    // One row per tag column: its list, its header, the record property it edits, whether it holds
    // numbered slots, where it stands among the lists, its adder and the bound of the adder's field.
    struct TagColumn
    {
        QVJuce_UPB_EditList& list;
        QVJuce_UPB_ListHeader& header;
        juce::Identifier property;
        bool numbered;
        int position;
        TagAdder& adder;
        const char* placeholder;
        TextBound bound;
    };

    // One row per text field: the field, its header, the form tree property it writes, its
    // placeholder and its bound.
    struct TextField
    {
        TextBar& field;
        QVJuce_UPB_ListHeader& header;
        juce::Identifier property;
        const char* placeholder;
        TextBound bound;
    };

    std::function<void (const juce::String&)> onSaveDirectoryChosen;
    AlertManager& alerts;
    QVJuce_UniversalPatchManager& patchManager;
    QVJuce_UPB_MDL_Manager& library;
    std::shared_ptr<juce::ValueTree> browserState;
    juce::ValueTree formTree{BrowserIds::formTree};

    QVJuce_UPB_ListHeader collectionHeader{"Collection"};
    QVJuce_UPB_EditList collectionList;
    QVJuce_UPB_ListHeader categoryHeader{"Category"};
    QVJuce_UPB_EditList categoryList;
    QVJuce_UPB_ListHeader typesHeader{"Types"};
    QVJuce_UPB_EditList typesList;
    QVJuce_UPB_ListHeader timbresHeader{"Timbres"};
    QVJuce_UPB_EditList timbresList;
    QVJuce_UPB_ListHeader metadataHeader{"Metadata"};

    TextBar nameField{false}, authorField{false}, notesField{false};
    std::array<TextBar, 4> macroFields;
    QVJuce_UPB_ListHeader nameHeader{"Name"}, authorHeader{"Author"}, notesHeader{"Notes"};
    std::array<QVJuce_UPB_ListHeader, 4> macroHeaders{
        QVJuce_UPB_ListHeader ("Macro 1"), QVJuce_UPB_ListHeader ("Macro 2"), QVJuce_UPB_ListHeader ("Macro 3"),
        QVJuce_UPB_ListHeader ("Macro 4")};
    TriangleDropDown authorDropDown;
    TagAdder collectionAdder, categoryAdder, typesAdder, timbresAdder;

    juce::String lastDirectorySaved;
    // The editor's dialogues, set by the shell; without them the operating system's own are used.
    PresetChooserFactory* choosers = nullptr;
    std::unique_ptr<PresetChooser> folderChooser;
    juce::ImageButton refreshButton, folderButton;

    const std::vector<TagColumn>& getTagColumns() const noexcept { return tagColumns; }
    const std::vector<TextField>& getTextFields() const noexcept { return textFields; }
    // The author drop-down's choice (1 = first item); 0 or an unknown id changes nothing.
    void authorChosen (int itemId);
    // Adds the tag typed in the column's field to its list and selects it; refuses, with a message, an
    // invalid text, an eleventh type or timbre, and more than the list takes.
    void addTagFromField (TagColumn& column);
    // The column's ten numbered slots in the form tree: the tags in order, then empty ones. Never
    // more than ten, however many tags are given.
    void writeTagSlots (const TagColumn& column, const juce::StringArray& tags);

    // The form's tag slots written, counted for the tests.
    std::int64_t formSlotWrites = 0;

private:
    class WhiteBorder : public juce::Component
    {
    public:
        WhiteBorder() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override;
    };

    void fillDropDownItems (TriangleDropDown& dropDown, const juce::Identifier& property);
    void selectTagRowsFromTree (bool numbered, const juce::Identifier& property, QVJuce_UPB_EditList& list,
                                const juce::ValueTree& source);
    void writeTagsOf (const TagColumn& column, const juce::String& rowName, bool value);
    void warn (const juce::String& message);
    // The field takes no more than the bound; a longer paste is refused with a message.
    void boundField (TextBar& field, const TextBound& bound);
    // The tags of the column that a form tree or a record holds ("Init" is none).
    static juce::StringArray tagsOf (const juce::ValueTree& tree, const TagColumn& column);
    // The lists rebuilt from the library, the tags `shown` holds listed whatever their count.
    void collectTagLists (const juce::ValueTree& shown);
    void saveDirectoryChosen (const juce::File& folder);
    TagColumn* columnOfTree (const juce::Identifier& listTreeType);
    TextField* fieldFor (const juce::TextEditor& editor);

    WhiteBorder whiteBorder;
    std::unique_ptr<PresetChooserFactory> nativeChoosers;
    std::vector<TagColumn> tagColumns;
    std::vector<TextField> textFields;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_Saving)
};
