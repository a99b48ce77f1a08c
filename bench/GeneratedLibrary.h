// A large patch library for the browser's benchmarks: records as a scan writes them, with a dozen
// collections, ten categories, thirty types and twenty timbres (two to four tags each) and names of
// words and numbers, the same for every run; or the same patches as files in a folder, plain or each
// with tags of its own (as a collection file from elsewhere may bring). Message thread (the
// benchmark's thread).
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

// Writes `patches` patch files into the folder, as the instrument writes them, with the generated
// names, collections and categories. With `ownTagsEach` 0 their tags are the generated ones (two to
// four of thirty types and twenty timbres); otherwise each patch carries that many types and as
// many timbres that no other patch has.
inline void writeGeneratedPatchFiles (const juce::File& folder, int patches, int ownTagsEach)
{
    juce::ValueTree records (LibraryIds::library);
    appendGeneratedRecords (records, patches);
    folder.createDirectory();
    for (int i = 0; i < patches; ++i)
    {
        const auto record = records.getChild (i);
        auto patch = createEmptyPatchTree();
        auto metadata = patch.getChildWithName (PatchIds::metadata);
        for (const auto* property : {&PatchIds::name, &PatchIds::collection, &PatchIds::category})
            metadata.setProperty (*property, record[*property], nullptr);

        for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
        {
            juce::String tags;
            if (ownTagsEach == 0)
                for (int slot = 0; record.hasProperty (BrowserIds::numberedTag (*list, slot)); ++slot)
                    tags << record[BrowserIds::numberedTag (*list, slot)].toString() << ',';
            else
                for (int tag = 0; tag < ownTagsEach; ++tag)
                    tags << list->toString() << ' ' << i << '-' << tag << ',';
            metadata.setProperty (*list, tags, nullptr);
        }
        writePatchFile (patch, folder.getChildFile (record[PatchIds::name].toString() + ".xml"));
    }
}

// Writes one patch file "<file>.xml" into the folder, as the instrument writes it, with these texts.
inline juce::File writePatchWithTexts (const juce::File& folder, const juce::String& file, const juce::String& name,
                                       const juce::String& author, const juce::String& notes)
{
    folder.createDirectory();
    auto patch = createEmptyPatchTree();
    auto metadata = patch.getChildWithName (PatchIds::metadata);
    metadata.setProperty (PatchIds::name, name, nullptr);
    metadata.setProperty (PatchIds::author, author, nullptr);
    metadata.setProperty (PatchIds::notes, notes, nullptr);
    metadata.setProperty (PatchIds::collection, "User", nullptr);
    const auto target = folder.getChildFile (file + ".xml");
    writePatchFile (patch, target);
    return target;
}
} // namespace vorda::bench
