// A factory patch or reverb preset as its author writes it: a readable text file with the patch's
// metadata under "[patch]" and, under "[parameters]", only the values that differ from the
// defaults, by host parameter ID in plain units. "all.", "lower." and "upper." before a module
// parameter's base ID set it on all eight modules, on modules 1-4 or on modules 5-8. Read by the
// patch generator on its own thread.
#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

struct PatchRecipe
{
    juce::File source;
    std::vector<std::pair<juce::String, juce::String>> metadata; // in the order written
    struct Value
    {
        juce::String id; // a shorthand expanded: one per module
        double value;
        int line;
    };
    std::vector<Value> values; // in the order written

    juce::String get (const juce::String& key) const;
};

// Reads a recipe; the error names the file and line of the first fault.
juce::Result readPatchRecipe (const juce::File& file, PatchRecipe& recipe);
