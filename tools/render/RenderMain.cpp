// Draws every widget of the editor in each of its states into gallery pictures, without a display:
// gallery.png at the widgets' own size and gallery_2x.png at twice that (a high-density screen).
// Fails when a widget draws nothing. Runs in a temporary home, so it never touches the user's files.
//
//     vorda_render <output folder> [views]
//
// With "views" it draws only the performance views (folder/views).
#include "BrowserFileRenders.h"
#include "BrowserRenders.h"
#include "EditorRenders.h"
#include "LooksGallery.h"
#include "PanelRenders.h"
#include "RenderPictures.h"
#include "ViewRenders.h"
#include "WidgetGallery.h"

#include "processor/VordaAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace
{
// HOME and the XDG folders point into a fresh temporary folder while the processor lives.
class TemporaryHome
{
public:
    TemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vorda_render", "", false))
    {
        folder.createDirectory();
        for (const auto* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv (variable, folder.getChildFile (variable).getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome() { folder.deleteRecursively(); }

private:
    juce::File folder;
};

} // namespace

int main (int argc, char* argv[])
{
    const bool viewsOnly = argc == 3 && juce::String (argv[2]) == "views";
    if (argc != 2 && !viewsOnly)
    {
        std::cerr << "usage: vorda_render <output folder> [views]\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI framework;

    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    if (viewsOnly)
        return ViewRenders::render (folder) == 0 ? 0 : 1;

    int failures = 0;
    {
        VordaAudioProcessor processor;
        WidgetGallery gallery (processor);

        for (const auto& [name, scale] : {std::pair<const char*, float>{"gallery.png", 1.0f}, {"gallery_2x.png", 2.0f}})
        {
            const auto image = gallery.render (scale);
            const auto blank = gallery.findBlankCells (image, scale);
            for (const auto& cell : blank)
                std::cerr << name << ": nothing drawn for " << cell << "\n";
            failures += blank.size();

            if (!RenderPictures::writePngQuietly (image, folder.getChildFile (name)))
            {
                std::cerr << "cannot write " << name << "\n";
                ++failures;
            }
            std::cout << folder.getChildFile (name).getFullPathName() << " " << image.getWidth() << "x"
                      << image.getHeight() << "\n";
        }

        // Each row alone at three times its size, for a close look.
        const auto rowFolder = folder.getChildFile ("rows");
        rowFolder.createDirectory();
        for (int row = 0; row < gallery.getNumRows(); ++row)
        {
            const auto name = juce::String (row).paddedLeft ('0', 2) + "_" +
                              gallery.getRowName (row).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
            if (!RenderPictures::writePngQuietly (gallery.renderRow (row, 3.0f),
                                                  rowFolder.getChildFile (name + "_3x.png")))
                ++failures;
        }

        std::cout << gallery.getNumRows() << " widget rows, " << gallery.getNumCells() << " states\n";

        failures += renderLooksGallery (processor, folder);
    }

    {
        VordaAudioProcessor processor;
        failures += PanelRenders::render (processor, folder);
    }

    {
        VordaAudioProcessor processor;
        failures += BrowserFileRenders::render (processor, folder);
    }

    failures += EditorRenders::render (folder);
    failures += BrowserRenders::render (folder);
    failures += ViewRenders::render (folder);

    return failures == 0 ? 0 : 1;
}
