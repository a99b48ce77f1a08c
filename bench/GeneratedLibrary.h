// A large patch library for the browser's benchmarks: records as a scan writes them, with a dozen
// collections, ten categories, thirty types and twenty timbres (two to four tags each) and names of
// words and numbers, the same for every run. Message thread (the benchmark's thread).
#pragma once

#include "browser/BrowserIds.h"
#include "patches/PatchTree.h"
#include "patches/QVJuce_UPB_MDL_Manager.h"

namespace vorda::bench
{
inline void appendGeneratedRecords (juce::ValueTree& library, int records)
{
    const char* words[] = {"Warm", "bass", "Pad", "Lead", "Glass", "keys", "Brass", "Sweep", "Choir", "pluck"};
    juce::Random random (42);
    for (int i = 0; i < records; ++i)
    {
        const auto name = juce::String (words[random.nextInt (10)]) + " " + words[random.nextInt (10)] + " " +
                          juce::String (i).paddedLeft ('0', 5);
        juce::ValueTree record (LibraryIds::record);
        record.setProperty (PatchIds::name, name, nullptr);
        record.setProperty (PatchIds::path, "/patches/" + name + ".xml", nullptr);
        record.setProperty (PatchIds::collection, "Collection " + juce::String (random.nextInt (12)), nullptr);
        record.setProperty (PatchIds::category, "Category " + juce::String (random.nextInt (10)), nullptr);
        record.setProperty (PatchIds::favourite, i % 10 == 3 ? "1" : "0", nullptr);
        for (int slot = 0, count = 2 + random.nextInt (3); slot < count; ++slot)
            record.setProperty (BrowserIds::numberedTag (PatchIds::types, slot),
                                "Type " + juce::String (random.nextInt (30)), nullptr);
        for (int slot = 0, count = 2 + random.nextInt (3); slot < count; ++slot)
            record.setProperty (BrowserIds::numberedTag (PatchIds::timbres, slot),
                                "Timbre " + juce::String (random.nextInt (20)), nullptr);
        library.appendChild (record, nullptr);
    }
}
} // namespace vorda::bench
