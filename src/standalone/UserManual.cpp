#include "standalone/UserManual.h"

namespace tavrin::UserManual
{
juce::File findFor (const juce::File& binary)
{
    const auto folder = binary.getParentDirectory();
    // Beside the program; in a bundle: Contents/<architecture>/Vorda.so beside Contents/Resources.
    for (const auto& candidate :
         {folder.getChildFile (fileName), folder.getSiblingFile ("Resources").getChildFile (fileName)})
        if (candidate.existsAsFile())
            return candidate;
    return {};
}

juce::File find()
{
    return findFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

bool open (const juce::File& manual)
{
    if (!manual.existsAsFile())
        return false;
    juce::ChildProcess opener;
    return opener.start (juce::StringArray{"xdg-open", manual.getFullPathName()}, 0);
}
} // namespace tavrin::UserManual
