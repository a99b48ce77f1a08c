// One home for the names the patch browser's lists share: the row trees' types and properties, the
// keys of the browser state tree "GUIProperties" that keep the lists' selections, the drag
// descriptions between the patch list and the program-change slots, and the fixed row texts.
#pragma once

#include "patches/PatchTree.h"

#include <juce_data_structures/juce_data_structures.h>

namespace BrowserIds
{
// The browser's view state, kept by the patch manager for the plug-in instance's life.
inline const juce::Identifier guiProperties{"GUIProperties"};
inline const juce::Identifier showProgChange{"showProgChange"};
// Which view shows: the save form ("saveMenuVisible"), the directory menu over it or over the
// library ("addCollectionVisible").
inline const juce::Identifier saveMenuVisible{"saveMenuVisible"};
inline const juce::Identifier addCollectionVisible{"addCollectionVisible"};
// Where the Patch column was scrolled to, as a proportion of its scroll range.
inline const juce::Identifier patchListScroll{"patchListScroll"};

// Row trees: one child per row, the child's type being the row's text.
inline const juce::Identifier collectionRows{"Col_VT"};
inline const juce::Identifier categoryRows{"Cat_VT"};
inline const juce::Identifier typeRows{"Type_VT"};
inline const juce::Identifier timbreRows{"Timbre_VT"};
inline const juce::Identifier patchRows{"Patch_VT"};
inline const juce::Identifier multiDragTree{"multidragVT"};

// Row properties.
inline const juce::Identifier selected{"selected"};
inline const juce::Identifier path{"path"};
inline const juce::Identifier favourite{"favourite"};
inline const juce::Identifier& alpha = PatchIds::alpha;
inline const juce::Identifier multiDrag{"multidrag"};
inline const juce::Identifier collectionOrder{"colOrder"};

// Where each list keeps its selected row numbers in "GUIProperties".
inline const juce::Identifier collectionListState{"colLBState"};
inline const juce::Identifier categoryListState{"catLBState"};
inline const juce::Identifier typeListState{"typLBState"};
inline const juce::Identifier timbreListState{"timLBState"};
inline const juce::Identifier patchListState{"patchLBState"};
// The texts of the selected rows beside the numbers, so a changed library restores the same rows.
inline const juce::Identifier collectionListTexts{"colLBTexts"};
inline const juce::Identifier categoryListTexts{"catLBTexts"};
inline const juce::Identifier typeListTexts{"typLBTexts"};
inline const juce::Identifier timbreListTexts{"timLBTexts"};

// The rest of the library panel's view state in "GUIProperties", and its trees in the patch manager.
inline const juce::Identifier searchBarText{"searchBarText"};
inline const juce::Identifier typeAndFilterState{"typeAndFilterState"};
inline const juce::Identifier timbreAndFilterState{"timbreAndFilterState"};
inline const juce::Identifier sortModeId{"id"};

// The filter stages: the records that passed each filter column.
inline const juce::Identifier collectionStage{"Col_FVT"};
inline const juce::Identifier categoryStage{"Cat_FVT"};
inline const juce::Identifier typeStage{"Type_FVT"};
inline const juce::Identifier timbreStage{"Timbre_FVT"};

// The save form: its tree, where it waits between editor sessions, its tag lists and its fields.
inline const juce::Identifier formTree{"IVT"};
inline const juce::Identifier formState{"IVT_State"};
inline const juce::Identifier lastDirectorySaved{"lastDirectorySaved"};
inline const juce::Identifier editCollectionRows{"Edit_Col_VT"};
inline const juce::Identifier editCategoryRows{"Edit_Cat_VT"};
inline const juce::Identifier editTypeRows{"Edit_Type_VT"};
inline const juce::Identifier editTimbreRows{"Edit_Timbre_VT"};
inline const juce::Identifier& macroLabel1 = PatchIds::macroLabel1;
inline const juce::Identifier& macroLabel2 = PatchIds::macroLabel2;
inline const juce::Identifier& macroLabel3 = PatchIds::macroLabel3;
inline const juce::Identifier& macroLabel4 = PatchIds::macroLabel4;
// "types0" .. "types9", "timbres0" .. "timbres9", "macro_label1" .. "macro_label4".
inline juce::Identifier numberedTag (const juce::Identifier& property, int slot)
{
    return property.toString() + juce::String (slot);
}
inline const juce::Identifier& macroLabel (int number)
{
    static const juce::Identifier* const labels[] = {&macroLabel1, &macroLabel2, &macroLabel3, &macroLabel4};
    return *labels[juce::jlimit (1, 4, number) - 1];
}
// A patch carries at most this many types and this many timbres.
constexpr int tagSlots = 10;

// Fixed row texts: the first row of every filter column, and the pinned collection no filter lists.
inline const juce::String allRow{"ALL"};
inline const juce::String initRow{"Init"};
// The first row of the save form's tag lists: the patch has no tag of that kind.
inline const juce::String noTagRow{"NO TAG"};

// Drag descriptions: one patch row, several marked patch rows, an assigned program-change slot.
inline const juce::String programChangeDrag{"ProgramChange"};
inline const juce::String programChangeMultiDrag{"ProgramChangeMulti"};
inline const juce::String reorderDrag{"Reorder"};
} // namespace BrowserIds
