// Writes and reads the sound the standalone program keeps in its settings file ("filterState": the
// state chunk, "VC2!", the text's length, the XML text and a zero byte, in the framework's base64),
// for the script that quits and starts the real program. Command line only, one thread.
//
//   vorda_settings_sound write <settings file> <letters|markup>
//       a settings file whose sound is a patch "Long Notes" with those notes, written with as few
//       references as XML allows, at a global tuning of 432 Hz
//   vorda_settings_sound check <settings file> <letters|markup>
//       exit status 0 when the sound in the file holds those notes and that tuning; what it holds
//       is printed either way
//
// letters: 12,000 letters of two bytes; markup: 18,000 of & < > " ' and line ends.
#include <juce_core/juce_core.h>

#include <cmath>
#include <iostream>

namespace
{
juce::String notesOf (const juce::String& kind)
{
    if (kind == "letters")
        return juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xd0\x96")), 12000);
    if (kind == "markup")
        return juce::String::repeatedString ("&<>\"'\r\n", 2571) + "&<>";
    return {};
}

int write (const juce::File& settings, const juce::String& notes)
{
    const auto fewestReferences = notes.replace ("&", "&amp;").replace ("<", "&lt;").replace ("\"", "&quot;");
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <STATE><patch><metadata name=\"Long Notes\" "
                      "author=\"\" collection=\"User\" notes=\"" +
                      fewestReferences +
                      "\" category=\"\" types=\"\" timbres=\"\" favourite=\"0\" instrument=\"Vorda\"/>"
                      "<parameter_data><PARAM id=\"GlobalTune\" value=\"432.0\"/></parameter_data></patch></STATE>";

    juce::MemoryOutputStream chunk;
    chunk.writeInt (0x21324356);
    chunk.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    chunk.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    chunk.writeByte (0);

    juce::XmlElement properties ("PROPERTIES");
    auto* value = properties.createNewChildElement ("VALUE");
    value->setAttribute ("name", "filterState");
    value->setAttribute ("val", chunk.getMemoryBlock().toBase64Encoding());
    settings.getParentDirectory().createDirectory();
    return properties.writeTo (settings) ? 0 : 1;
}

int check (const juce::File& settings, const juce::String& notes)
{
    const auto xml = juce::parseXML (settings);
    const auto* value = xml != nullptr ? xml->getChildByAttribute ("name", "filterState") : nullptr;
    juce::MemoryBlock chunk;
    if (value == nullptr || !chunk.fromBase64Encoding (value->getStringAttribute ("val")) || chunk.getSize() < 9)
    {
        std::cout << "the settings file holds no sound" << std::endl;
        return 1;
    }

    const auto length =
        static_cast<int> (juce::ByteOrder::littleEndianInt (chunk.getData()) == 0x21324356
                              ? juce::ByteOrder::littleEndianInt (static_cast<char*> (chunk.getData()) + 4)
                              : 0);
    const auto state = length > 0 && static_cast<size_t> (length) + 8 <= chunk.getSize()
                           ? juce::parseXML (juce::String::fromUTF8 (static_cast<char*> (chunk.getData()) + 8, length))
                           : nullptr;
    const auto* patch = state != nullptr ? state->getChildByName ("patch") : nullptr;
    const auto* metadata = patch != nullptr ? patch->getChildByName ("metadata") : nullptr;
    const auto* data = patch != nullptr ? patch->getChildByName ("parameter_data") : nullptr;
    const auto* tune = data != nullptr ? data->getChildByAttribute ("id", "GlobalTune") : nullptr;
    if (metadata == nullptr || tune == nullptr)
    {
        std::cout << "the sound holds no patch" << std::endl;
        return 1;
    }

    const auto held = metadata->getStringAttribute ("notes");
    const auto tuning = tune->getDoubleAttribute ("value");
    std::cout << "the sound \"" << metadata->getStringAttribute ("name") << "\": " << held.length()
              << " characters of notes, " << (held == notes ? "as written" : "not as written") << ", tuned to "
              << tuning << " Hz" << std::endl;
    return held == notes && std::abs (tuning - 432.0) < 1.0e-3 ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto notes = argc == 4 ? notesOf (argv[3]) : juce::String();
    const juce::String command = argc == 4 ? argv[1] : "";
    if (notes.isEmpty() || (command != "write" && command != "check"))
    {
        std::cerr << "usage: vorda_settings_sound write|check <settings file> letters|markup" << std::endl;
        return 2;
    }

    const juce::File settings (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    return command == "write" ? write (settings, notes) : check (settings, notes);
}
