/*
 * Builds and runs the menu in which the user edits the folders the browser scans. Button clicks
 * and the row menu call methods that hand the edit to `directories`, then trigger an asynchronous
 * update of the list box, which reads its rows straight from `directories` and keeps no copy.
 * Dialogues answer later through callbacks, so adding a folder and resetting the list each finish
 * in a second step. showMenu has to come before hideMenu, because it takes the snapshot behind
 * hideMenu's result.
 */
#include "browser/QVJuce_UPB_AddCollectionMenu.h"

#include "browser/BrowserIds.h"
#include "browser/FolderChooser.h"
#include "widgets/BrowserImageButton.h"
#include "widgets/EmbeddedPictures.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/UPB_StyleSheet.h"

namespace
{
// Chooses the shape drawMenuIcon paints; a value without a case there would give an empty picture.
enum class MenuIcon
{
    plus,
    minus,
    folder
};

// The menu's add, remove and save-location pictures: white shapes on transparency, 256 x 256, drawn
// here so they scale as the other browser icons do.
juce::Image drawMenuIcon (MenuIcon icon)
{
    // The last argument clears the pixels, so whatever the shapes leave uncovered stays
    // transparent.
    juce::Image image (juce::Image::ARGB, 256, 256, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    switch (icon)
    {
    case MenuIcon::plus:
        // Both bars are centred on 128, the middle of the 256 pixel square: 108 + 40 / 2 for the
        // upright one across its width, 28 + 200 / 2 along its length. Minus uses the same
        // horizontal bar, so the two icons line up side by side.
        g.fillRoundedRectangle (108.0f, 28.0f, 40.0f, 200.0f, 12.0f);
        g.fillRoundedRectangle (28.0f, 108.0f, 200.0f, 40.0f, 12.0f);
        break;
    case MenuIcon::minus:
        g.fillRoundedRectangle (28.0f, 108.0f, 200.0f, 40.0f, 12.0f);
        break;
    case MenuIcon::folder:
    {
        juce::Path folder;
        // The tab runs from x 20 to 100 at y 60, then slopes down to the body's top edge at y 84;
        // closing the path adds the left side.
        folder.startNewSubPath (20.0f, 60.0f);
        folder.lineTo (100.0f, 60.0f);
        folder.lineTo (120.0f, 84.0f);
        folder.lineTo (236.0f, 84.0f);
        folder.lineTo (236.0f, 212.0f);
        folder.lineTo (20.0f, 212.0f);
        folder.closeSubPath();
        g.fillPath (folder);
        break;
    }
    }
    return image;
}

// Doubles the scaled height after truncating it: a scale of 0.5 gives 17.5, cut to 17, then 34.
// The floor of 1 keeps a very small scale from giving rows of no height.
int directoryRowHeight()
{
    return juce::jmax (1, 2 * static_cast<int> (35.0f * browserFontScale));
}
} // namespace

//==============================================================================
QVJuce_UPB_AddCollectionMenu::AddCollectionListBox::AddCollectionListBox (QVJuce_UPB_AddCollectionMenu& owner)
    : menu (owner)
{
    // The list is its own model. Setting it can call getNumRows at once, which reads the menu's
    // `directories`, so that member must stay declared before the list box.
    setModel (this);
    setRowHeight (directoryRowHeight());
    setMultipleSelectionEnabled (false);
}

int QVJuce_UPB_AddCollectionMenu::AddCollectionListBox::getNumRows()
{
    return menu.directories.getDirectories().size();
}

void QVJuce_UPB_AddCollectionMenu::AddCollectionListBox::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                                           int height, bool rowIsSelected)
{
    const auto& folders = menu.directories.getDirectories();
    // Under another look and feel the cast gives null and the row is left unpainted.
    if (auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&getLookAndFeel()))
        look->drawListRow (row, g, width, height, DirectoryListEditor::rowText (row, folders[row], rowIsSelected),
                           rowIsSelected);
}

void QVJuce_UPB_AddCollectionMenu::AddCollectionListBox::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        menu.showRowMenu (row);
}

// Runs once on the message thread however many triggers came before it. The row height is computed
// again because browserFontScale may have changed, and the repaint covers edits that alter a row's
// text but not the number of rows, such as replacing a folder.
void QVJuce_UPB_AddCollectionMenu::AddCollectionListBox::handleAsyncUpdate()
{
    setRowHeight (directoryRowHeight());
    updateContent();
    repaint();
}

// The component spans the whole folder side, but paints just its two rightmost pixels.
void QVJuce_UPB_AddCollectionMenu::WhiteBorder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.fillRect (static_cast<float> (getWidth() - 2), 0.0f, 2.0f, static_cast<float> (getHeight()));
}

