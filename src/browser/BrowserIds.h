// One home for the names the patch browser's lists share: the row trees' types and properties, the
// keys of the browser state tree "GUIProperties" that keep the lists' selections, the drag
// descriptions between the patch list and the program-change slots, and the fixed row texts.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace BrowserIds
{
// The browser's view state, kept by the patch manager for the plug-in instance's life.
inline const juce::Identifier guiProperties{"GUIProperties"};
inline const juce::Identifier showProgChange{"showProgChange"};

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
inline const juce::Identifier alpha{"alpha"};
inline const juce::Identifier multiDrag{"multidrag"};
inline const juce::Identifier collectionOrder{"colOrder"};

// Where each list keeps its selected row numbers in "GUIProperties".
inline const juce::Identifier collectionListState{"colLBState"};
inline const juce::Identifier categoryListState{"catLBState"};
inline const juce::Identifier typeListState{"typLBState"};
inline const juce::Identifier timbreListState{"timLBState"};
inline const juce::Identifier patchListState{"patchLBState"};

// Fixed row texts: the first row of every filter column, and the pinned collection no filter lists.
inline const juce::String allRow{"ALL"};
inline const juce::String initRow{"Init"};

// Drag descriptions: one patch row, several marked patch rows, an assigned program-change slot.
inline const juce::String programChangeDrag{"ProgramChange"};
inline const juce::String programChangeMultiDrag{"ProgramChangeMulti"};
inline const juce::String reorderDrag{"Reorder"};
} // namespace BrowserIds
