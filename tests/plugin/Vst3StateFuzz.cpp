#include "Vst3StateFuzz.h"

#include "Vst3TestHost.h"
#include "patches/LegacyFixtures.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace vorda::plugincheck
{
namespace
{
struct StateMutation
{
    juce::String description;
    juce::MemoryBlock componentState;
};

// The end of every component state the VST3 wrapper writes: the size of its private section as a
// little-endian 64-bit number, then this identifier. In front of the section sits an 8-byte zero
// marker, so a section of size n fits in a state of length L when n <= L - 31.
constexpr char privateDataIdentifier[] = "JUCEPrivateData";
constexpr size_t identifierLength = sizeof (privateDataIdentifier) - 1;
constexpr size_t sizeFieldLength = sizeof (juce::uint64);
constexpr size_t trailerLength = sizeFieldLength + identifierLength;

// The wrapper's private section is a value tree holding "Bypass" as a boolean; in the saved form
// the property's name is followed by the value's length (a compressed 1) and a type marker.
constexpr unsigned char varMarkerTrue = 2;
constexpr unsigned char varMarkerFalse = 3;

// Offset of the bypass flag's type marker in a state saved while not bypassed; -1 when absent.
int bypassFlagOffset (const juce::MemoryBlock& state)
{
    constexpr char pattern[] = {'B', 'y', 'p', 'a', 's', 's', 0, 1, 1, static_cast<char> (varMarkerFalse)};
    const auto* begin = static_cast<const char*> (state.getData());
    const auto* end = begin + state.getSize();
    const auto* found = std::search (begin, end, std::begin (pattern), std::end (pattern));
    return found == end ? -1 : static_cast<int> (found - begin) + static_cast<int> (sizeof (pattern)) - 1;
}

juce::MemoryBlock randomBytes (juce::Random& random, size_t length)
{
    juce::MemoryBlock bytes (length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char> (random.nextInt (256));
    return bytes;
}

size_t randomIndex (juce::Random& random, size_t size)
{
    return static_cast<size_t> (random.nextInt64() & 0x7fffffffffffffffLL) % size;
}

juce::MemoryBlock withSizeField (juce::MemoryBlock state, juce::uint64 size)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
    state.copyFrom (&littleEndian, static_cast<int> (state.getSize() - trailerLength), sizeFieldLength);
    return state;
}

juce::MemoryBlock concatenated (const juce::MemoryBlock& first, const juce::MemoryBlock& second)
{
    auto joined = first;
    joined.append (second.getData(), second.getSize());
    return joined;
}

juce::MemoryBlock slice (const juce::MemoryBlock& state, size_t begin, size_t end)
{
    return juce::MemoryBlock (static_cast<const char*> (state.getData()) + begin, end - begin);
}

// Lengths to cut at: every one for a small state, a seeded sample plus the last 64 for a large one.
std::vector<size_t> cutLengths (juce::Random& random, size_t size)
{
    std::vector<size_t> lengths;
    if (size <= 256)
    {
        for (size_t length = 0; length < size; ++length)
            lengths.push_back (length);
        return lengths;
    }

    for (int i = 0; i < 128; ++i)
        lengths.push_back (randomIndex (random, size));
    for (size_t length = size - 64; length < size; ++length)
        lengths.push_back (length);
    return lengths;
}

void addSizeFieldMutations (std::vector<StateMutation>& mutations, juce::Random& random, const juce::String& baseName,
                            const juce::MemoryBlock& base)
{
    if (base.getSize() < trailerLength)
        return;

    const juce::uint64 length = base.getSize();
    constexpr juce::uint64 one = 1;

    struct SizeCase
    {
        const char* name;
        juce::uint64 value;
    };

    std::vector<SizeCase> cases{
        {"0", 0},
        {"1", 1},
        {"the largest that fits (length - 31)", length - 31},
        {"length - 30", length - 30},
        {"length - 23", length - 23},
        {"length - 22", length - 22},
        {"the state's length", length},
        {"the length + 1", length + 1},
        {"twice the length", 2 * length},
        {"2^31 - 1", (one << 31) - 1},
        {"2^31", one << 31},
        {"2^32 - 1", (one << 32) - 1},
        {"2^32", one << 32},
        {"2^32 + length", (one << 32) + length},
        {"2^62", one << 62},
        {"2^63 - 1", (one << 63) - 1},
        {"2^63", one << 63},
        {"2^63 + 1", (one << 63) + 1},
        {"2^63 + length", (one << 63) + length},
        {"2^64 - length", ~juce::uint64{} - length + 1},
        {"2^64 - 1", ~juce::uint64{}},
    };

    for (int i = 0; i < 16; ++i)
        cases.push_back ({"a random 64-bit value", static_cast<juce::uint64> (random.nextInt64())});
    for (int i = 0; i < 8; ++i)
        cases.push_back ({"a random value between 2^31 and 2^40",
                          (one << 31) + static_cast<juce::uint64> (random.nextInt64()) % ((one << 40) - (one << 31))});

    for (const auto& sizeCase : cases)
        mutations.push_back (
            {baseName + ", private-data size field = " + sizeCase.name + " (" + juce::String (sizeCase.value) + ")",
             withSizeField (base, sizeCase.value)});
}

void flipRandomBits (juce::MemoryBlock& state, juce::Random& random, size_t begin, int bitCount)
{
    for (int i = 0; i < bitCount; ++i)
    {
        const auto byte = begin + randomIndex (random, state.getSize() - begin);
        state[byte] = static_cast<char> (static_cast<juce::uint8> (state[byte]) ^ (1u << random.nextInt (8)));
    }
}

// The mutation being restored, for the crash report; written before each restore.
char mutationInProgress[512] = "";

extern "C" void reportCrashAndDie (int signalNumber)
{
    constexpr char prefix[] = "VST3 state fuzz: the plug-in crashed while restoring: ";
    [[maybe_unused]] auto written = ::write (STDERR_FILENO, prefix, sizeof (prefix) - 1);
    written = ::write (STDERR_FILENO, mutationInProgress, std::strlen (mutationInProgress));
    written = ::write (STDERR_FILENO, "\n", 1);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void restoreComponentState (juce::AudioPluginInstance& plugin, juce::XmlElement& hostState,
                            const juce::MemoryBlock& componentState)
{
    auto* component = hostState.getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (hostState, wrapped);
    plugin.setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
}

int fail (const juce::String& message)
{
    std::cerr << "VST3 state fuzz failed: " << message << std::endl;
    return 1;
}

// Seeded corruptions of a component state as the wrapper writes it: the size field set to 0, the
// state's length, the length + 1, 2^63 and other huge values (on states of several lengths), bit
// flips, truncations at either end, insertions and garbage.
std::vector<StateMutation> makeStateMutations (const juce::MemoryBlock& componentState, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<StateMutation> mutations;
    const auto size = componentState.getSize();

    // The size field, on states of several lengths.
    addSizeFieldMutations (mutations, random, "saved state", componentState);
    addSizeFieldMutations (mutations, random, "saved state behind 4096 bytes of processor data",
                           concatenated (randomBytes (random, 4096), componentState));
    if (size > trailerLength + 16)
        addSizeFieldMutations (mutations, random, "saved state without its first 16 bytes",
                               slice (componentState, 16, size));
    addSizeFieldMutations (mutations, random, "the wrapper's size field and identifier alone",
                           slice (componentState, size - trailerLength, size));

    // Bit flips anywhere, and in the wrapper's end of the state, where they reach the size field.
    for (int i = 0; i < 250; ++i)
    {
        auto flipped = componentState;
        const auto bitCount = 1 + random.nextInt (8);
        const bool nearTheEnd = i >= 150 && size > 64;
        flipRandomBits (flipped, random, nearTheEnd ? size - 64 : 0, bitCount);
        mutations.push_back (
            {juce::String (bitCount) + " bit(s) flipped" + (nearTheEnd ? " in the last 64 bytes" : ""), flipped});
    }

    for (auto length : cutLengths (random, size))
        mutations.push_back ({"truncated to " + juce::String (length) + " bytes", slice (componentState, 0, length)});

    for (auto length : cutLengths (random, size))
        mutations.push_back (
            {"first " + juce::String (size - length) + " bytes removed", slice (componentState, size - length, size)});

    for (int i = 0; i < 100; ++i)
    {
        const auto position = randomIndex (random, size + 1);
        const size_t count = i < 4 ? 65536 : 1 + randomIndex (random, 64);
        mutations.push_back (
            {juce::String (count) + " random bytes inserted at " + juce::String (position),
             concatenated (concatenated (slice (componentState, 0, position), randomBytes (random, count)),
                           slice (componentState, position, size))});
    }

    for (int i = 0; i < 30; ++i)
    {
        auto garbage = randomBytes (random, randomIndex (random, 513));
        const bool endsWithIdentifier = i % 2 == 0;
        if (endsWithIdentifier)
            garbage.append (privateDataIdentifier, identifierLength);
        mutations.push_back ({juce::String (garbage.getSize()) + " bytes of garbage" +
                                  (endsWithIdentifier ? " ending with the identifier" : ""),
                              garbage});
    }

    // The earlier versions' chunk sizes, which the plug-in reads as numbered values: garbage, and
    // chunks of the right shape holding random bits as values (NaN, infinities, huge numbers),
    // with and without bits flipped.
    for (const std::size_t legacySize : {std::size_t{5556}, std::size_t{39684}})
    {
        mutations.push_back ({juce::String (legacySize) + " bytes of garbage", randomBytes (random, legacySize)});
        auto withMagic = randomBytes (random, legacySize);
        withMagic.copyFrom ("VC2!", 0, 4);
        mutations.push_back ({juce::String (legacySize) + " bytes of garbage behind the XML magic", withMagic});
    }

    for (int i = 0; i < 40; ++i)
    {
        vorda::test::legacy::Pairs pairs;
        for (int number = 0; number < (i % 2 == 0 ? 694 : 704); ++number)
        {
            const auto bits = static_cast<juce::uint32> (random.nextInt());
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            pairs.emplace_back (number, i % 4 < 2 ? value : random.nextFloat());
        }

        auto chunk = i % 2 == 0
                         ? vorda::test::legacy::pairBlock (pairs)
                         : vorda::test::legacy::longChunk (
                               pairs, vorda::test::legacy::legacyTail ("Fuzz", {{"DelayMix", random.nextInt (300)}}));
        if (i >= 20)
            flipRandomBits (chunk, random, 0, 1 + random.nextInt (8));
        mutations.push_back ({"an earlier version's chunk of " + juce::String (chunk.getSize()) +
                                  " bytes with random values" + (i >= 20 ? " and flipped bits" : ""),
                              chunk});
    }

    return mutations;
}

// The host's saved state and the plug-in's component state inside it; false when either is missing or
// the component state does not end with the wrapper's private section.
bool readSavedStates (juce::AudioPluginInstance& plugin, std::unique_ptr<juce::XmlElement>& hostState,
                      juce::MemoryBlock& componentState)
{
    juce::MemoryBlock savedHostState;
    plugin.getStateInformation (savedHostState);
    hostState =
        juce::AudioProcessor::getXmlFromBinary (savedHostState.getData(), static_cast<int> (savedHostState.getSize()));
    if (hostState == nullptr || hostState->getChildByName ("IComponent") == nullptr)
        return false;

    return componentState.fromBase64Encoding (hostState->getChildByName ("IComponent")->getAllSubText()) &&
           componentState.getSize() >= trailerLength &&
           std::memcmp (static_cast<const char*> (componentState.getData()) + componentState.getSize() -
                            identifierLength,
                        privateDataIdentifier, identifierLength) == 0;
}
} // namespace

int runStateFuzz (juce::AudioPluginInstance& plugin, juce::int64 seed)
{
    std::unique_ptr<juce::XmlElement> hostState;
    juce::MemoryBlock componentState;
    if (!readSavedStates (plugin, hostState, componentState))
        return fail ("the host's state holds no component state ending with the wrapper's private section");

    // The corruptions only mean something if the restores reach the wrapper's private section: the
    // saved state with its bypass flag set must switch the wrapper's bypass on.
    const auto bypassOffset = bypassFlagOffset (componentState);
    if (bypassOffset < 0 || plugin.getBypassParameter() == nullptr)
        return fail ("the wrapper's private section holds no bypass flag");

    for (auto signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal (signalNumber, reportCrashAndDie);

    auto bypassedState = componentState;
    bypassedState[static_cast<size_t> (bypassOffset)] = static_cast<char> (varMarkerTrue);
    juce::String ("the saved state with its bypass flag set")
        .copyToUTF8 (mutationInProgress, sizeof (mutationInProgress));
    restoreComponentState (plugin, *hostState, bypassedState);
    if (plugin.getBypassParameter()->getValue() < 0.5f)
        return fail ("restoring a state does not reach the wrapper: its bypass flag had no effect");

    const auto mutations = makeStateMutations (componentState, seed);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer noMidi;

    for (const auto& mutation : mutations)
    {
        mutation.description.copyToUTF8 (mutationInProgress, sizeof (mutationInProgress));
        restoreComponentState (plugin, *hostState, mutation.componentState);

        // The audio path keeps running between restores, and the host's message loop with it, as
        // in a host; the plug-in's own message thread runs beside this one all along.
        buffer.clear();
        plugin.processBlock (buffer, noMidi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    juce::String ("the saved state, after the corrupted ones")
        .copyToUTF8 (mutationInProgress, sizeof (mutationInProgress));
    restoreComponentState (plugin, *hostState, componentState);

    const auto level = playNoteAndMeasureLevel (plugin);
    std::cout << "restored " << mutations.size() << " corrupted states (seed " << seed << ", component state of "
              << componentState.getSize() << " bytes); note level afterwards (RMS): " << level << std::endl;

    if (!(level >= audibleLevel))
        return fail ("the note did not sound after the corrupted states (a level of nan: a parameter is "
                     "missing or the output is not finite)");

    std::cout << "VST3 state fuzz passed" << std::endl;
    return 0;
}

int runDeepStateCheck (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::XmlElement> hostState;
    juce::MemoryBlock componentState;
    if (!readSavedStates (plugin, hostState, componentState))
        return fail ("the host's state holds no component state ending with the wrapper's private section");

    for (auto signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal (signalNumber, reportCrashAndDie);

    // The processor's chunk alone, without the wrapper's section: the wrapper hands it over whole.
    constexpr int depth = 30000;
    const auto text = "<STATE><patch><metadata name=\"Deep\"/><parameter_data>" +
                      juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth) +
                      "</parameter_data></patch></STATE>";
    juce::MemoryOutputStream deepChunk;
    deepChunk.write ("VC2!", 4);
    deepChunk.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    deepChunk.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    deepChunk.writeByte (0);

    vorda::test::legacy::Pairs pairs;
    for (int number = 0; number < 704; ++number)
        pairs.emplace_back (number, 0.5f);
    const auto deepTail = vorda::test::legacy::longChunk (pairs, juce::String::repeatedString ("<a>", 11000));

    // The saved state with the wrapper's own section (a value tree in the framework's binary form)
    // replaced by one nested 100,000 deep: a type name, no property and one child on each level.
    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize,
                 static_cast<const char*> (componentState.getData()) + componentState.getSize() - trailerLength,
                 sizeof (privateSize));
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);
    juce::MemoryOutputStream deepPrivate;
    deepPrivate.write (componentState.getData(), componentState.getSize() - trailerLength - privateSize);
    juce::MemoryOutputStream deepTree;
    constexpr int privateDepth = 100000;
    for (int level = 0; level < privateDepth; ++level)
    {
        deepTree.write ("a", 2);
        deepTree.writeCompressedInt (0);
        deepTree.writeCompressedInt (level + 1 < privateDepth ? 1 : 0);
    }
    deepPrivate << deepTree.getMemoryBlock();
    deepPrivate.writeInt64 (static_cast<juce::int64> (deepTree.getDataSize()));
    deepPrivate.write (privateDataIdentifier, identifierLength);

    struct DeepState
    {
        const char* description;
        juce::MemoryBlock state;
        bool changesNothing;
    };
    // The last one changes nothing: the note afterwards plays the saved state's sound.
    const DeepState deepStates[] = {
        // Its values go in; its text tail is refused.
        {"an earlier version's chunk whose text nests 11,000 deep", deepTail, false},
        {"the saved state with the wrapper's section nested 100,000 deep", deepPrivate.getMemoryBlock(), true},
        {"a state chunk nested 30,000 deep", deepChunk.getMemoryBlock(), true},
    };

    for (const auto& [description, state, changesNothing] : deepStates)
    {
        // Back to the saved state first, so each restore starts from the same sound.
        restoreComponentState (plugin, *hostState, componentState);
        juce::String (description).copyToUTF8 (mutationInProgress, sizeof (mutationInProgress));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        restoreComponentState (plugin, *hostState, state);
        const auto took = juce::Time::getMillisecondCounterHiRes() - started;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        std::cout << description << " (" << state.getSize() << " bytes) restored in " << juce::String (took, 2) << " ms"
                  << std::endl;

        std::unique_ptr<juce::XmlElement> hostStateAfter;
        juce::MemoryBlock componentStateAfter;
        if (!readSavedStates (plugin, hostStateAfter, componentStateAfter))
            return fail (juce::String ("no state to save after ") + description);
        if (changesNothing && componentStateAfter != componentState)
            return fail (juce::String ("the plug-in's state changed after ") + description);
    }

    const auto level = playNoteAndMeasureLevel (plugin);
    std::cout << "note level after the deep states (RMS): " << level << std::endl;
    if (!(level >= audibleLevel))
        return fail ("the note did not sound after the deeply nested states");

    std::cout << "VST3 deep state check passed" << std::endl;
    return 0;
}
} // namespace vorda::plugincheck