//==============================================================================
QVJuce_UPB_AddCollectionMenu::QVJuce_UPB_AddCollectionMenu (QVJuce_UniversalPatchManager& manager,
                                                            juce::ValueTree state, AlertManager& alerts,
                                                            PresetChooserFactory& chooserFactory)
    : directories (manager), collectionPanel (manager, alerts, chooserFactory), guiProperties (std::move (state)),
      alertManager (alerts), choosers (chooserFactory)
{
    setBrowserButtonImage (closeButton, EmbeddedPictures::exitIcon());
    setBrowserButtonImage (addButton, drawMenuIcon (MenuIcon::plus));
    setBrowserButtonImage (removeButton, drawMenuIcon (MenuIcon::minus));
    setBrowserButtonImage (saveLocationButton, drawMenuIcon (MenuIcon::folder));
    closeButton.setTitle ("Close");
    addButton.setTitle ("Add a folder");
    removeButton.setTitle ("Remove the folder");
    saveLocationButton.setTitle ("Choose the save location");

    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addButton.onClick = [this] { chooseDirectory(); };
    removeButton.onClick = [this] { removeSelectedDirectory(); };
    resetButton.onClick = [this] { confirmReset(); };
    saveLocationButton.onClick = [this]
    {
        if (onChooseSaveLocation)
            onChooseSaveLocation();
    };
    revealFolder = [this] (const juce::File& folder) { folderOpener.reveal (folder); };
    folderOpener.onFailed = [this] (const juce::File& folder)
    {
        alertManager.presentAlert ([] (int) {}, "SHOW FOLDER",
                                   folderNotShownMessage + "\n\n" + folder.getFullPathName(), "OK", {}, {}, false,
                                   false);
    };

    saveLocationLabel.setJustificationType (juce::Justification::centredLeft);
    saveLocationLabel.setMinimumHorizontalScale (0.5f);
    // A property that is not set reads as an empty string, which leaves the bare caption.
    setSaveLocationText (guiProperties[BrowserIds::lastDirectorySaved].toString());

    for (auto* child : std::initializer_list<juce::Component*>{&topHeader, &listBox, &bottomHeader, &saveLocationLabel,
                                                               &closeButton, &addButton, &removeButton, &resetButton,
                                                               &saveLocationButton, &collectionPanel})
        addAndMakeVisible (child);
    // Added last so that it lies above the headers and the list; it ignores the mouse, so clicks
    // still reach what is under it.
    addAndMakeVisible (whiteBorder);
}

QVJuce_UPB_AddCollectionMenu::~QVJuce_UPB_AddCollectionMenu()
{
    // JUCE expects an AsyncUpdater to have no update pending when it is destroyed, and an edit
    // made just before may have left one.
    listBox.cancelPendingUpdate();
}

void QVJuce_UPB_AddCollectionMenu::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void QVJuce_UPB_AddCollectionMenu::resized()
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // Turns fractions of the menu's size into whole pixels, rounding down. In a menu 1000 wide the
    // folder side gets 700 and the collection panel the remaining 300.
    const auto place = [w, h] (juce::Component& c, float x, float y, float cw, float ch)
    {
        c.setBounds (static_cast<int> (x * w), static_cast<int> (y * h), static_cast<int> (cw * w),
                     static_cast<int> (ch * h));
    };
    place (topHeader, 0.0f, 0.0f, 0.7f, 0.1f);
    place (closeButton, 0.01f, 0.025f, 0.05f, 0.05f);
    place (addButton, 0.15f, 0.025f, 0.05f, 0.05f);
    place (removeButton, 0.2f, 0.025f, 0.05f, 0.05f);
    // Placed like its neighbours, then made lower around the same centre: in a menu of 1000 x 600
    // it goes from 50 x 30 at y 15 to 50 x 20 at y 20.
    place (resetButton, 0.45f, 0.025f, 0.05f, 0.05f);
    // Low enough for "RESET" at the browser look's 0.8 of the height to fit the width.
    resetButton.setBounds (resetButton.getBounds().withSizeKeepingCentre (
        resetButton.getWidth(), juce::jmin (resetButton.getHeight(), resetButton.getWidth() * 2 / 5)));
    listBox.setBounds (0, static_cast<int> (0.1f * h), static_cast<int> (0.7f * w), static_cast<int> (0.8f * h));
    place (collectionPanel, 0.7f, 0.0f, 0.3f, 1.0f);
    place (whiteBorder, 0.0f, 0.0f, 0.7f, 1.0f);
    place (bottomHeader, 0.0f, 0.9f, 0.7f, 0.1f);
    place (saveLocationButton, 0.01f, 0.92f, 0.05f, 0.06f);
    place (saveLocationLabel, 0.065f, 0.91f, 0.625f, 0.08f);

    auto font = getBrowserTextFont();
    // The text shrinks with the label but does not grow past the browser's text size: a label 48
    // pixels high caps it at 28.8.
    font.setHeight (juce::jmin (font.getHeight(), static_cast<float> (saveLocationLabel.getHeight()) * 0.6f));
    saveLocationLabel.setFont (font);
}

