// The browser's directory menu: on the left the folders the library scans (factory, user, extra
// folders) with add, remove, reset, a context menu (remove, show, count files) and the save location
// at its foot; on the right the collection import and export panel. Folder edits go to the patch
// manager's list at once; the browser rescans when the menu closes with a changed list. Message
// thread only.
#pragma once

#include "browser/DirectoryListEditor.h"
#include "browser/FileManagerReveal.h"
#include "browser/QVJuce_UPB_ImpExp_Collection.h"
#include "browser/QVJuce_UPB_PopupMenu.h"

class QVJuce_UPB_AddCollectionMenu : public juce::Component
{
public:
    QVJuce_UPB_AddCollectionMenu (QVJuce_UniversalPatchManager& manager, juce::ValueTree guiProperties,
                                  AlertManager& alertManager, PresetChooserFactory& choosers);
    ~QVJuce_UPB_AddCollectionMenu() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows the menu: takes the snapshot the close compares with, refreshes the collections.
    void showMenu();
    // Hides the menu; true when the folder list changed since showMenu (the caller rescans).
    bool hideMenu();

    void setSaveLocationText (const juce::String& path);
    void chooseDirectory();
    // The answer of the folder chooser opened with the row given selected: added from an extra row,
    // else replacing that row (none: appended). A folder removed while the dialogue waited is not
    // taken, and a message says so.
    void directoryChosen (const juce::File& folder, int rowPressedOn);
    void removeSelectedDirectory();
    void confirmReset();
    void countCompatibleFiles();
    // Opens the selected row's folder in the file manager; where no program can show it, an alert
    // says so and gives the folder's full path.
    void showSelectedFolder();
    // The row's context menu: "Remove" (rows 2 and up), "Show Folder", "No. of Files".
    void showRowMenu (int row);

    // The close button's action, set by the browser.
    std::function<void()> onClose;
    // Opens the save form's folder chooser (set by the browser).
    std::function<void()> onChooseSaveLocation;
    // Reveals a folder in the file manager (folderOpener) unless a test replaces it.
    std::function<void (const juce::File&)> revealFolder;
    FileManagerReveal::Opener folderOpener;
    // What the alert says, above the folder's full path, when no program could show the folder.
    static inline const juce::String folderNotShownMessage{
        "No program on this computer could show the folder. You can find it yourself; it is here:"};

    class AddCollectionListBox : public juce::ListBox, private juce::ListBoxModel, public juce::AsyncUpdater
    {
    public:
        explicit AddCollectionListBox (QVJuce_UPB_AddCollectionMenu& owner);
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent&) override { deselectAllRows(); }
        void handleAsyncUpdate() override;

    private:
        QVJuce_UPB_AddCollectionMenu& menu;
    };

    // The white line down the right edge of the folder side.
    class WhiteBorder : public juce::Component
    {
    public:
        WhiteBorder() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override;
    };

    DirectoryListEditor directories;
    AddCollectionListBox listBox{*this};
    juce::Label saveLocationLabel;
    juce::ImageButton closeButton, addButton, removeButton, saveLocationButton;
    juce::TextButton resetButton{"RESET"};
    BrowserHeaderBand topHeader{"DIRECTORIES TO USE"}, bottomHeader;
    WhiteBorder whiteBorder;
    QVJuce_UPB_ImpExp_Collection collectionPanel;
    QVJuce_UPB_PopupMenu rowMenu;

private:
    void warn (const juce::String& message);

    juce::ValueTree guiProperties;
    AlertManager& alertManager;
    PresetChooserFactory& choosers;
    std::unique_ptr<PresetChooser> directoryChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVJuce_UPB_AddCollectionMenu)
};
