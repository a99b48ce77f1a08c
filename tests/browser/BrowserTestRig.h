// What the browser tests need: patch files in a factory and a user folder, a patch manager over them
// (its library listing them), an owner component in the browser's look with its alert stack, the
// browser's view state, and a count of patch loads. Test thread (the message thread of the test).
#pragma once

#include "browser/BrowserIds.h"
#include "patches/PatchTestHost.h"
#include "patches/PatchTree.h"
#include "patches/QVJuce_UniversalPatchManager.h"
#include "support/TemporaryXdgFolders.h"
#include "widgets/QVJuce_UPB_Alert.h"
#include "widgets/QVJuce_UPB_LookAndFeel.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorda::test
{
// A library record as the metadata library keeps one: tags in numbered slots, not a favourite.
inline juce::ValueTree libraryRecord (const juce::String& name, const juce::String& collection,
                                      const juce::String& category, const juce::StringArray& types,
                                      const juce::StringArray& timbres)
{
    juce::ValueTree record (LibraryIds::record);
    record.setProperty (PatchIds::name, name, nullptr);
    record.setProperty (PatchIds::path, "/nowhere/" + name + ".xml", nullptr);
    record.setProperty (PatchIds::collection, collection, nullptr);
    record.setProperty (PatchIds::category, category, nullptr);
    record.setProperty (PatchIds::favourite, "0", nullptr);
    for (int i = 0; i < types.size(); ++i)
        record.setProperty (BrowserIds::numberedTag (PatchIds::types, i), types[i], nullptr);
    for (int i = 0; i < timbres.size(); ++i)
        record.setProperty (BrowserIds::numberedTag (PatchIds::timbres, i), timbres[i], nullptr);
    return record;
}

// The desktops a reveal in the file manager meets, as PATH shows them: no xdg-open at all, or a
// stand-in that ends as xdg-open does where no program shows folders (an error, at once or after a
// while) or where one does.
struct DesktopOpener
{
    const char* what;
    const char* commands; // the stand-in xdg-open's; none on PATH when null
    bool showsFolders;
};
inline constexpr DesktopOpener desktopOpeners[] = {
    {"no opener installed", nullptr, false},
    {"no program for folders", "exit 3", false},
    {"no program for folders, found after a while", "/bin/sleep 1.5; exit 4", false},
    {"shown", "exit 0", true},
};

// What PATH is set to for that desktop: a new folder below `root` holding the stand-in, and nothing
// else, so that a real xdg-open never stands in for a missing one.
inline juce::String pathWithOpener (const juce::File& root, const DesktopOpener& opener)
{
    const auto bin = root.getChildFile ("bin").getNonexistentSibling();
    bin.createDirectory();
    if (opener.commands != nullptr)
    {
        const auto file = bin.getChildFile ("xdg-open");
        file.replaceWithText ("#!/bin/sh\n" + juce::String (opener.commands) + "\n", false, false, "\n");
        file.setExecutePermission (true);
    }
    return bin.getFullPathName();
}

struct PatchSpec
{
    juce::String name;
    int favourite = 0;
    int alpha = -1;
};

// Counts loads as the patch manager announces them.
struct LoadCounter : QVJuce_UniversalPatchManager::Listener
{
    void patchAboutToLoad (QVJuce_UniversalPatchManager&) override { ++loads; }
    int loads = 0;
};

// An owner as the browser is one: the browser look, its alerts laid over it.
class BrowserOwner : public juce::Component
{
public:
    BrowserOwner()
    {
        setLookAndFeel (&look);
        setSize (1200, 800);
    }
    ~BrowserOwner() override
    {
        alerts.clear();
        setLookAndFeel (nullptr);
    }
    void resized() override { alerts.layoutAlerts(); }

    VORDA_UPB_LF look{std::make_unique<VORDA_UPB_StyleSheet>()};
    AlertManager alerts{this};
};

class BrowserTestRig
{
public:
    explicit BrowserTestRig (const std::vector<PatchSpec>& patches)
    {
        for (const auto& patch : patches)
            writeTextFile (factory.getChildFile (patch.name + ".xml"), patchText (metadataOf (patch)));

        manager = std::make_unique<QVJuce_UniversalPatchManager> (host.state, juce::Array<juce::File>{factory, user},
                                                                  juce::Array<juce::File>{factory, user}, dataFile,
                                                                  libraryFile);
        manager->addListener (&loads);
        guiProperties->setProperty (BrowserIds::patchListState, juce::Array<juce::var> ({-1}), nullptr);
    }

    ~BrowserTestRig() { manager->removeListener (&loads); }

    static juce::String metadataOf (const PatchSpec& patch)
    {
        auto text = standardMetadata (patch.name)
                        .replace ("favourite=\"0\"", "favourite=\"" + juce::String (patch.favourite) + "\"");
        if (patch.alpha >= 0)
            text << " alpha=\"" << patch.alpha << "\"";
        return text;
    }

    QVJuce_UPB_MDL_Manager& library() { return manager->getLibrary(); }

    // The newest alert of the owner, answered with button `index` as a click does.
    bool answer (int index)
    {
        if (owner.alerts.getAlerts().empty())
            return false;
        auto& alert = *owner.alerts.getAlerts().back();
        if (alert.isDismissed())
            return false;
        alert.getButton (index).onClick();
        runMessageLoop();
        return true;
    }

    // The newest alert still waiting for an answer, or null.
    QVJuce_UPB_Alert* openAlert()
    {
        for (auto it = owner.alerts.getAlerts().rbegin(); it != owner.alerts.getAlerts().rend(); ++it)
            if (!(*it)->isDismissed())
                return it->get();
        return nullptr;
    }

    PatchTestHost host;
    TemporaryXdgFolders folders;
    const juce::File factory = folders.root.getChildFile ("Factory");
    const juce::File user = folders.root.getChildFile ("User");
    const juce::File dataFile = folders.root.getChildFile ("Data/data.tavrin");
    const juce::File libraryFile = folders.root.getChildFile ("Data/UPB_md_lib.xml");
    std::unique_ptr<QVJuce_UniversalPatchManager> manager;
    LoadCounter loads;
    BrowserOwner owner;
    std::shared_ptr<juce::ValueTree> guiProperties = std::make_shared<juce::ValueTree> (BrowserIds::guiProperties);
};
} // namespace vorda::test