void QVJuce_UPB_AddCollectionMenu::showMenu()
{
    setVisible (true);
    // Taken anew at each opening, before the user can edit, so changes from an earlier opening do
    // not count again.
    directories.snapshotDirectories();
    // A ValueTree refers to shared data, so other holders of this tree see the flag too.
    guiProperties.setProperty (BrowserIds::addCollectionVisible, true, nullptr);
    collectionPanel.refreshCollectionList();
    listBox.triggerAsyncUpdate();
}

bool QVJuce_UPB_AddCollectionMenu::hideMenu()
{
    setVisible (false);
    guiProperties.setProperty (BrowserIds::addCollectionVisible, false, nullptr);
    // Closing does not cancel anything: edits were applied as they were made, and this only
    // reports them.
    return !directories.directoriesUnchanged();
}

void QVJuce_UPB_AddCollectionMenu::setSaveLocationText (const juce::String& path)
{
    // Changes the label alone; the stored property is not written here.
    saveLocationLabel.setText ("Save Location: " + path, juce::dontSendNotification);
}

void QVJuce_UPB_AddCollectionMenu::chooseDirectory()
{
    // What the answer does is what + was pressed on: the row selected then, whichever row is
    // clicked while the dialogue waits.
    const int row = listBox.getSelectedRow();
    // The member keeps the chooser alive until the dialogue answers; opening another one replaces
    // it.
    directoryChooser = createFolderChooser (choosers, *this, "Select a directory to add to the browser",
                                            juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                                            [this, row] (const juce::File& folder) { directoryChosen (folder, row); });
}

void QVJuce_UPB_AddCollectionMenu::directoryChosen (const juce::File& folder, int rowPressedOn)
{
    // An empty File means that nothing was chosen, so the list stays as it is without a message.
    if (folder == juce::File())
        return;
    // The row is -1 when none was selected as the dialogue opened. Results not named below pass
    // without a message.
    const auto change = directories.applyChosenFolder (rowPressedOn, folder, true);
    if (change == DirectoryListEditor::Change::covered)
        warn (DirectoryListEditor::coveredWarning);
    else if (change == DirectoryListEditor::Change::full)
        warn (DirectoryListEditor::fullListWarning);
    else if (change == DirectoryListEditor::Change::pathTooLong)
        warn (DirectoryListEditor::pathTooLongWarning);
    else if (change == DirectoryListEditor::Change::missing)
        warn (DirectoryListEditor::missingFolderWarning (folder));
    listBox.triggerAsyncUpdate();
}

void QVJuce_UPB_AddCollectionMenu::removeSelectedDirectory()
{
    // The button gets here with any selection, even -1 for none; the row menu offers removal from
    // row 2 on.
    directories.removeSelectedDirectory (listBox.getSelectedRow());
    listBox.triggerAsyncUpdate();
}

void QVJuce_UPB_AddCollectionMenu::confirmReset()
{
    alertManager.presentAlert (
        [this] (int answer)
        {
            // Answer 0 stands for "Yes", the first button; any other answer leaves the folders
            // alone.
            if (answer != 0)
                return;
            directories.resetDirectories();
            listBox.triggerAsyncUpdate();
        },
        "WARNING", DirectoryListEditor::resetQuestion, "Yes", "No", {}, false, false);
}

void QVJuce_UPB_AddCollectionMenu::countCompatibleFiles()
{
    const auto row = listBox.getSelectedRow();
    const auto count = DirectoryListEditor::countCompatibleFiles (directories.getDirectories()[row]);
    alertManager.presentAlert ([] (int) {}, "Compatible Files Found", juce::String (count), "OK", {}, {}, false, false);
}

void QVJuce_UPB_AddCollectionMenu::showSelectedFolder()
{
    const auto folder = directories.getDirectories()[listBox.getSelectedRow()];
    // With an empty entry or a folder that is no longer on disk nothing happens, not even an
    // alert.
    if (folder != juce::File() && folder.exists() && revealFolder)
        revealFolder (folder);
}

void QVJuce_UPB_AddCollectionMenu::showRowMenu (int row)
{
    // The menu object is reused, so without clearing it the items would pile up. `row` only
    // decides whether "Remove" appears: row 1 gets two items, row 2 three. The actions work on the
    // list's selected row, which is the clicked one because ListBox selects a row before reporting
    // the click.
    rowMenu.menu.clear();
    if (row >= 2)
        rowMenu.menu.addItem ("Remove", [this] { removeSelectedDirectory(); });
    rowMenu.menu.addItem ("Show Folder", [this] { showSelectedFolder(); });
    rowMenu.menu.addItem ("No. of Files", [this] { countCompatibleFiles(); });
    rowMenu.show ([] (int) {}, listBox);
}

void QVJuce_UPB_AddCollectionMenu::warn (const juce::String& message)
{
    alertManager.presentAlert ([] (int) {}, "WARNING", message, "OK", {}, {}, false, false);
}
