#include "Vst3StateRoundTrip.h"

#include "Vst3TestHost.h"

#include <iostream>

namespace vorda::plugincheck
{
namespace
{
int fail (const juce::String& message)
{
    std::cerr << "VST3 state round trip failed: " << message << std::endl;
    return 1;
}

// The host keeps the component state as base64 in its XML; the component state begins with the
// plug-in's own chunk ("VC2!", the text's length, the text, a zero byte), the wrapper's private
// section follows.
struct HostState
{
    std::unique_ptr<juce::XmlElement> hostXml;
    juce::MemoryBlock component;
    std::size_t chunkSize = 0;

    bool read (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        hostXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr ||
            !component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText()) ||
            component.getSize() < 9 || juce::String (static_cast<const char*> (component.getData()), 4) != "VC2!")
            return false;

        chunkSize = 9 + juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
        return chunkSize <= component.getSize();
    }

    juce::ValueTree chunkState() const
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (chunkSize));
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    void restoreWithChunk (juce::AudioPluginInstance& plugin, const juce::ValueTree& state)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), chunk);
        chunk.append (static_cast<const char*> (component.getData()) + chunkSize, component.getSize() - chunkSize);

        auto* element = hostXml->getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (chunk.toBase64Encoding());

        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (*hostXml, wrapped);
        plugin.setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
    }
};

juce::String describe (const juce::ValueTree& chunkState)
{
    const auto patch = chunkState.getChildWithName ("patch");
    return patch.getChildWithName ("metadata")["name"].toString() + " | " +
           chunkState.getChildWithName ("perInstanceState").toXmlString (juce::XmlElement::TextFormat().singleLine());
}
} // namespace

int runStateRoundTrip (juce::AudioPluginInstance& first, juce::VST3PluginFormat& format,
                       const juce::PluginDescription& description)
{
    const std::pair<const char*, float> automated[] = {
        {"voice1vcfcutoff", 0.3f}, {"voice6vco2frequency", 0.8f}, {"GlobalDetune", 0.45f}, {"DelayMix", 0.6f}};
    for (const auto& [id, value] : automated)
        if (!setNormalisedValue (first, id, value))
            return fail (juce::String ("the plug-in publishes no ") + id);

    HostState saved;
    if (!saved.read (first))
        return fail ("the host's state holds no plug-in chunk");

    auto state = saved.chunkState();
    if (!state.hasType ("STATE"))
        return fail ("the plug-in's chunk is not its state");
    // A new instance without a factory bank has no current patch yet: its chunk carries values only.
    auto patch = state.getChildWithName ("patch");
    if (!patch.getChildWithName ("metadata").isValid())
        patch.addChild (juce::ValueTree ("metadata"), 0, nullptr);
    patch.getChildWithName ("metadata").setProperty ("name", "Host Round Trip", nullptr);
    for (const auto* module : {"3", "7"})
        state.getChildWithName ("perInstanceState")
            .getChildWithProperty ("id", module)
            .setProperty ("lock", 1, nullptr);
    saved.restoreWithChunk (first, state);

    HostState fromFirst;
    if (!fromFirst.read (first))
        return fail ("the first instance saved no state after the restore");

    juce::String error;
    auto second = createPreparedInstance (format, description, error);
    if (second == nullptr)
        return fail ("could not create a second instance: " + error);

    juce::MemoryBlock hostState;
    first.getStateInformation (hostState);
    second->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));

    HostState fromSecond;
    if (!fromSecond.read (*second))
        return fail ("the second instance saved no state");

    const auto expected = fromFirst.chunkState();
    const auto restored = fromSecond.chunkState();
    std::cout << "first instance:  " << describe (expected) << "\nsecond instance: " << describe (restored)
              << "\nchunk of " << fromSecond.chunkSize << " bytes" << std::endl;

    if (describe (expected) != describe (restored) || !describe (restored).startsWith ("Host Round Trip"))
        return fail ("the patch name or the module locks did not come back");

    const auto values = [] (const juce::ValueTree& chunkState)
    { return chunkState.getChildWithName ("patch").getChildWithName ("parameter_data"); };
    if (!values (expected).isEquivalentTo (values (restored)))
        return fail ("the parameter values did not come back");

    for (const auto& [id, value] : automated)
    {
        const auto entry = values (restored).getChildWithProperty ("id", id);
        if (!entry.isValid())
            return fail (juce::String ("the restored state lacks ") + id);
    }

    second->releaseResources();
    std::cout << "VST3 state round trip passed" << std::endl;
    return 0;
}
} // namespace vorda::plugincheck
