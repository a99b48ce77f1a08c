// Every parameter of the instrument, declared once. One row holds everything known about one
// parameter: the host parameter hosts see (its place in the host list, ID, name, class, range,
// default, value text, flags, version hint and the number earlier versions gave it), the engine
// parameter that follows it (name, default, kind, smoothing, unit, choices, when it first queues,
// whether the module lock and the link groups take it), and where the ID tables, the default MIDI
// mappings, MIDI learn and the module clipboard find it. The host layout, the engine parameters of
// the allocator, the envelopes, the voice modules and the processor, the link-group map, the lock
// lists, the ID tables and the typed row indices are all generated from these rows.
//
// Rows come in lists, one per owner, each in the owner's creation order: ROW (typed name, facts,
// change action). The owner expands its list once for its enum of typed row indices (so the names
// and the order live here only) and once for its table of change actions, which run on the audio
// thread with the parameter's new value x and reach the owner as v (voice module), e (envelope),
// a (voice allocator) or p (processor). Everything else here is constant data, read from any thread.
#pragma once

#include "engine/ParameterUnit.h"
#include "engine/SimpleParam.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ParameterCatalogue
{
// Which host parameter class a row publishes.
enum class HostClass : std::uint8_t
{
    // The default of Row::hostClass, so a row made by internal() keeps it. hasHostParameter()
    // tests for exactly this value, and makeHostList() skips such rows before it looks at their
    // place, which is still -1.
    none,            // an engine parameter without a host parameter ("internal")
    qvInt,           // QV_AudioParameterInt
    qvBool,          // QV_AudioParameterBool
    // Counts as a host parameter all the same: hasHostParameter() is true for it, so
    // makeHostList() gives it a slot like any live row. Dropping such a row would leave its slot
    // in hostList with a null row pointer.
    placeholder,     // QV_AudioParameterPlaceholder: keeps an earlier version's place and ID, does nothing
    continuousFloat, // juce::AudioParameterFloat on a linear range without steps, with its own texts
    // Says only how the host steps the value. The engine's kind is chosen separately in
    // Row::engine(): filterVelocityFunction moves in steps of 0.01 from 0 to 17 for the host,
    // while its engine kind is stepped.
    hundredthsFloat, // juce::AudioParameterFloat from minimum, maximum and default: steps of 0.01
    frameworkBool,   // juce::AudioParameterBool
    frameworkInt     // juce::AudioParameterInt
};

// Which text and reader pair the host parameter shows its value with.
enum class ValueText : std::uint8_t
{
    // The default, kept by qb() and qp(), which take no text argument. f01() and i() also end with
    // it, so a row that needs one of the other texts has to be made with qi(), f(), ms(),
    // balance() or b().
    framework,
    seconds,
    hertz,
    percent,
    split,
    cutoff,
    decibel,
    milliseconds,
    balance,
    // For this and the next three texts the parameter's whole number stands for a choice, not a
    // quantity. Rows that use one of them also name the Choices list of the same name, so that the
    // host text and the engine text describe the same value. Change both together: lfoSyncRate, 0
    // to 15, has noteLength in both places.
    noteLength,
    introLength,
    delayLength,
    sequencerMode,
    onOff
};

// How the host ID is formed: the ID itself, or "voice" + module number + base ID for each of the
// eight modules (placeholders of a module: base ID + module number).
enum class Binding : std::uint8_t
{
    // The default, kept only by rows without a host parameter. It differs from global although
    // isPerModule() is false for both, so code that wants a host ID must ask hasHostParameter() as
    // well, as idOf() does.
    internal,
    global,
    // Set by inBlock(), never on its own, because it needs a block and a row inside the block to
    // mean anything. One such row stands for eight host parameters that share range, default,
    // flags and version hint and differ in ID and host index.
    perModule
};

// The per-module blocks of the host list; global rows give their host index directly.
enum class HostBlock : std::uint8_t
{
    // Here hostPosition is already the host index, and hostIndexOf() returns it unchanged whatever
    // module number it is given.
    global,
    // Module 1 takes 92 to 158, module 2 takes 159 to 225, and module 8 ends at 627. Two of the 67
    // places, 0 and 32, are held by placeholders.
    module,           // 67 rows per module from host index 92
    // Copy, paste, lock and zoom, in that order. Module 1 takes 693 to 696 and module 8 takes 721
    // to 724, so the rows of one module stay together.
    moduleActions,    // 4 rows per module from host index 693
    // Module 1 is at 744 and module 8 at 751. With a single row per module the place inside the
    // block is always 0, which inFilterCurveBlock() fills in.
    moduleFilterCurve // 1 row per module from host index 744
};

// Names an engine parameter shows for its whole-number values.
enum class Choices : std::uint8_t
{
    // The default: the engine parameter has no list of names. Several stepped rows keep it, among
    // them filterModulationSource and vco3LfoMode, so a whole-number kind does not imply that
    // names exist.
    none,
    lfoWave,
    noteLength,
    introLength,
    delayLength,
    sequencerMode,
    vco1ModulationSource,
    vco2ModulationSource,
    vco3OutWave,
    pressureDestination
};

// The snapshots of the patch manager's sequencer and effects locks.
enum class LockTable : std::uint8_t
{
    // The default. Slots are counted from 0 in each table separately, so lockSlot means nothing
    // without the table: sequencerOn, delayBypass and reverbSplit all have slot 0, each in its own
    // table.
    none,
    sequencer,
    delay,
    reverb
};

// The one-line preset files that hold a parameter: a module's settings (".kvo") or the sequencer's
// (".seq"); the slot is its place in the file's list of numbers.
enum class PresetFile : std::uint8_t
{
    // The default. As with the lock tables, each file has its own count from 0: vco1Frequency and
    // stepNote1 both have slot 0. The numbers follow the files and not the host list:
    // vco1Frequency is in place 1 of the module block.
    none,
    module,
    sequencer
};

// When a bound engine parameter first runs its change action: in the first audio block (it queues
// itself at construction) or only at its first change.
enum class FirstQueueing : std::uint8_t
{
    // The default of every row, so the owner receives the starting value through the same change
    // action as any later value. A row whose action must not run merely because the instrument was
    // created has to call queuedOnFirstChange().
    atConstruction,
    // Used by mute and by the solo, mute and lock switches of the lower and upper group, among
    // others. The group actions write a setting for a whole group through setGroupParameter(), so
    // running them at the start would write every group's settings before anyone touched a switch.
    onFirstChange
};

// Short names for the kinds of SimpleParam, so that the rows stay readable. They take
// SimpleParam's own values, which lets Row::kind hold the same number that the engine parameter
// uses.
inline constexpr int continuous = SimpleParam::continuous;
inline constexpr int stepped = SimpleParam::stepped;
inline constexpr int toggle = SimpleParam::toggle;
// Gives the third argument of Row::engine() a readable name, where a bare true or false would say
// nothing. Smoothing is independent of the kind: globalTune is stepped and smoothed, and
// env1Attack is continuous and unsmoothed.
inline constexpr bool smoothed = true;
inline constexpr bool unsmoothed = false;

// A plain value with a default for every field, so a maker writes only what differs. The builder
// methods are const: each copies the row, changes the copy and returns it, which lets a whole
// chain run at compile time. A call whose result is dropped changes nothing. The text pointers
// refer to string literals, so copies can share them without any ownership.
struct Row
{
    // --- host parameter ---
    const char* id = nullptr;       // the whole ID, or the base ID of a per-module row; null: internal
    // qp() leaves this null on purpose, since a placeholder is shown under its ID. For a
    // per-module row write only the part common to all modules: "VCO1 Mix" becomes "KVO 3 VCO1
    // Mix" for module 3.
    const char* hostName = nullptr; // for a per-module row the part after "KVO N "; null: the ID itself
    // Written by the makers only, and never by a placement method, so moving a row does not alter
    // which class the host gets. f01() and i() build on another maker and then replace the class
    // that one chose.
    HostClass hostClass = HostClass::none;
    Binding binding = Binding::internal;
    // Read together with hostPosition by hostIndexOf(). at() and inBlock() set binding, block and
    // position in one go because the three must agree: a per-module binding with the global block
    // would give all eight modules the same index.
    HostBlock block = HostBlock::global;
    // The -1 marks a row that has not been placed. It is harmless for an internal row, which is
    // never looked up in the host list. A row with a host parameter must be placed, because
    // hostIndexOf() would otherwise return -1, and using that as an index while hostList is built
    // at compile time does not compile.
    int hostPosition = -1; // host index of a global row; row inside its block for a per-module row
    // The defaults of 0 and 1 are the range that qb(), b() and qp() rely on without setting it.
    // Engine and host share these two fields, so no row can give the engine a wider range than the
    // host. Only the default can differ between the two, through engineDefaultOf().
    float minimum = 0.0f;  // plain range, the engine parameter's too
    float maximum = 1.0f;
    // A plain value inside minimum to maximum, not a normalised one: 440 for globalTune with its
    // range of 430 to 450. engine() copies it into engineDefault at the moment it is called.
    float hostDefault = 0.0f;
    ValueText text = ValueText::framework;
    // Set by ms() alone and of use only with ValueText::milliseconds. The envelopes' attack and
    // decay rows pass 3, while the intro and delay times pass 1.
    int millisecondsFactor = 1;
    // This label and the next are set by balance() alone and stay null for every other text.
    // vco1Mix has "Saw" here and "Square" as the high label, with its default of 0.5 halfway
    // between them.
    const char* lowLabel = nullptr;
    const char* highLabel = nullptr;
    // Tells the host, in JUCE's sense of a meta parameter, that moving this one can move others.
    // Rows such as upperModuleSolo and sequencerRhythm set it because a change there leads to
    // writes to further parameters.
    bool meta = false;
    // qp() clears it for every placeholder, and notAutomatable() clears it for the editor's zoom
    // state. All other rows keep true.
    bool automatable = true;
    // Passed on with the ID in JUCE's ParameterID. Audio Unit hosts order parameters with its
    // help, so a parameter added to a released plug-in needs a higher hint than those already
    // there. That is why filterKeyscaleMode and legatoPortamento carry 2, and why the hint of an
    // existing row should not change.
    int versionHint = 1;
    // Affects the display name only. The host ID still contains the module number, so the eight
    // parameters remain distinct even though a host lists them under one name.
    bool sameNameInEveryModule = false;

    // The number earlier versions stored the parameter under (0 to 703); for a row of the module
    // block, its number inside the module's block of 67 (module N adds 92 + 67 x (N - 1)). -1: none.
    int legacyNumber = -1;

    // --- engine parameter ---
    const char* engineName = nullptr; // null: no engine parameter
    // Only solo and lock ask for it, so their engine names differ from module to module, as
    // "Solo3" does for module 3. The other engine names are the same text in all eight modules and
    // cannot identify a module.
    bool engineNameTakesModuleNumber = false;
    // Usually equal to hostDefault, because engine() copies it. Where engineDefaultOf() follows,
    // the two differ: amplitude is 0.6 here and 0.7 in the host, and delayRight is 0.25 here and
    // 0.2 in the host.
    float engineDefault = 0.0f;
    // One of continuous, stepped and toggle from above. It is not derived from the host class, so
    // changing a row from qi() to f01() leaves the engine's kind as the engine() call states it.
    int kind = continuous;
    bool smoothing = false;
    ParameterUnit unit = ParameterUnit::none;
    // Matters only for a row that has an engine parameter. Host-only rows keep the default here,
    // but they have no change action that could be queued.
    FirstQueueing queueing = FirstQueueing::atConstruction;
    Choices choices = Choices::none;
    // Set only by lockedAndLinked(), so a row with this flag always has linkedAcrossModules too.
    // The reverse does not hold: lfoSyncRate and amplitude are linked without being held by the
    // module's lock.
    bool lockedWithModule = false;    // the module's lock holds it
    // Pan, mute, solo and lock keep this false, so each module has its own value for them whatever
    // the link groups are set to.
    bool linkedAcrossModules = false; // in the module's link-group map

    // --- other users ---
    LockTable lockTable = LockTable::none;
    // Counted inside lockTable, with -1 for a row in no table. inLockTable() sets both fields
    // together so that no row ends up with a slot but no table.
    int lockSlot = -1;
    PresetFile presetFile = PresetFile::none;
    // The place of the value in a line of plain numbers, which has no names to go by. Giving an
    // existing row another slot would therefore make saved presets load its value into a different
    // parameter.
    int presetSlot = -1;
    // Only filterKeyscaleMode sets it, to 47. That row lies outside the module block, so it has no
    // place in the block's order from which a slot could be taken.
    int voiceTableSlot = -1;              // a fixed slot in the voice table; the module block fills the others in order
    // The slots run from 0 to 64 and follow that table's order, not the host list: keyboardSplit
    // is at host index 20 with slot 1, and unison at host index 1 with slot 3. The value -1 means
    // no default mapping.
    int midiDefaultSlot = -1;             // slot in the table of default MIDI mappings outside the modules
    // Set for portamento and for the attack and decay rows, which are all times. On a scale of 0
    // to 1, cubing turns 0.5 into 0.125 and leaves both ends where they are, so most of a
    // controller's travel goes to the short times.
    bool cubicControllerResponse = false; // a MIDI controller's value is cubed before it sets the parameter
    // Set for pan and amplitude, the two values that place a module in the mix. Pasting a sound
    // into another module then leaves that module's position and level alone.
    bool staysWithModuleOnPaste = false;  // the module clipboard neither copies nor pastes it

    // True for a placeholder as well, since it occupies a place in the host list. Code that wants
    // only parameters with an effect has to exclude isPlaceholder() too.
    constexpr bool hasHostParameter() const { return hostClass != HostClass::none; }
    // The name doubles as the mark that an engine parameter exists. Placeholder and host-only rows
    // never call engine(), which is the only method that sets it, so their other engine fields
    // hold unused defaults.
    constexpr bool hasEngineParameter() const { return engineName != nullptr; }
    constexpr bool isPlaceholder() const { return hostClass == HostClass::placeholder; }
    // False for an internal row too, even when its owner creates it once per module, as with
    // pitchbend. The method describes the host side only and does not say how many engine
    // parameters are made from the row.
    constexpr bool isPerModule() const { return binding == Binding::perModule; }

    // --- where the host parameter stands ---
    constexpr Row at (int hostIndex) const
    {
        // The copy keeps everything set so far, so at() can stand anywhere in the chain. If a row
        // is placed twice the last call wins completely, because both placement methods overwrite
        // the same three fields.
        auto row = *this;
        row.binding = Binding::global;
        row.block = HostBlock::global;
        row.hostPosition = hostIndex;
        return row;
    }

    // Common part of the three block builders below. rowInBlock counts from 0 and must stay below
    // the number of rows that the block has per module. A larger number would reach into the next
    // module's places: row 67 of module 1 in the module block is row 0 of module 2.
    constexpr Row inBlock (HostBlock perModuleBlock, int rowInBlock) const
    {
        auto row = *this;
        row.binding = Binding::perModule;
        row.block = perModuleBlock;
        row.hostPosition = rowInBlock;
        return row;
    }

    // Takes a row number from 0 to 66. The number given to legacy() often repeats it, but neither
    // sets the other: filterKeyscaleMode has a place in the host list and no legacy number.
    constexpr Row inModuleBlock (int rowInBlock) const { return inBlock (HostBlock::module, rowInBlock); }
    constexpr Row inModuleActionBlock (int rowInBlock) const { return inBlock (HostBlock::moduleActions, rowInBlock); }
    constexpr Row inFilterCurveBlock() const { return inBlock (HostBlock::moduleFilterCurve, 0); }

    // Kept apart from the host position because the two can differ. lowerVolume is at host index
    // 12 with number 11, upperVolume is the reverse, and vintage is at 734 with number 703. For a
    // row in the module block pass the number within the block; module 3 then turns 1 into 92 + 67
    // x 2 + 1 = 227.
    constexpr Row legacy (int number) const
    {
        auto row = *this;
        row.legacyNumber = number;
        return row;
    }

    // For parameters whose change causes writes to others. It only sets the flag that the host is
    // told about; the writes themselves come from the owner's code.
    constexpr Row markedMeta() const
    {
        auto row = *this;
        row.meta = true;
        return row;
    }

    constexpr Row notAutomatable() const
    {
        auto row = *this;
        row.automatable = false;
        return row;
    }

    // Use it for a row that is appended to the list once hosts already know the others. Without it
    // the row has hint 1.
    constexpr Row withVersionHint (int hint) const
    {
        auto row = *this;
        row.versionHint = hint;
        return row;
    }

    constexpr Row withSameNameInEveryModule() const
    {
        auto row = *this;
        row.sameNameInEveryModule = true;
        return row;
    }

    // --- the engine parameter ---
    constexpr Row engine (const char* name, int parameterKind, bool isSmoothed,
                          ParameterUnit parameterUnit = ParameterUnit::none) const
    {
        // Must follow the maker, because it reads the hostDefault set there, and must come before
        // engineDefaultOf(), because it overwrites engineDefault. In the reverse order env1Decay
        // would lose its engine default of 0.1 and get the host's 0. The other fields it writes
        // are its own arguments, so placement and slot calls can stand on either side.
        auto row = *this;
        row.engineName = name;
        row.engineDefault = hostDefault;
        row.kind = parameterKind;
        row.smoothing = isSmoothed;
        row.unit = parameterUnit;
        return row;
    }

    // Where the engine starts from another value than the host (it only shows until binding, and
    // in the reset actions and texts that read the engine's default).
    constexpr Row engineDefaultOf (float value) const
    {
        // Changes nothing in the host's default. Call it after engine(), which would otherwise
        // replace the value with hostDefault again.
        auto row = *this;
        row.engineDefault = value;
        return row;
    }

    constexpr Row withModuleNumberInName() const
    {
        auto row = *this;
        row.engineNameTakesModuleNumber = true;
        return row;
    }

    constexpr Row queuedOnFirstChange() const
    {
        // The choice belongs to the engine parameter, but the call may stand before or after
        // engine(), which does not touch this field.
        auto row = *this;
        row.queueing = FirstQueueing::onFirstChange;
        return row;
    }

    constexpr Row withChoices (Choices list) const
    {
        // A list must have a name for each whole number the row can take, since the value selects
        // the name. Widening the range of such a row, for instance the 0 to 15 of lfoSyncRate,
        // also means extending the list.
        auto row = *this;
        row.choices = list;
        return row;
    }

    constexpr Row linked() const
    {
        // On its own this links a row without putting it under the module's lock. Rows that need
        // both use lockedAndLinked(), which starts from this method.
        auto row = *this;
        row.linkedAcrossModules = true;
        return row;
    }

    constexpr Row lockedAndLinked() const
    {
        // Starts from the copy that linked() returns, so both flags are set on one row. Calling
        // linked() without using its result would have no effect, because it does not change the
        // row it is called on.
        auto row = linked();
        row.lockedWithModule = true;
        return row;
    }

    // --- other users ---
    constexpr Row inLockTable (LockTable table, int slot) const
    {
        // Overwrites table and slot, so a row can be in one lock table at most. The three short
        // forms below fix the table, which leaves only the slot to check for a clash within that
        // table.
        auto row = *this;
        row.lockTable = table;
        row.lockSlot = slot;
        return row;
    }

    constexpr Row sequencerLock (int slot) const { return inLockTable (LockTable::sequencer, slot); }
    constexpr Row delayLock (int slot) const { return inLockTable (LockTable::delay, slot); }
    constexpr Row reverbLock (int slot) const { return inLockTable (LockTable::reverb, slot); }

    constexpr Row inPresetFile (PresetFile file, int slot) const
    {
        // A row belongs to one preset file at most, as a second call replaces the first. Rows
        // without a call, such as mute, solo and lock, are not stored in either file.
        auto row = *this;
        row.presetFile = file;
        row.presetSlot = slot;
        return row;
    }

    constexpr Row modulePresetSlot (int slot) const { return inPresetFile (PresetFile::module, slot); }
    constexpr Row sequencerPresetSlot (int slot) const { return inPresetFile (PresetFile::sequencer, slot); }

    constexpr Row inVoiceTableAt (int slot) const
    {
        // Claims a slot outside the running order, so the number must not be one that a row of the
        // module block would receive.
        auto row = *this;
        row.voiceTableSlot = slot;
        return row;
    }

    constexpr Row midiDefault (int slot) const
    {
        auto row = *this;
        row.midiDefaultSlot = slot;
        return row;
    }

    constexpr Row cubedByControllers() const
    {
        // Concerns MIDI controllers only. Range, default and the value that the host passes stay
        // as they are.
        auto row = *this;
        row.cubicControllerResponse = true;
        return row;
    }

    constexpr Row staysWithModule() const
    {
        auto row = *this;
        row.staysWithModuleOnPaste = true;
        return row;
    }
};

// One maker per host parameter class and argument pattern. A row starts global; at() or one of the
// per-module block builders places it.
constexpr Row qi (const char* id, const char* name, int minimum, int maximum, int defaultValue,
                  ValueText text = ValueText::framework)
{
    // Starts from the defaults, so only what an integer parameter needs is written. The bounds are
    // stored as float because one Row type serves all classes; whole numbers of this size, up to
    // 127 in these rows, are exact in a float.
    Row row;
    row.id = id;
    row.hostName = name;
    row.hostClass = HostClass::qvInt;
    row.binding = Binding::global;
    row.minimum = static_cast<float> (minimum);
    row.maximum = static_cast<float> (maximum);
    row.hostDefault = static_cast<float> (defaultValue);
    row.text = text;
    return row;
}

constexpr Row qb (const char* id, const char* name, bool defaultValue)
{
    // Leaves minimum and maximum at their defaults of 0 and 1, which fit the 0 or 1 stored as the
    // default value.
    Row row;
    row.id = id;
    row.hostName = name;
    row.hostClass = HostClass::qvBool;
    row.binding = Binding::global;
    row.hostDefault = defaultValue ? 1.0f : 0.0f;
    return row;
}

constexpr Row qp (const char* id)
{
    // Leaves hostName and engineName null, so the ID serves as the display name and no engine
    // parameter is made. The IDs in these rows are what hosts and saved projects refer to, so they
    // must stay exactly as spelled.
    Row row;
    row.id = id;
    row.hostClass = HostClass::placeholder;
    row.binding = Binding::global;
    row.automatable = false;
    return row;
}

constexpr Row f (const char* id, const char* name, float minimum, float maximum, float defaultValue, ValueText text)
{
    // The basis of ms(), balance() and f01(), which change single fields of its result. The value
    // text is a required argument because this class brings its own texts and has no framework
    // default to fall back on.
    Row row;
    row.id = id;
    row.hostName = name;
    row.hostClass = HostClass::continuousFloat;
    row.binding = Binding::global;
    row.minimum = minimum;
    row.maximum = maximum;
    row.hostDefault = defaultValue;
    row.text = text;
    return row;
}

constexpr Row ms (const char* id, const char* name, float minimum, float maximum, float defaultValue, int factor)
{
    // Range and default are in the parameter's plain unit, and the factor is kept beside them for
    // the text. It does not scale the range: env1Attack stays 0 to 2.2 with its factor of 3.
    auto row = f (id, name, minimum, maximum, defaultValue, ValueText::milliseconds);
    row.millisecondsFactor = factor;
    return row;
}

constexpr Row balance (const char* id, const char* name, float defaultValue, const char* lowLabel,
                       const char* highLabel)
{
    // The range is fixed at 0 to 1, so a caller gives only the default and the two names. All rows
    // made this way start at 0.5, the point between the two sides.
    auto row = f (id, name, 0.0f, 1.0f, defaultValue, ValueText::balance);
    row.lowLabel = lowLabel;
    row.highLabel = highLabel;
    return row;
}

constexpr Row f01 (const char* id, const char* name, float minimum, float maximum, float defaultValue)
{
    // Takes over the range and default from f() and then replaces the class. The order matters,
    // because f() always sets continuousFloat.
    auto row = f (id, name, minimum, maximum, defaultValue, ValueText::framework);
    row.hostClass = HostClass::hundredthsFloat;
    return row;
}

constexpr Row b (const char* id, const char* name, bool defaultValue, ValueText text = ValueText::framework)
{
    // Differs from qb() in the host class and in accepting a value text, which copyModule and
    // pasteModule use. For an existing parameter the two are not interchangeable, since the class
    // is part of what the host sees.
    Row row;
    row.id = id;
    row.hostName = name;
    row.hostClass = HostClass::frameworkBool;
    row.binding = Binding::global;
    row.hostDefault = defaultValue ? 1.0f : 0.0f;
    row.text = text;
    return row;
}

constexpr Row i (const char* id, const char* name, int minimum, int maximum, int defaultValue)
{
    // Reuses qi() for the conversion of the bounds and then replaces its class. Used for octave,
    // whose range of -1 to 1 has its default of 0 in the middle.
    auto row = qi (id, name, minimum, maximum, defaultValue);
    row.hostClass = HostClass::frameworkInt;
    return row;
}

// An engine parameter without a host parameter: it keeps its default unless its owner sets it.
constexpr Row internal (const char* name, float minimum, float maximum, float defaultValue, int parameterKind,
                        bool isSmoothed, ParameterUnit parameterUnit = ParameterUnit::none)
{
    // id, hostClass and binding keep their defaults, which is what marks the row as internal. The
    // default goes through hostDefault although no host reads it, because engine() takes
    // engineDefault from there. Such a row still takes an index in its owner's list, so removing
    // one shifts the indices of all rows after it.
    Row row;
    row.minimum = minimum;
    row.maximum = maximum;
    row.hostDefault = defaultValue;
    return row.engine (name, parameterKind, isSmoothed, parameterUnit);
}

// clang-format off

// The voice allocator's parameters (a: SimpleVoice).
#define VORDA_ALLOCATOR_PARAMETERS(ROW) \
    ROW (keyboardMode, qi ("KeyboardVoiceMode", "Keyboard Voice Mode", 0, 2, 1).at (0).legacy (0).midiDefault (0) \
             .engine ("KBD Mode", stepped, unsmoothed), a.setKeyboardMode (x)) \
    ROW (unison, qi ("KeyboardUnison", "Keyboard Unison", 0, 1, 0).at (1).legacy (1).midiDefault (3) \
             .engine ("Unison", stepped, unsmoothed), a.setUnison (x)) \
    ROW (continuousRotation, qi ("KeyboardPolyCycle", "Keyboard Poly Cycle", 0, 1, 0).at (2).legacy (2).midiDefault (2) \
             .engine ("Continuous", toggle, unsmoothed), a.setContinuous (x != 0.0f)) \
    ROW (cyclePosition, qi ("GlobalCyclePosition", "Global Cycle Position", 0, 7, 1).at (3) \
             .engine ("--", toggle, unsmoothed).engineDefaultOf (0.0f), a.setCyclePosition (static_cast<int> (x)))

// The two envelopes' parameters, four each (e: AnalogEnvelope); ENV1's first.
#define VORDA_ENVELOPE_PARAMETERS(ROW) \
    ROW (env1Attack, ms ("env1attack", "ENV1 Attack", 0.0f, 2.2f, 0.0f, 3).inModuleBlock (19).legacy (19).modulePresetSlot (9) \
             .engine ("ENV1/Attack", continuous, unsmoothed, ParameterUnit::envelopeTime).lockedAndLinked().cubedByControllers(), \
         e.updateAttack()) \
    ROW (env1Decay, ms ("env1decay", "ENV1 Decay", 0.0f, 4.5f, 0.0f, 3).inModuleBlock (20).legacy (20).modulePresetSlot (10) \
             .engine ("ENV1/Decay", continuous, unsmoothed, ParameterUnit::envelopeTime).engineDefaultOf (0.1f) \
             .lockedAndLinked().cubedByControllers(), \
         e.updateDecay (x)) \
    ROW (env1Sustain, f ("env1sustain", "ENV1 Sustain", 0.0f, 1.0f, 1.0f, ValueText::decibel).inModuleBlock (21).legacy (21) \
             .modulePresetSlot (11) \
             .engine ("ENV1/Sustain", continuous, unsmoothed, ParameterUnit::percent).lockedAndLinked(), \
         e.sustainLevel = x) \
    ROW (env1Scale, internal ("Scale", -1.0f, 1.0f, 0.0f, continuous, unsmoothed), ) \
    ROW (env2Attack, ms ("env2attack", "ENV2 Attack", 0.0f, 2.2f, 0.0f, 3).inModuleBlock (22).legacy (22).modulePresetSlot (25) \
             .engine ("ENV2/Attack", continuous, unsmoothed, ParameterUnit::envelopeTime).lockedAndLinked().cubedByControllers(), \
         e.updateAttack()) \
    ROW (env2Decay, ms ("env2decay", "ENV2 Decay", 0.0f, 4.5f, 0.0f, 3).inModuleBlock (23).legacy (23).modulePresetSlot (26) \
             .engine ("ENV2/Decay", continuous, unsmoothed, ParameterUnit::envelopeTime).engineDefaultOf (0.1f) \
             .lockedAndLinked().cubedByControllers(), \
         e.updateDecay (x)) \
    ROW (env2Sustain, f ("env2sustain", "ENV2 Sustain", 0.0f, 1.0f, 1.0f, ValueText::decibel).inModuleBlock (24).legacy (24) \
             .modulePresetSlot (27) \
             .engine ("ENV2/Sustain", continuous, unsmoothed, ParameterUnit::percent).lockedAndLinked(), \
         e.sustainLevel = x) \
    ROW (env2Scale, internal ("Scale", -1.0f, 1.0f, 0.0f, continuous, unsmoothed), )

// A voice module's own parameters (v: vordavoice). The global ones are shared by all eight modules:
// each module's engine parameter follows the one host parameter.
#define VORDA_VOICE_MODULE_PARAMETERS(ROW) \
    ROW (portamento, f ("GlobalPortamento", "Global Portamento", 0.0f, 5.0f, 0.0f, ValueText::seconds).at (4).legacy (4) \
             .midiDefault (55).cubedByControllers().engine ("Portamento", continuous, smoothed), \
         v.applyPortamento (x)) \
    ROW (pitchbendAmount, qi ("GlobalBendRange", "Global Bend Range", 0, 48, 2).at (7).legacy (7) \
             .engine ("Pitchbend Amount", stepped, unsmoothed), \
         v.applyPitchbendAmount (x)) \
    ROW (pitchbend, internal ("Pitchbend", -1.0f, 1.0f, 0.0f, continuous, smoothed), ) \
    ROW (pan, f ("pan", "Pan", 0.0f, 1.0f, 0.5f, ValueText::split).inModuleBlock (27).legacy (27).staysWithModule() \
             .engine ("Pan", continuous, smoothed, ParameterUnit::pan), \
         v.setPan()) \
    ROW (vco1AmplitudeVelocity, f01 ("VCO1V", "VCO1 Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (26).legacy (26) \
             .modulePresetSlot (18) \
             .engine ("VCO1 Amplitude Velocity", continuous, smoothed).lockedAndLinked(), \
         v.updateVco1Velocity()) \
    ROW (lfoWave, qi ("LFOWV", "LFO Shape", 0, 5, 0).inModuleBlock (39).legacy (39).modulePresetSlot (36) \
             .engine ("LFO Wave", stepped, unsmoothed).withChoices (Choices::lfoWave).lockedAndLinked(), \
         v.applyLfoWave (x)) \
    ROW (lfoRate, f ("lforate", "LFO Rate", 0.1f, 12.0f, 2.0f, ValueText::hertz).inModuleBlock (25).legacy (25) \
             .modulePresetSlot (12) \
             .engine ("LFO Rate", continuous, smoothed, ParameterUnit::hertz).lockedAndLinked(), \
         v.applyLfoRate (x)) \
    ROW (lfoDepth, internal ("LFO Depth", 0.0f, 1.0f, 0.4f, continuous, unsmoothed), ) \
    ROW (lfoSync, b ("lfosync", "LFO Sync", false).inModuleBlock (38).legacy (38).modulePresetSlot (35) \
             .engine ("LFO Sync", toggle, unsmoothed).lockedAndLinked(), \
         v.updateLfoRate (x)) \
    ROW (lfoSyncRate, qi ("LFOSYNCRATE", "LFO Rate", 0, 15, 10, ValueText::noteLength).inModuleBlock (62).legacy (62) \
             .modulePresetSlot (13) \
             .engine ("LFO Sync Rate", stepped, unsmoothed).withChoices (Choices::noteLength).linked(), \
         v.applyLfoSyncRate (x)) \
    ROW (lfoRetrigger, b ("LFORetrigger", "LFO Retrigger", false).inModuleBlock (41).legacy (41).modulePresetSlot (39) \
             .engine ("LFO Retrigger", toggle, unsmoothed).lockedAndLinked(), ) \
    ROW (lfoIntro, ms ("LFOINT", "LFO Intro", 0.0f, 10.0f, 0.0f, 1).inModuleBlock (40).legacy (40).modulePresetSlot (37) \
             .engine ("LFO Intro", continuous, smoothed, ParameterUnit::milliseconds).lockedAndLinked(), \
         v.applyLfoIntro (x)) \
    ROW (vco1Frequency, f01 ("vco1frequency", "VCO1 Frequency", -24.0f, 24.0f, 0.0f).inModuleBlock (1).legacy (1) \
             .modulePresetSlot (0) \
             .engine ("VCO1 Frequency", continuous, smoothed).lockedAndLinked(), \
         v.updateVco1Pitch()) \
    ROW (vco1PulseWidth, f ("vco1pulse", "VCO1 Pulse Width", 0.0f, 1.0f, 0.5f, ValueText::percent).inModuleBlock (3).legacy (3) \
             .modulePresetSlot (3) \
             .engine ("VCO1 Pulse Width", continuous, smoothed, ParameterUnit::percent).lockedAndLinked(), \
         v.applyPulseWidth (v.vco1Settings, x)) \
    ROW (vco2PulseWidth, f ("vco2pulse", "VCO2 Pulse Width", 0.0f, 1.0f, 0.5f, ValueText::percent).inModuleBlock (4).legacy (4) \
             .modulePresetSlot (8) \
             .engine ("VCO2 Pulse Width", continuous, smoothed, ParameterUnit::percent).lockedAndLinked(), \
         v.applyPulseWidth (v.vco2Settings, x)) \
    ROW (vco1Mix, balance ("vco1mix", "VCO1 Mix", 0.5f, "Saw", "Square").inModuleBlock (5).legacy (5).modulePresetSlot (23) \
             .engine ("VCO1 Mix", continuous, smoothed, ParameterUnit::waveMix).engineDefaultOf (0.0f).lockedAndLinked(), \
         v.applyWaveMix (v.vco1Settings, x)) \
    ROW (vco2Mix, balance ("vco2mix", "VCO2 Mix", 0.5f, "Saw", "Square").inModuleBlock (6).legacy (6).modulePresetSlot (24) \
             .engine ("VCO2 Mix", continuous, smoothed, ParameterUnit::waveMix).lockedAndLinked(), \
         v.applyWaveMix (v.vco2Settings, x)) \
    ROW (vco1Modulation, balance ("vco1mod", "VCO1 Modulation", 0.5f, "Frequency", "Pulse Width").inModuleBlock (7).legacy (7) \
             .modulePresetSlot (1) \
             .engine ("VCO1 Modulation", continuous, smoothed, ParameterUnit::modulationMix).lockedAndLinked(), \
         v.applyModulationAmount (v.vco1Settings, x)) \
    ROW (vco2Modulation, balance ("vco2mod", "VCO2 Modulation", 0.5f, "Frequency", "Pulse Width").inModuleBlock (8).legacy (8) \
             .modulePresetSlot (6) \
             .engine ("VCO2 Modulation", continuous, smoothed, ParameterUnit::modulationMix).lockedAndLinked(), \
         v.applyModulationAmount (v.vco2Settings, x)) \
    ROW (vco1ModulationSource, qi ("vco1modsource", "VCO1 Modulation Source", 0, 2, 0).inModuleBlock (9).legacy (9) \
             .modulePresetSlot (2) \
             .engine ("VCO1 Modulation Source", stepped, unsmoothed).withChoices (Choices::vco1ModulationSource).lockedAndLinked(), \
         v.applyModulationSource (v.vco1Settings.source, vordavoice::ModulationSource::envelope1, x)) \
    ROW (vco2ModulationSource, qi ("vco2modsource", "VCO2 Modulation Source", 0, 2, 0).inModuleBlock (10).legacy (10) \
             .modulePresetSlot (7) \
             .engine ("VCO2 Modulation Source", stepped, unsmoothed).withChoices (Choices::vco2ModulationSource).lockedAndLinked(), \
         v.applyModulationSource (v.vco2Settings.source, vordavoice::ModulationSource::envelope2, x)) \
    ROW (vco2Frequency, f01 ("vco2frequency", "VCO2 Frequency", -24.0f, 24.0f, 0.0f).inModuleBlock (2).legacy (2) \
             .modulePresetSlot (5) \
             .engine ("VCO2 Frequency", continuous, smoothed).lockedAndLinked(), \
         v.updateVco2Pitch()) \
    ROW (fqScale, internal ("FQ Scale", 0.0f, 17.0f, 6.0f, stepped, unsmoothed), ) \
    ROW (filterCutoff, f ("vcfcutoff", "VCF Cutoff", 0.0f, 1.0f, 0.7f, ValueText::cutoff).inModuleBlock (12).legacy (12) \
             .modulePresetSlot (14) \
             .engine ("Filter Cutoff", continuous, smoothed, ParameterUnit::cutoff).lockedAndLinked(), \
         v.applyFilterCutoff (x)) \
    ROW (filterResonance, f01 ("vcfresonance", "VCF Resonance", 0.0f, 1.0f, 0.0f).inModuleBlock (13).legacy (13) \
             .modulePresetSlot (15) \
             .engine ("Filter Resonance", continuous, smoothed).lockedAndLinked(), \
         v.applyFilterResonance (x)) \
    ROW (filterMode, f ("vcfmode", "VCF Mode", 0.0f, 1.0f, 0.0f, ValueText::split).inModuleBlock (16).legacy (16) \
             .modulePresetSlot (20) \
             .engine ("Filter Mode", continuous, smoothed, ParameterUnit::pan).lockedAndLinked(), \
         v.updateFilterMode()) \
    ROW (filterModulationDepth, balance ("vcfmoddepth", "VCF Modulation Depth", 0.5f, "Negative", "Positive").inModuleBlock (18) \
             .legacy (18).modulePresetSlot (21) \
             .engine ("Filter Modulation Depth", continuous, smoothed, ParameterUnit::filterModulation).lockedAndLinked(), \
         v.applyFilterModulationDepth (x)) \
    ROW (filterModulationSource, qi ("vcfmodsource", "VCF Modulation Source", 0, 2, 0).inModuleBlock (17).legacy (17) \
             .modulePresetSlot (22) \
             .engine ("Filter Modulation Source", stepped, unsmoothed).lockedAndLinked(), \
         v.applyModulationSource (v.filterSource, vordavoice::ModulationSource::envelope2, x)) \
    ROW (filterVelocity, f01 ("vcfvelocity", "VCF Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (14).legacy (14).modulePresetSlot (16) \
             .engine ("Filter Velocity", continuous, smoothed).lockedAndLinked(), \
         v.updateFilterTracking()) \
    ROW (filterVelocityFunction, f01 ("VCFVELFUNC", "Filter Cutoff Velocity Function", 0.0f, 17.0f, 9.0f).inModuleBlock (45) \
             .legacy (45).engine ("Filter Vel Fnc", stepped, unsmoothed).lockedAndLinked(), \
         v.applyVelocityCurve (x)) \
    ROW (filterKeyscale, f01 ("vcfkeyscale", "VCF Keyscale", -1.0f, 1.0f, 0.0f).inModuleBlock (15).legacy (15).modulePresetSlot (17) \
             .engine ("Filter Keyscale", continuous, smoothed).lockedAndLinked(), \
         v.updateFilterTracking()) \
    ROW (filterKeyscaleCentre, qi ("vcfkeyscalecentre", "VCF Filter Track Centre", 0, 127, 64).inModuleBlock (46).legacy (46) \
             .modulePresetSlot (43) \
             .engine ("Filter Keyscale Centre", stepped, unsmoothed).lockedAndLinked(), \
         v.applyKeyscaleCentre (x)) \
    ROW (filterKeyscaleMode, qi ("vcfkeyscalecurve", "Filter Tracking Curve", 0, 1, 0).inFilterCurveBlock() \
             .withSameNameInEveryModule().withVersionHint (2).inVoiceTableAt (47) \
             .engine ("Filter Keyscale Centre", toggle, unsmoothed).linked(), \
         v.setKeyscaleMode (x)) \
    ROW (vcoSync, b ("oscsync", "VCO Sync", false).inModuleBlock (11).legacy (11).modulePresetSlot (4) \
             .engine ("VCO Sync", toggle, unsmoothed).lockedAndLinked(), \
         v.hardSync = x != 0.0f) \
    ROW (amplitude, f ("master", "Amp", 0.0f, 1.0f, 0.7f, ValueText::decibel).inModuleBlock (28).legacy (28).staysWithModule() \
             .engine ("Amplitude", continuous, smoothed, ParameterUnit::percent).engineDefaultOf (0.6f).linked(), \
         v.updateAmplitude()) \
    ROW (mute, b ("mute", "Mute", false).inModuleBlock (29).legacy (29) \
             .engine ("Mute", toggle, unsmoothed).queuedOnFirstChange(), \
         v.applyMute (x)) \
    ROW (solo, b ("solo", "Solo", false).inModuleBlock (30).legacy (30) \
             .engine ("Solo", toggle, unsmoothed).withModuleNumberInName(), \
         v.host.setModuleSolo (v.getModuleIndex(), x != 0.0f)) \
    ROW (lock, qb ("lock", "Lock", false).markedMeta().inModuleActionBlock (2) \
             .engine ("Lock", toggle, unsmoothed).withModuleNumberInName(), \
         v.setLocked (x != 0.0f)) \
    ROW (octave, i ("GlobalOctaveShift", "Global Octave Shift", -1, 1, 0).at (55).legacy (55).midiDefault (62) \
             .engine ("Octave", stepped, unsmoothed), \
         v.applyOctave (x)) \
    ROW (bandpass, b ("Bandpass", "Bandpass", false).inModuleBlock (31).legacy (31).modulePresetSlot (28) \
             .engine ("Bandpass", toggle, unsmoothed).lockedAndLinked(), \
         v.bandPassOutput = x != 0.0f) \
    ROW (vco2Velocity, f01 ("VCO2V", "VCO2 Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (33).legacy (33).modulePresetSlot (19) \
             .engine ("VCO2 Velocity", continuous, unsmoothed).lockedAndLinked(), \
         v.updateVco2Velocity()) \
    ROW (vco3Mix, balance ("VCO3MX", "VCO3 Mix", 0.5f, "VCO3 Wave", "Noise").inModuleBlock (34).legacy (34).modulePresetSlot (29) \
             .engine ("VCO3 Mix", continuous, smoothed, ParameterUnit::vco3Mix).lockedAndLinked(), \
         v.applyVco3Mix (x)) \
    ROW (vco3Velocity, f01 ("VCO3V", "VCO3 Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (35).legacy (35).modulePresetSlot (30) \
             .engine ("VCO3 Velocity", continuous, unsmoothed).lockedAndLinked(), \
         v.updateVco3Velocity()) \
    ROW (vco3Frequency, f01 ("VCO3FQ", "VCO3 Frequency", -24.0f, 24.0f, 0.0f).inModuleBlock (36).legacy (36).modulePresetSlot (31) \
             .engine ("VCO3 Frequency", continuous, smoothed).lockedAndLinked(), \
         v.updateVco3Pitch()) \
    ROW (vco3ExternalSource, qi ("VCO3EXT", "VCO3 Modulation Source", 0, 1, 0).inModuleBlock (37).legacy (37).modulePresetSlot (34) \
             .engine ("VCO3 External Source", toggle, unsmoothed).lockedAndLinked(), \
         v.applyVco3ExternalSource (x)) \
    ROW (vco3LfoMode, qi ("VCO3LFOMODE", "VCO3 LFO Mode", 0, 2, 0).inModuleBlock (42).legacy (42).modulePresetSlot (40) \
             .engine ("VCO3 Lfo Mode", stepped, unsmoothed).lockedAndLinked(), ) \
    ROW (vco3EnvSource, qi ("VCO3ENVSOURCE", "VCO3 Modulation Source", 0, 2, 1).inModuleBlock (43).legacy (43).modulePresetSlot (41) \
             .engine ("VCO3 Env Source", stepped, unsmoothed).lockedAndLinked(), \
         v.applyVco3EnvSource (x)) \
    ROW (vco3OutWave, qi ("VCO3WAVEOUT", "VCO3 Wave Shape", 0, 2, 0).inModuleBlock (44).legacy (44).modulePresetSlot (42) \
             .engine ("VCO3 Out Wave", stepped, unsmoothed).engineDefaultOf (1.0f).withChoices (Choices::vco3OutWave) \
             .lockedAndLinked(), \
         v.applyVco3OutWave (x)) \
    ROW (pressureAmount, f01 ("PRESSUREAMOUNT", "Aftertouch VCF Cutoff", -1.0f, 1.0f, 0.0f).inModuleBlock (47).legacy (47) \
             .modulePresetSlot (44) \
             .engine ("Pressure Amount", continuous, unsmoothed).engineDefaultOf (1.0f).lockedAndLinked(), \
         v.applyPressureTrim (x)) \
    ROW (pressureDestination, qi ("PRESSUREDEST", "Aftertouch Destination", 0, 4, 0).inModuleBlock (48).legacy (48) \
             .modulePresetSlot (49) \
             .engine ("Pressure Destination", stepped, unsmoothed).withChoices (Choices::pressureDestination).lockedAndLinked(), ) \
    ROW (filterResonanceVelocity, f01 ("VCFRESVEL", "Filter Resonance Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (49).legacy (49) \
             .modulePresetSlot (50) \
             .engine ("Filter Resonance Velocity", continuous, unsmoothed).lockedAndLinked(), \
         v.updateResonance()) \
    ROW (filterModeVelocity, f01 ("VCFMODEVEL", "Filter Mode Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (50).legacy (50) \
             .modulePresetSlot (51) \
             .engine ("Filter Mode Velocity", continuous, unsmoothed).lockedAndLinked(), \
         v.updateFilterMode()) \
    ROW (vco1ModulationVelocity, f01 ("VCO1MODVEL", "VCO1 Mod Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (51).legacy (51) \
             .modulePresetSlot (52) \
             .engine ("VCO1 Modulation Velocity", continuous, unsmoothed).lockedAndLinked(), \
         v.updateVco1ModVelocity()) \
    ROW (vco2ModulationVelocity, f01 ("VCO2MODVEL", "VCO2 Mod Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (52).legacy (52) \
             .modulePresetSlot (53) \
             .engine ("VCO2 Modulation Velocity", continuous, unsmoothed).lockedAndLinked(), \
         v.updateVco2ModVelocity()) \
    ROW (env1Velocity, f01 ("ENV1VEL", "Env 1 Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (53).legacy (53).modulePresetSlot (54) \
             .engine ("ENV1 Velocity", continuous, unsmoothed).lockedAndLinked(), \
         v.updateEnv1Velocity (x)) \
    ROW (env2Velocity, f01 ("ENV2VEL", "Env 2 Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (54).legacy (54).modulePresetSlot (55) \
             .engine ("ENV2 Velocity", continuous, unsmoothed).lockedAndLinked(), \
         v.updateEnv2Velocity (x)) \
    ROW (globalTune, f ("GlobalTune", "Global Tune", 430.0f, 450.0f, 440.0f, ValueText::hertz).at (8).legacy (8) \
             .engine ("Global Tune", stepped, smoothed), \
         v.applyGlobalTune (x)) \
    ROW (vco1Coarse, qi ("VCO1GlobalFrequency", "VCO1 Global Frequency", 0, 12, 0).at (9).legacy (9).midiDefault (53) \
             .engine ("VCO1 Coarse", stepped, unsmoothed), \
         v.applyCoarse (v.vco1Settings)) \
    ROW (vco2Coarse, qi ("VCO2GlobalFrequency", "VCO2 Global Frequency", 0, 12, 0).at (10).legacy (10).midiDefault (54) \
             .engine ("VCO2 Coarse", stepped, unsmoothed), \
         v.applyCoarse (v.vco2Settings)) \
    ROW (vco3Intro, ms ("VCO3Intro", "VCO3 Intro", 0.0f, 10.0f, 0.0f, 1).inModuleBlock (55).legacy (55).modulePresetSlot (56) \
             .engine ("VCO3 Intro", continuous, smoothed, ParameterUnit::milliseconds).linked(), \
         v.applyVco3Intro (x)) \
    ROW (vco3Retrigger, b ("VCO3Retrigger", "VCO3 Retrigger", false).inModuleBlock (56).legacy (56).modulePresetSlot (58) \
             .engine ("VCO3 Retrigger", toggle, unsmoothed).lockedAndLinked(), ) \
    ROW (amplitudeVelocity, f01 ("AmpVelocity", "Amp Velocity", -1.0f, 1.0f, 0.0f).inModuleBlock (57).legacy (57) \
             .modulePresetSlot (59) \
             .engine ("Amplitude Velocity", continuous, unsmoothed).lockedAndLinked(), \
         v.updateAmplitude()) \
    ROW (amplitudePressure, f01 ("AmpPressureTrim", "Aftertouch Amp", -1.0f, 1.0f, 0.0f).inModuleBlock (58).legacy (58) \
             .modulePresetSlot (45) \
             .engine ("Amplitude Pressure", continuous, unsmoothed).lockedAndLinked(), \
         v.applyPressureTrim (x)) \
    ROW (vco1ModulationPressure, f01 ("V1MPressureTrim", "Aftertouch VCO1 Mod", -1.0f, 1.0f, 0.0f).inModuleBlock (59).legacy (59) \
             .modulePresetSlot (46) \
             .engine ("VCO1 Modulation Pressure", continuous, unsmoothed).lockedAndLinked(), \
         v.applyPressureTrim (x)) \
    ROW (vco2ModulationPressure, f01 ("V2MPressureTrim", "Aftertouch VCO2 Mod", -1.0f, 1.0f, 0.0f).inModuleBlock (60).legacy (60) \
             .modulePresetSlot (47) \
             .engine ("VCO2 Modulation Pressure", continuous, unsmoothed).lockedAndLinked(), \
         v.applyPressureTrim (x)) \
    ROW (lfoRatePressure, f01 ("LFORatePressureTrim", "Aftertouch LFO Rate", -1.0f, 1.0f, 0.0f).inModuleBlock (61).legacy (61) \
             .modulePresetSlot (48) \
             .engine ("LFO Rate Pressure", continuous, unsmoothed).lockedAndLinked(), \
         v.applyPressureTrim (x)) \
    ROW (lfoSyncIntro, qi ("LFOSYNCINTRO", "LFO Intro Sync", 0, 15, 10, ValueText::introLength).inModuleBlock (63).legacy (63) \
             .modulePresetSlot (38) \
             .engine ("LFO Sync Intro", stepped, unsmoothed).engineDefaultOf (0.0f).withChoices (Choices::introLength) \
             .lockedAndLinked(), \
         v.applyLfoSyncIntro (x)) \
    ROW (vco3SyncRate, qi ("VCO3SYNCFREQ", "VCO3 Frequency Sync", 0, 15, 10, ValueText::noteLength).inModuleBlock (64).legacy (64) \
             .modulePresetSlot (33) \
             .engine ("VCO3 Sync Rate", stepped, unsmoothed).withChoices (Choices::noteLength).lockedAndLinked(), \
         v.updateVco3Pitch()) \
    ROW (vco3SyncIntro, qi ("VCO3SYNCINTRO", "VCO3 LFO Intro", 0, 15, 10, ValueText::introLength).inModuleBlock (65).legacy (65) \
             .modulePresetSlot (57) \
             .engine ("VCO3 Sync Intro", stepped, unsmoothed).engineDefaultOf (0.0f).withChoices (Choices::introLength) \
             .lockedAndLinked(), \
         v.applyVco3SyncIntro (x)) \
    ROW (vco3LfoRate, f ("VCO3LFOFREQ", "VCO3 LFO Frequency", 0.1f, 12.0f, 2.0f, ValueText::hertz).inModuleBlock (66).legacy (66) \
             .modulePresetSlot (32) \
             .engine ("VCO3 Lfo Rate", continuous, smoothed, ParameterUnit::hertz).lockedAndLinked(), \
         v.updateVco3Pitch())

// The processor's own parameters (p: VordaAudioProcessor). Most actions read their parameter again
// (p.read), which moves a smoothed parameter one more ramp step; the others use the value given. The
// rhythm and the three reset switches have none: the processor hears their host parameters move, on
// whatever thread, and asks the message thread for the writes they make.
#define VORDA_PROCESSOR_PARAMETERS(ROW) \
    ROW (portamentoSplit, qi ("GlobalPortamentoSplit", "Global Portamento Split", 0, 2, 1).at (5).legacy (5).midiDefault (56) \
             .engine ("Portamento Split", stepped, unsmoothed), \
         p.applyPortamentoSplit (static_cast<int> (p.read (portamentoSplit)))) \
    ROW (lowerVolume, f01 ("LowerModuleAmp", "Lower Module Amp", 0.0f, 1.0f, 1.0f).at (12).legacy (11).midiDefault (63) \
             .engine ("Volume Lower", continuous, smoothed, ParameterUnit::percent), \
         p.outputStage.setLowerVolume (x)) \
    ROW (upperVolume, f01 ("UpperModuleAmp", "Upper Module Amp", 0.0f, 1.0f, 1.0f).at (11).legacy (12).midiDefault (64) \
             .engine ("Volume Upper", continuous, smoothed, ParameterUnit::percent), \
         p.outputStage.setUpperVolume (x)) \
    ROW (tempo, f01 ("GlobalTempo", "Global Tempo", 0.0f, 200.0f, 120.0f).at (735) \
             .engine ("Global Tempo", continuous, unsmoothed), \
         p.tempoChanged (x)) \
    ROW (undo, internal ("Undo", 0.0f, 1.0f, 0.0f, toggle, unsmoothed), ) \
    ROW (redo, internal ("Redo", 0.0f, 1.0f, 0.0f, toggle, unsmoothed), ) \
    ROW (uiScale, internal ("UI Scale", 50.0f, 200.0f, 100.0f, stepped, unsmoothed), ) \
    ROW (keyboardSplit, b ("KeyboardSplit", "Keyboard Split", false).at (20).legacy (20).midiDefault (1) \
             .engine ("Kbd Split", toggle, unsmoothed), \
         p.allocator->setSplit (p.read (keyboardSplit) != 0.0f)) \
    ROW (splitNote, qi ("KeyboardSplitPosition", "Keyboard Split Position", 36, 84, 60).at (21).legacy (21) \
             .engine ("Kbd Split Note", stepped, unsmoothed), \
         p.allocator->setSplitNote (static_cast<int> (p.read (splitNote)))) \
    ROW (editModeCopy, internal ("Edit Mode", 0.0f, 2.0f, 1.0f, stepped, unsmoothed), ) \
    ROW (drumModeCopy, internal ("DrumMode", 0.0f, 1.0f, 0.0f, toggle, unsmoothed), ) \
    ROW (unusedToggle, internal ("---", 0.0f, 1.0f, 0.0f, toggle, unsmoothed), ) \
    ROW (detune, f01 ("GlobalDetune", "Global Detune", 0.0f, 1.0f, 0.0f).at (25).legacy (25).midiDefault (61) \
             .engine ("Detune", continuous, unsmoothed, ParameterUnit::percent), \
         p.setDetune (p.read (detune))) \
    ROW (vintage, f01 ("GlobalVintage", "Global Vintage", 0.0f, 1.0f, 0.0f).at (734).legacy (703).midiDefault (60) \
             .engine ("Vintage", continuous, unsmoothed, ParameterUnit::percent), \
         p.setVintage (p.read (vintage))) \
    ROW (vibratoRate, f ("GlobalVibratoRate", "Global Vibrato Rate", 0.1f, 12.0f, 5.0f, ValueText::hertz).at (26).legacy (26) \
             .midiDefault (57).engine ("Vibrato Rate", continuous, smoothed, ParameterUnit::lowercaseHertz), \
         p.outputStage.setVibratoRate (p.read (vibratoRate))) \
    ROW (vibratoAmount, f01 ("GlobalVibratoAmount", "Global Vibrato Amount", 0.0f, 1.0f, 0.0f).at (27).legacy (27) \
             .midiDefault (58).engine ("Vibrato Amount", continuous, smoothed, ParameterUnit::percent), \
         p.outputStage.setVibratoAmount (p.read (vibratoAmount))) \
    ROW (vibratoSplit, qi ("GlobalVibratoSplit", "Global Vibrato Split", 0, 2, 1).at (28).legacy (28).midiDefault (59) \
             .engine ("Vibrato Split", stepped, unsmoothed), \
         p.applyVibratoSplit (static_cast<int> (p.read (vibratoSplit)))) \
    ROW (lowerModuleSolo, qb ("LowerModuleSolo", "Lower Module Solo", false).markedMeta().at (737) \
             .engine ("Lower Module Solo", toggle, unsmoothed).queuedOnFirstChange(), \
         p.setGroupParameter (VordaAudioProcessor::lowerGroup, VordaAudioProcessor::soloSetting, x)) \
    ROW (lowerModuleMute, qb ("LowerModuleMute", "Lower Module Mute", false).markedMeta().at (739) \
             .engine ("Lower Module Mute", toggle, unsmoothed).queuedOnFirstChange(), \
         p.setGroupParameter (VordaAudioProcessor::lowerGroup, VordaAudioProcessor::muteSetting, x)) \
    ROW (lowerModuleLock, b ("LowerModuleLock", "Lower Module Lock", false).at (741) \
             .engine ("Lower Module Lock", toggle, unsmoothed).queuedOnFirstChange(), \
         p.setGroupParameter (VordaAudioProcessor::lowerGroup, VordaAudioProcessor::lockSetting, x)) \
    ROW (upperModuleSolo, qb ("UpperModuleSolo", "Upper Module Solo", false).markedMeta().at (736) \
             .engine ("Upper Module Solo", toggle, unsmoothed).queuedOnFirstChange(), \
         p.setGroupParameter (VordaAudioProcessor::upperGroup, VordaAudioProcessor::soloSetting, x)) \
    ROW (upperModuleMute, qb ("UpperModuleMute", "Upper Module Mute", false).markedMeta().at (738) \
             .engine ("Upper Module Mute", toggle, unsmoothed).queuedOnFirstChange(), \
         p.setGroupParameter (VordaAudioProcessor::upperGroup, VordaAudioProcessor::muteSetting, x)) \
    ROW (upperModuleLock, b ("UpperModuleLock", "Upper Module Lock", false).at (740) \
             .engine ("Upper Module Lock", toggle, unsmoothed).queuedOnFirstChange(), \
         p.setGroupParameter (VordaAudioProcessor::upperGroup, VordaAudioProcessor::lockSetting, x)) \
    ROW (sequencerOn, qi ("SequencerOn", "Sequencer On", 0, 1, 0).at (636).legacy (636).sequencerLock (0).midiDefault (4) \
             .engine ("SEQ On", toggle, unsmoothed), \
         p.sequencer->setSequencerOn (p.read (sequencerOn))) \
    ROW (sequencerSync, qi ("SequencerDawSync", "Sequencer Daw Sync", 0, 1, 0).at (637).legacy (637).sequencerLock (32) \
             .midiDefault (28).engine ("SEQ Sync", toggle, unsmoothed), \
         p.sequencer->setFollowHostTransport (p.read (sequencerSync))) \
    ROW (stepNote1, qi ("Sequencer1", "Sequencer 1", 0, 127, 60).at (638).legacy (638).sequencerLock (4).sequencerPresetSlot (0) \
             .engine ("SEQ Note 1", stepped, unsmoothed), p.sequencer->setStepNote (0, p.read (stepNote1))) \
    ROW (stepNote2, qi ("Sequencer2", "Sequencer 2", 0, 127, 60).at (639).legacy (639).sequencerLock (5).sequencerPresetSlot (1) \
             .engine ("SEQ Note 2", stepped, unsmoothed), p.sequencer->setStepNote (1, p.read (stepNote2))) \
    ROW (stepNote3, qi ("Sequencer3", "Sequencer 3", 0, 127, 60).at (640).legacy (640).sequencerLock (6).sequencerPresetSlot (2) \
             .engine ("SEQ Note 3", stepped, unsmoothed), p.sequencer->setStepNote (2, p.read (stepNote3))) \
    ROW (stepNote4, qi ("Sequencer4", "Sequencer 4", 0, 127, 60).at (641).legacy (641).sequencerLock (7).sequencerPresetSlot (3) \
             .engine ("SEQ Note 4", stepped, unsmoothed), p.sequencer->setStepNote (3, p.read (stepNote4))) \
    ROW (stepNote5, qi ("Sequencer5", "Sequencer 5", 0, 127, 60).at (642).legacy (642).sequencerLock (8).sequencerPresetSlot (4) \
             .engine ("SEQ Note 5", stepped, unsmoothed), p.sequencer->setStepNote (4, p.read (stepNote5))) \
    ROW (stepNote6, qi ("Sequencer6", "Sequencer 6", 0, 127, 60).at (643).legacy (643).sequencerLock (9).sequencerPresetSlot (5) \
             .engine ("SEQ Note 6", stepped, unsmoothed), p.sequencer->setStepNote (5, p.read (stepNote6))) \
    ROW (stepNote7, qi ("Sequencer7", "Sequencer 7", 0, 127, 60).at (644).legacy (644).sequencerLock (10).sequencerPresetSlot (6) \
             .engine ("SEQ Note 7", stepped, unsmoothed), p.sequencer->setStepNote (6, p.read (stepNote7))) \
    ROW (stepNote8, qi ("Sequencer8", "Sequencer 8", 0, 127, 60).at (645).legacy (645).sequencerLock (11).sequencerPresetSlot (7) \
             .engine ("SEQ Note 8", stepped, unsmoothed), p.sequencer->setStepNote (7, p.read (stepNote8))) \
    ROW (stepGate1, f01 ("Sequencer1Gate", "Sequencer 1 Gate", 0.0f, 1.0f, 0.5f).at (646).legacy (646).sequencerLock (12) \
             .sequencerPresetSlot (8) \
             .midiDefault (9).engine ("SEQ Gate 1", continuous, smoothed, ParameterUnit::percent), p.sequencer->setStepGate (0, x)) \
    ROW (stepGate2, f01 ("Sequencer2Gate", "Sequencer 2 Gate", 0.0f, 1.0f, 0.5f).at (647).legacy (647).sequencerLock (13) \
             .sequencerPresetSlot (9) \
             .midiDefault (10).engine ("SEQ Gate 2", continuous, smoothed, ParameterUnit::percent), p.sequencer->setStepGate (1, x)) \
    ROW (stepGate3, f01 ("Sequencer3Gate", "Sequencer 3 Gate", 0.0f, 1.0f, 0.5f).at (648).legacy (648).sequencerLock (14) \
             .sequencerPresetSlot (10) \
             .midiDefault (11).engine ("SEQ Gate 3", continuous, smoothed, ParameterUnit::percent), p.sequencer->setStepGate (2, x)) \
    ROW (stepGate4, f01 ("Sequencer4Gate", "Sequencer 4 Gate", 0.0f, 1.0f, 0.5f).at (649).legacy (649).sequencerLock (15) \
             .sequencerPresetSlot (11) \
             .midiDefault (12).engine ("SEQ Gate 4", continuous, smoothed, ParameterUnit::percent), p.sequencer->setStepGate (3, x)) \
    ROW (stepGate5, f01 ("Sequencer5Gate", "Sequencer 5 Gate", 0.0f, 1.0f, 0.5f).at (650).legacy (650).sequencerLock (16) \
             .sequencerPresetSlot (12) \
             .midiDefault (13).engine ("SEQ Gate 5", continuous, smoothed, ParameterUnit::percent), p.sequencer->setStepGate (4, x)) \
    ROW (stepGate6, f01 ("Sequencer6Gate", "Sequencer 6 Gate", 0.0f, 1.0f, 0.5f).at (651).legacy (651).sequencerLock (17) \
             .sequencerPresetSlot (13) \
             .midiDefault (14).engine ("SEQ Gate 6", continuous, smoothed, ParameterUnit::percent), p.sequencer->setStepGate (5, x)) \
    ROW (stepGate7, f01 ("Sequencer7Gate", "Sequencer 7 Gate", 0.0f, 1.0f, 0.5f).at (652).legacy (652).sequencerLock (18) \
             .sequencerPresetSlot (14) \
             .midiDefault (15).engine ("SEQ Gate 7", continuous, smoothed, ParameterUnit::percent), p.sequencer->setStepGate (6, x)) \
    ROW (stepGate8, f01 ("Sequencer8Gate", "Sequencer 8 Gate", 0.0f, 1.0f, 0.5f).at (653).legacy (653).sequencerLock (19) \
             .sequencerPresetSlot (15) \
             .midiDefault (16).engine ("SEQ Gate 8", continuous, smoothed, ParameterUnit::percent), p.sequencer->setStepGate (7, x)) \
    ROW (stepVelocity1, qi ("Sequencer1Velo", "Sequencer 1 Velo", 0, 127, 64).at (654).legacy (654).sequencerLock (20) \
             .sequencerPresetSlot (16) \
             .midiDefault (17).engine ("SEQ Velo 1", stepped, unsmoothed), p.sequencer->setStepVelocity (0, p.read (stepVelocity1))) \
    ROW (stepVelocity2, qi ("Sequencer2Velo", "Sequencer 2 Velo", 0, 127, 64).at (655).legacy (655).sequencerLock (21) \
             .sequencerPresetSlot (17) \
             .midiDefault (18).engine ("SEQ Velo 2", stepped, unsmoothed), p.sequencer->setStepVelocity (1, p.read (stepVelocity2))) \
    ROW (stepVelocity3, qi ("Sequencer3Velo", "Sequencer 3 Velo", 0, 127, 64).at (656).legacy (656).sequencerLock (22) \
             .sequencerPresetSlot (18) \
             .midiDefault (19).engine ("SEQ Velo 3", stepped, unsmoothed), p.sequencer->setStepVelocity (2, p.read (stepVelocity3))) \
    ROW (stepVelocity4, qi ("Sequencer4Velo", "Sequencer 4 Velo", 0, 127, 64).at (657).legacy (657).sequencerLock (23) \
             .sequencerPresetSlot (19) \
             .midiDefault (20).engine ("SEQ Velo 4", stepped, unsmoothed), p.sequencer->setStepVelocity (3, p.read (stepVelocity4))) \
    ROW (stepVelocity5, qi ("Sequencer5Velo", "Sequencer 5 Velo", 0, 127, 64).at (658).legacy (658).sequencerLock (24) \
             .sequencerPresetSlot (20) \
             .midiDefault (21).engine ("SEQ Velo 5", stepped, unsmoothed), p.sequencer->setStepVelocity (4, p.read (stepVelocity5))) \
    ROW (stepVelocity6, qi ("Sequencer6Velo", "Sequencer 6 Velo", 0, 127, 64).at (659).legacy (659).sequencerLock (25) \
             .sequencerPresetSlot (21) \
             .midiDefault (22).engine ("SEQ Velo 6", stepped, unsmoothed), p.sequencer->setStepVelocity (5, p.read (stepVelocity6))) \
    ROW (stepVelocity7, qi ("Sequencer7Velo", "Sequencer 7 Velo", 0, 127, 64).at (660).legacy (660).sequencerLock (26) \
             .sequencerPresetSlot (22) \
             .midiDefault (23).engine ("SEQ Velo 7", stepped, unsmoothed), p.sequencer->setStepVelocity (6, p.read (stepVelocity7))) \
    ROW (stepVelocity8, qi ("Sequencer8Velo", "Sequencer 8 Velo", 0, 127, 64).at (661).legacy (661).sequencerLock (27) \
             .sequencerPresetSlot (23) \
             .midiDefault (24).engine ("SEQ Velo 8", stepped, unsmoothed), p.sequencer->setStepVelocity (7, p.read (stepVelocity8))) \
    ROW (swing2, f01 ("Sequencer2Swing", "Sequencer 2 Swing", 0.0f, 1.0f, 0.5f).at (662).legacy (662).sequencerLock (40) \
             .sequencerPresetSlot (24) \
             .midiDefault (36).engine ("SEQ 2 Swing", continuous, unsmoothed), \
         p.sequencer->setSwing (p.read (swing2))) \
    ROW (swing4, f01 ("Sequencer4Swing", "Sequencer 4 Swing", 0.0f, 1.0f, 0.5f).at (663).legacy (663).sequencerLock (41) \
             .sequencerPresetSlot (25) \
             .engine ("SEQ 4 Swing", continuous, unsmoothed), ) \
    ROW (swing6, f01 ("Sequencer6Swing", "Sequencer 6 Swing", 0.0f, 1.0f, 0.5f).at (664).legacy (664).sequencerLock (42) \
             .sequencerPresetSlot (26) \
             .engine ("SEQ 6 Swing", continuous, unsmoothed), ) \
    ROW (swing8, f01 ("Sequencer8Swing", "Sequencer 8 Swing", 0.0f, 1.0f, 0.5f).at (665).legacy (665).sequencerLock (43) \
             .sequencerPresetSlot (27) \
             .engine ("SEQ 8 Swing", continuous, unsmoothed), ) \
    ROW (sequencerRate, qi ("SequencerRate", "Sequencer Rate", 0, 15, 12, ValueText::noteLength).at (666).legacy (666) \
             .sequencerPresetSlot (29) \
             .sequencerLock (39).midiDefault (35).engine ("SEQ Rate", stepped, unsmoothed).withChoices (Choices::noteLength), \
         p.sequencer->setRate (p.read (sequencerRate))) \
    ROW (sequencerLength, qi ("SequencerSteps", "Sequencer Steps", 1, 8, 8).at (667).legacy (667).sequencerLock (37) \
             .sequencerPresetSlot (30) \
             .midiDefault (33).engine ("SEQ Length", stepped, unsmoothed), \
         p.sequencer->setLength (p.read (sequencerLength))) \
    ROW (sequencerStart, qi ("SequencerStart", "Sequencer Start", 1, 8, 1).at (668).legacy (668).sequencerLock (38) \
             .sequencerPresetSlot (31) \
             .midiDefault (34).engine ("SEQ Start", stepped, unsmoothed), \
         p.sequencer->setStart (p.read (sequencerStart))) \
    ROW (sequencerSet, qi ("SequencerSet", "Sequencer Set", 0, 2, 1).at (669).legacy (669).sequencerLock (2).midiDefault (7) \
             .sequencerPresetSlot (37) \
             .engine ("SEQ Set", toggle, unsmoothed), \
         p.setRecordMode (static_cast<int> (p.read (sequencerSet)))) \
    ROW (sequencerHold, qi ("SequencerHold", "Sequencer Hold", 0, 2, 0).at (670).legacy (670).sequencerLock (3).midiDefault (8) \
             .sequencerPresetSlot (36) \
             .engine ("SEQ Hold", stepped, unsmoothed), \
         p.setHoldMode (static_cast<int> (p.read (sequencerHold)))) \
    ROW (sequencerGate, internal ("SEQ Gate", 0.0f, 1.0f, 0.5f, continuous, smoothed, ParameterUnit::percent), ) \
    ROW (sequencerOutput, qi ("SequencerOutput", "Sequencer Output", 0, 1, 0).at (672).legacy (672).sequencerLock (1) \
             .sequencerPresetSlot (28) \
             .midiDefault (6).engine ("SEQ Output", toggle, unsmoothed), \
         p.sequencer->setOutput (p.read (sequencerOutput))) \
    ROW (sequencerStartModule, qi ("SequencerStartKvo", "Sequencer Start Kvo", 1, 8, 1).at (673).legacy (673) \
             .sequencerPresetSlot (32) \
             .sequencerLock (36).midiDefault (31).engine ("SEQ Start KVO", stepped, unsmoothed), \
         p.sequencer->setStartModule (p.read (sequencerStartModule))) \
    ROW (sequencerMode, qi ("SequencerMode", "Sequencer Mode", 0, 4, 0, ValueText::sequencerMode).at (674).legacy (674) \
             .sequencerPresetSlot (34) \
             .sequencerLock (33).midiDefault (29).engine ("SEQ Mode", stepped, unsmoothed).withChoices (Choices::sequencerMode), \
         p.sequencer->setMode (p.read (sequencerMode))) \
    ROW (sequencerRhythm, qi ("SequencerRhythm", "Sequencer Rhythm", 0, 14, 0).markedMeta().at (675).legacy (675) \
             .midiDefault (30).engine ("SEQ Rhythm", continuous, unsmoothed).queuedOnFirstChange(), ) \
    ROW (sequencerOctaves, qi ("SequencerOctaves", "Sequencer Octaves", 1, 6, 1).at (676).legacy (676).sequencerLock (35) \
             .sequencerPresetSlot (33) \
             .midiDefault (32).engine ("SEQ Octaves", stepped, unsmoothed), \
         p.sequencer->setOctaves (p.read (sequencerOctaves))) \
    ROW (resetGates, b ("SequencerGatesReset", "Sequencer Gates Reset", false).at (677).legacy (677).sequencerLock (28) \
             .midiDefault (26).engine ("SEQ Reset Gate", toggle, unsmoothed), ) \
    ROW (resetVelocities, b ("SequencerVelosReset", "Sequencer Velos Reset", false).at (678).legacy (678).sequencerLock (29) \
             .midiDefault (27).engine ("SEQ Reset Vel", toggle, unsmoothed), ) \
    ROW (resetSwing, b ("SequencerSwingReset", "Sequencer Swing Reset", false).at (679).legacy (679).sequencerLock (30) \
             .engine ("SEQ Reset Swing", toggle, unsmoothed).queuedOnFirstChange(), ) \
    ROW (delayBypass, qi ("DelayBypass", "FX Bypass", 0, 1, 0).at (680).legacy (680).delayLock (0).midiDefault (5) \
             .engine ("Delay Bypass", toggle, unsmoothed), \
         p.outputStage.setEffectsBypassed (p.read (delayBypass) == 0.0f)) \
    ROW (delayLeft, ms ("DelayTimeLeft", "Delay Time Left", 0.01f, 1.0f, 0.2f, 1).at (681).legacy (681).delayLock (4) \
             .engine ("Delay Left", continuous, smoothed, ParameterUnit::milliseconds), \
         p.updateDelayTimes()) \
    ROW (delayRight, ms ("DelayTimeRight", "Delay Time Right", 0.01f, 1.0f, 0.2f, 1).at (682).legacy (682).delayLock (5) \
             .engine ("Delay Right", continuous, smoothed, ParameterUnit::milliseconds).engineDefaultOf (0.25f), \
         p.updateDelayTimes()) \
    ROW (delayFeedback, f01 ("DelayFeedback", "Delay Feedback", 0.0f, 1.0f, 0.7f).at (683).legacy (683).delayLock (10) \
             .midiDefault (42).engine ("Delay Feedback", continuous, smoothed, ParameterUnit::percent), \
         p.updateDelayFeedback()) \
    ROW (delayMix, f01 ("DelayMix", "Delay Mix", 0.0f, 1.0f, 0.45f).at (684).legacy (684).delayLock (11).midiDefault (43) \
             .engine ("Delay Mix", continuous, smoothed, ParameterUnit::percent), \
         p.outputStage.setDelayMix (p.read (delayMix))) \
    ROW (delayModulationDepth, f01 ("DelayLFODepth", "Delay LFO Depth", 0.0f, 0.25f, 0.2f).at (685).legacy (685).delayLock (8) \
             .engine ("Delay LFO Depth", continuous, unsmoothed), \
         p.outputStage.setDelayModulationDepth (p.read (delayModulationDepth))) \
    ROW (delayModulationRate, f01 ("DelayLFORate", "Delay LFO Rate", 0.05f, 7.0f, 0.1f).at (686).legacy (686).delayLock (9) \
             .engine ("Delay LFO Rate", continuous, smoothed, ParameterUnit::hertz), \
         p.outputStage.setDelayModulationRate (p.read (delayModulationRate))) \
    ROW (delaySync, qi ("DelaySync", "Delay Sync", 0, 1, 0).at (687).legacy (687).delayLock (1).midiDefault (37) \
             .engine ("Delay Sync", toggle, unsmoothed), \
         p.updateDelayTimes()) \
    ROW (delayCrossover, qi ("DelayCrossover", "Delay Crossover", 0, 1, 0).at (688).legacy (688).delayLock (2).midiDefault (38) \
             .engine ("Delay Crossover", toggle, unsmoothed), \
         p.setFeedbackPath()) \
    ROW (delaySplit, qi ("DelaySplit", "Delay Split", 0, 2, 1).at (689).legacy (689).delayLock (3).midiDefault (39) \
             .engine ("Delay Split", stepped, unsmoothed), \
         p.outputStage.setDelaySplit (static_cast<int> (p.read (delaySplit)))) \
    ROW (delayLeftSynced, qi ("DelayTimeLeftSynced", "Delay Time Left Synced", 0, 13, 5, ValueText::delayLength).at (690) \
             .legacy (690).delayLock (6).midiDefault (40).engine ("Delay Left Sync", stepped, unsmoothed) \
             .withChoices (Choices::delayLength), \
         p.updateDelayTimes()) \
    ROW (delayRightSynced, qi ("DelayTimeRightSynced", "Delay Time Right Synced", 0, 13, 5, ValueText::delayLength).at (691) \
             .legacy (691).delayLock (7).midiDefault (41).engine ("Delay Right Sync", stepped, unsmoothed) \
             .withChoices (Choices::delayLength), \
         p.updateDelayTimes()) \
    ROW (delayHighPass, f01 ("DelayHighpass", "Delay Highpass", 0.0f, 1.0f, 0.0f).at (692).legacy (692).delayLock (12) \
             .midiDefault (44).engine ("Delay Highpass", continuous, unsmoothed), \
         p.setFeedbackHighPass()) \
    ROW (sequencerScale, qi ("SequencerScale", "Sequencer Scale", 0, 48, 0).at (743).legacy (693).sequencerLock (31) \
             .sequencerPresetSlot (35) \
             .midiDefault (25).engine ("SEQ Scale", stepped, unsmoothed), \
         p.sequencer->setScale (x)) \
    ROW (drumMode, b ("DrumMode", "Drum Mode", false).at (23).legacy (23) \
             .engine ("Drum Mode", toggle, unsmoothed), \
         p.allocator->setDrumMapping (x != 0.0f)) \
    ROW (reverbSplit, qi ("MatrixReverbSplit", "Matrix Reverb Split", 0, 2, 1).at (725).legacy (695).reverbLock (0) \
             .midiDefault (45).engine ("Matrix Reverb Split", stepped, unsmoothed), \
         p.outputStage.setReverbSplit (static_cast<int> (p.read (reverbSplit)))) \
    ROW (reverbPreDelay, f ("MatrixReverbPreDelay", "Matrix Reverb Pre Delay", 0.0f, 1.0f, 0.1f, ValueText::seconds).at (726) \
             .legacy (696).reverbLock (1).midiDefault (46).engine ("Matrix Reverb Predelay", continuous, unsmoothed), \
         p.outputStage.reverbSettings.preDelay = p.read (reverbPreDelay)) \
    ROW (reverbSize, f01 ("MatrixReverbSize", "Matrix Reverb Size", 0.0f, 1.0f, 0.2f).at (727).legacy (697).reverbLock (2) \
             .midiDefault (47).engine ("Matrix Reverb Size ", continuous, unsmoothed), \
         p.outputStage.reverbSettings.size = p.read (reverbSize)) \
    ROW (reverbDecay, f01 ("MatrixReverbDecay", "Matrix Reverb Decay", 0.0f, 1.0f, 0.5f).at (728).legacy (698).reverbLock (3) \
             .midiDefault (48).engine ("Matrix Reverb Decay", continuous, unsmoothed), \
         p.outputStage.reverbSettings.decay = p.read (reverbDecay)) \
    ROW (reverbModulationFrequency, f01 ("MatrixReverbModFrequency", "Matrix Reverb Mod Frequency", 0.05f, 5.0f, 1.0f).at (729) \
             .legacy (699).reverbLock (4).midiDefault (49).engine ("Matrix Reverb Mod Frequency", continuous, unsmoothed), \
         p.outputStage.reverbSettings.modulationFrequency = p.read (reverbModulationFrequency)) \
    ROW (reverbModulationDepth, f01 ("MatrixReverbModDepth", "Matrix Reverb Mod Depth", 0.0f, 1.0f, 0.3f).at (730).legacy (700) \
             .reverbLock (5).midiDefault (50).engine ("Matrix Reverb Mod Depth", continuous, unsmoothed), \
         p.outputStage.reverbSettings.modulationDepth = p.read (reverbModulationDepth)) \
    ROW (reverbDamping, f01 ("MatrixReverbDamping", "Matrix Reverb Damping", -1.0f, 1.0f, 0.0f).at (731).legacy (701) \
             .reverbLock (6).midiDefault (51).engine ("Matrix Reverb Damping", continuous, unsmoothed), \
         p.outputStage.reverbSettings.damping = p.read (reverbDamping)) \
    ROW (reverbMix, f01 ("MatrixReverbMix", "Matrix Reverb Mix", 0.0f, 1.0f, 0.2f).at (732).legacy (702).reverbLock (7) \
             .midiDefault (52).engine ("Matrix Reverb Mix", continuous, unsmoothed), \
         p.outputStage.reverbSettings.mix = p.read (reverbMix)) \
    ROW (referenceTone, qi ("GlobalReferenceTone", "Global Reference Tone", 0, 1, 0).at (742) \
             .engine ("Reference Tone", toggle, unsmoothed), \
         p.outputStage.setReferenceToneOn (p.read (referenceTone) != 0.0f))

// Host parameters no engine parameter follows: the editor's own state, module copy and paste, and a
// setting kept for the editor. The processor and MIDI learn watch "EditMode" directly.
#define VORDA_HOST_ONLY_PARAMETERS(ROW) \
    ROW (editMode, qi ("EditMode", "Edit Mode", 0, 2, 1).at (22).legacy (22), ) \
    ROW (zoomState, qi ("GlobalZoomState", "Global Zoom State", 0, 8, 0).notAutomatable().at (733), ) \
    ROW (copyModule, b ("copy", "Copy", false, ValueText::onOff).inModuleActionBlock (0).legacy (13), ) \
    ROW (pasteModule, b ("paste", "Paste", false, ValueText::onOff).inModuleActionBlock (1).legacy (14), ) \
    ROW (zoomModule, b ("zoom", "Zoom", false).inModuleActionBlock (3), ) \
    ROW (legatoPortamento, b ("GlobalLegatoPortamento", "Legato Portamento", false).withVersionHint (2).at (752), )

// Expansion helpers: a list's rows as data, its typed names as enumerators.
#define VORDA_CATALOGUE_ROW_DATA(name, row, action) row,
// Drops the row and the action during preprocessing, so a header that expands only the names need
// not know the owner classes which the actions mention. The comma after each name lets another
// enumerator, such as a count, follow the list directly. The row data macro above keeps the same
// order, so the enumerator with value n names element n of the array.
#define VORDA_CATALOGUE_ENUMERATOR(name, row, action) name,

// clang-format on

// Places earlier versions had parameters that are gone: they keep the host list's order and IDs.
// Per-module placeholders are named base ID + module number ("kvo3").
inline constexpr std::array placeholderRows{
    qp ("fqpo").at (6),
    qp ("kvoCopy").at (13),
    qp ("kvoPaste").at (14),
    qp ("undo").at (15),
    qp ("redo").at (16),
    qp ("uiScale").at (17),
    qp ("zoom").at (18),
    qp ("zoomedKvo").at (19),
    qp ("oscTune").at (24),
    qp ("kP_GlobalVCO1Freq").at (29),
    qp ("kP_GlobalVCO2Freq").at (30),
    qp ("kP_GlobalVCFCutoff").at (31),
    qp ("kP_GlobalVCFRes").at (32),
    qp ("kP_GlobalVCFVel").at (33),
    qp ("kP_GlobalVCFKey").at (34),
    qp ("kP_GlobalVCO1PW").at (35),
    qp ("kP_GlobalVCO2PW").at (36),
    qp ("kP_GlobalVCO1Mix").at (37),
    qp ("kP_GlobalVCO2Mix").at (38),
    qp ("kP_GlobalVCO1Mod").at (39),
    qp ("kP_GlobalVCO2Mod").at (40),
    qp ("kP_GlobalVCO1ModSource").at (41),
    qp ("kP_GlobalVCO2ModSource").at (42),
    qp ("kP_GlobalSync").at (43),
    qp ("kP_GlobalVCFMode").at (44),
    qp ("kP_GlobalVCFModSource").at (45),
    qp ("kP_GlobalVCFModDepth").at (46),
    qp ("kP_GlobalENV1A").at (47),
    qp ("kP_GlobalENV1D").at (48),
    qp ("kP_GlobalENV1S").at (49),
    qp ("kP_GlobalENV2A").at (50),
    qp ("kP_GlobalENV2D").at (51),
    qp ("kP_GlobalENV2S").at (52),
    qp ("kP_GlobalLFORate").at (53),
    qp ("kP_GlobalVCAVelocity").at (54),
    qp ("kP_GlobalBandpass").at (56),
    qp ("kP_GlobalVCFType").at (57),
    qp ("kP_GlobalVCO2V").at (58),
    qp ("kP_GlobalVCO3MX").at (59),
    qp ("kP_GlobalVCO3V").at (60),
    qp ("kP_GlobalVCO3FQ").at (61),
    qp ("kP_GlobalVCO3EXT").at (62),
    qp ("kP_GlobalLFOSY").at (63),
    qp ("kP_GlobalLFOWV").at (64),
    qp ("kP_GlobalLFOINT").at (65),
    qp ("kP_GlobalLFOPH").at (66),
    qp ("kP_GlobalVCO3LFOMODE").at (67),
    qp ("kP_GlobalVCO3ENVSOURCE").at (68),
    qp ("kP_GlobalVCO3WAVEOUT").at (69),
    qp ("kP_GlobalVCFVELFUNC").at (70),
    qp ("kP_GlobalVCFKEYFUNC").at (71),
    qp ("kP_GlobalPressureAmount").at (72),
    qp ("kP_GlobalPressureDest").at (73),
    qp ("kP_GlobalVCFRESVEL").at (74),
    qp ("kP_GlobalVCFMODEVEL").at (75),
    qp ("kP_GlobalVCO1MODVEL").at (76),
    qp ("kP_GlobalVCO2MODVEL").at (77),
    qp ("kP_GlobalENV1VEL").at (78),
    qp ("kP_GlobalENV2VEL").at (79),
    qp ("kP_GlobalVCO3Intro").at (80),
    qp ("kP_GlobalVCO3Retrigger").at (81),
    qp ("kP_GlobalAmpVelocity").at (82),
    qp ("kP_GlobalAmpPressureTrim").at (83),
    qp ("kP_GlobalV1MPressureTrim").at (84),
    qp ("kP_GlobalV2MPressureTrim").at (85),
    qp ("kP_GlobalLFORatePressureTrim").at (86),
    qp ("kP_GLOBALLFOSYNCRATE").at (87),
    qp ("kP_GLOBALLFOSYNCINTRO").at (88),
    qp ("kP_GLOBALVCO3SYNCFREQ").at (89),
    qp ("kP_GLOBALVCO3SYNCINTRO").at (90),
    qp ("kP_GLOBALVCO3LFOFREQ").at (91),
    qp ("kvo").inModuleBlock (0),
    qp ("vcfTypePlaceholder").inModuleBlock (32),
    qp ("kP_lock1").at (628),
    qp ("kP_lock2").at (629),
    qp ("kP_lock3").at (630),
    qp ("kP_lock4").at (631),
    qp ("kP_lock5").at (632),
    qp ("kP_lock6").at (633),
    qp ("kP_lock7").at (634),
    qp ("kP_lock8").at (635),
    qp ("seqGate").at (671),
};

// Each owner's rows, in its creation order; index them with the owner's typed row indices.
inline constexpr std::array allocatorRows{VORDA_ALLOCATOR_PARAMETERS (VORDA_CATALOGUE_ROW_DATA)};
// Holds both envelopes in one array, ENV1 in elements 0 to 3 and ENV2 in 4 to 7. The array size is
// deduced from the number of rows, so it needs no separate count. An envelope reaches its rows by
// an offset of parametersPerEnvelope, which requires the same order of attack, decay, sustain and
// scale in both halves.
inline constexpr std::array envelopeRows{VORDA_ENVELOPE_PARAMETERS (VORDA_CATALOGUE_ROW_DATA)};
// One set of rows serves all eight modules; the module number is supplied at lookup or creation.
// The order is that of creation and not of the host list: portamento, a global row at host index
// 4, comes first.
inline constexpr std::array voiceModuleRows{VORDA_VOICE_MODULE_PARAMETERS (VORDA_CATALOGUE_ROW_DATA)};
// The order differs from the host list here as well: tempo, the fourth row, is at host index 735.
// Always index this array with the processor's enumerators, and never with a host index.
inline constexpr std::array processorRows{VORDA_PROCESSOR_PARAMETERS (VORDA_CATALOGUE_ROW_DATA)};
// None of these rows calls engine(), so hasEngineParameter() is false for all of them and their
// actions are empty. The list mixes global and per-module rows: copyModule stands for eight host
// parameters and editMode for one.
inline constexpr std::array hostOnlyRows{VORDA_HOST_ONLY_PARAMETERS (VORDA_CATALOGUE_ROW_DATA)};

// Typed indices of the host-only rows.
enum HostOnlyParameter
{
    // The count comes last and so takes the next free value: editMode is 0, legatoPortamento is 5
    // and the count is 6. It is not a row, and passing it to rowOf() would read past the end of
    // the array. A new row must go into the macro list, not in here.
    VORDA_HOST_ONLY_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR) hostOnlyParameterCount
};

// Each envelope owns four consecutive rows: attack, decay, sustain, scale.
inline constexpr int parametersPerEnvelope = 4;

// --- the host list ---------------------------------------------------------------------------------

inline constexpr int numberOfModules = 8;
// One more than legatoPortamentoIndex, the last place at 752. It sizes the array that
// makeHostList() fills, so a row placed at 753 or beyond stops the build until this number is
// raised.
inline constexpr int numberOfHostParameters = 753;

// The places 0 to 91 before it belong to global rows and global placeholders. Moving this start
// would shift every module parameter to another host index.
inline constexpr int moduleBlockStart = 92;
// Must equal the number of rows placed with inModuleBlock(), placeholders included, because it is
// also the step from one module to the next. Raising it would move modules 2 to 8 and everything
// behind them.
inline constexpr int moduleBlockSize = 67;
// The result of 92 + 8 x 67. Global rows occupy the 65 places from here to 692, and they give
// their indices as plain numbers, so they do not move if this value changes.
inline constexpr int sequencerAndDelayStart = moduleBlockStart + numberOfModules * moduleBlockSize; // 628
// Written out as a number, although it must be the place directly after the last delay row at 692.
inline constexpr int moduleActionStart = 693;
// Must match the rows placed with inModuleActionBlock(), which use the positions 0 to 3. A fifth
// row would land on the next module's copy switch.
inline constexpr int moduleActionBlockSize = 4;
// The result of 693 + 8 x 4. The places 725 to 743 that follow hold global rows: the reverb, then
// global settings, the group switches, the reference tone and the sequencer's scale.
inline constexpr int reverbAndGlobalStart = moduleActionStart + numberOfModules * moduleActionBlockSize; // 725
// Comes directly after the global row at 743. These eight places are a block of their own, since
// adding a row to the module block would have moved all later host indices.
inline constexpr int moduleFilterCurveStart = 744;
// The result of 744 + 8. The row itself states 752 in its at() call, so the two must be kept
// equal.
inline constexpr int legatoPortamentoIndex = moduleFilterCurveStart + numberOfModules; // 752

// The host index of a row for module moduleNumber (1 to 8; ignored for a global row).
constexpr int hostIndexOf (const Row& row, int moduleNumber)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a block is added. Module numbers start at 1, hence the subtractions below. The number
    // is not checked: 0 or 9 would yield an index that belongs to other parameters.
    switch (row.block)
    {
    case HostBlock::global:
        // An internal row also arrives here, because its block keeps the default global, and
        // returns its -1. Callers therefore check hasHostParameter() first.
        return row.hostPosition;
    case HostBlock::module:
        // For filterCutoff, row 12 of the block, module 3 gives 92 + 67 x 2 + 12 = 238.
        return moduleBlockStart + moduleBlockSize * (moduleNumber - 1) + row.hostPosition;
    case HostBlock::moduleActions:
        // For lock, row 2 of the block, module 8 gives 693 + 4 x 7 + 2 = 723.
        return moduleActionStart + moduleActionBlockSize * (moduleNumber - 1) + row.hostPosition;
    case HostBlock::moduleFilterCurve:
        // The step between modules is 1 here, so no multiplication is needed. Module 8 gives 744 +
        // 8 - 1 + 0 = 751.
        return moduleFilterCurveStart + moduleNumber - 1 + row.hostPosition;
    }
    // Reached only if block holds a value outside the enumeration. It also gives every path of the
    // function a return value.
    return -1;
}

// Calls visit (row) for every row of the catalogue: the allocator's, the envelopes', the voice
// module's, the processor's, the host-only rows and the placeholders, in that order.
template <typename Visitor> constexpr void forEachRow (Visitor&& visit)
{
    // Rows are passed by reference to the elements of the constant arrays, so a visitor may keep
    // their addresses for the life of the program, as makeHostList() does. A visitor that takes
    // its argument by value would see a temporary copy instead. The visitor gets each row once,
    // also a per-module one, and has to run through the modules itself.
    for (const auto& row : allocatorRows)
        visit (row);
    for (const auto& row : envelopeRows)
        visit (row);
    for (const auto& row : voiceModuleRows)
        visit (row);
    for (const auto& row : processorRows)
        visit (row);
    for (const auto& row : hostOnlyRows)
        visit (row);
    for (const auto& row : placeholderRows)
        visit (row);
}

// One place of the host list: the row and, for a per-module row, the module number (0 otherwise).
struct HostSlot
{
    // Points into one of the constant row arrays and owns nothing. The eight slots of a per-module
    // row share one pointer and differ only in moduleNumber, which is why functions that form an
    // ID or a name take the slot and not the row alone.
    const Row* row = nullptr;
    // With 0 for a global row it can tell the two cases apart. It is also the number that
    // createEngineParameter() expects for a parameter outside the modules.
    int moduleNumber = 0;
};

// The whole host list in host order, built from the rows' places.
constexpr std::array<HostSlot, numberOfHostParameters> makeHostList()
{
    // The empty braces set every slot to a null row and module 0. A place that no row claims stays
    // that way, so each of the 753 places needs exactly one row or placeholder.
    std::array<HostSlot, numberOfHostParameters> list{};

    forEachRow (
        [&list] (const Row& row)
        {
            // Leaves only the lambda, so the walk continues with the next row. Without this check
            // an internal row such as undo would produce index -1 below.
            if (!row.hasHostParameter())
                return;

            // A global row runs through the loop once. Its module number of 1 does no harm,
            // because hostIndexOf() ignores it for the global block.
            const int modules = row.isPerModule() ? numberOfModules : 1;
            for (int module = 1; module <= modules; ++module)
            {
                // Two rows with the same place would not be reported here: the one visited later
                // would simply replace the other. As the placeholders are visited last, one left
                // at the place of a live row would hide it, so delete the placeholder when its
                // place is used again.
                const int index = hostIndexOf (row, module);
                // Stores the address of the row inside its constant array, which is valid in a
                // constant expression because those arrays have static storage. An index outside
                // the array, including -1 after the cast, makes the evaluation of hostList fail,
                // so the mistake shows up when compiling.
                list[static_cast<std::size_t> (index)] = {&row, row.isPerModule() ? module : 0};
            }
        });

    return list;
}

// Declaring it constexpr forces makeHostList() to run at compile time, so nothing has to be set up
// before first use and any thread may read it. Being inline, it is one object shared by all source
// files that include this header.
inline constexpr std::array<HostSlot, numberOfHostParameters> hostList = makeHostList();

// --- choice names ------------------------------------------------------------------------------------

struct ChoiceNames
{
    // A view of a name array plus its length, which copies and frees nothing. The defaults, null
    // and 0, describe an empty list, so check count before reading a name.
    const char* const* names = nullptr;
    int count = 0;
};

// The names of a choice list, in value order.
ChoiceNames choiceNamesOf (Choices list) noexcept;

// --- IDs and names (construction and message threads) -----------------------------------------------

// The host ID of a place: the ID itself, "voice" + N + base ID, or base ID + N for a module's placeholder.
juce::String hostIdOf (const HostSlot& slot);

// Its display name: the name itself, "KVO " + N + " " + name for a module's parameter (unless every
// module shares the name), or the ID for a placeholder.
juce::String hostNameOf (const HostSlot& slot);

// The engine parameter's name for module moduleNumber ("Solo" + N where the row asks for it).
std::string engineNameOf (const Row& row, int moduleNumber);

// The host ID an engine parameter of module moduleNumber binds (empty for an internal row).
juce::String engineHostIdOf (const Row& row, int moduleNumber);

// A new engine parameter with the row's name, default, range, kind, smoothing, unit and choices,
// for module moduleNumber (0 outside the modules). Construction thread.
std::unique_ptr<SimpleParam> createEngineParameter (const Row& row, int moduleNumber);

// The earlier versions' parameter numbers, 0 to 703: the host ID each stood for (a base ID for
// module copy and paste), or an empty text for a number no parameter has now.
inline constexpr int numberOfLegacyNumbers = 704;
// By the rows above, 227 belongs to vco1Frequency in module 3, and 13 and 14 to module copy and
// paste, which are per-module rows with a number outside the module block. No row has 694, for
// example, so callers must expect the empty text.
juce::String legacyParameterId (int number);

// The place with exactly this host ID, or null.
const HostSlot* findHostSlot (const juce::String& hostId);

// Its host index, or -1.
int findHostIndex (const juce::String& hostId);

// --- parameters by typed name, for code outside the owners (the editor) -------------------------------

// Every list's rows by name, in the list's order: the owners' typed row indices, scoped, so that code
// which names a parameter needs neither the owner's header nor a spelled-out ID.
enum class AllocatorRow
{
    // These enums have no count at the end, so every enumerator is a row. Being scoped, their
    // names do not collide with the owners' own enumerators or with those of the other lists. The
    // value equals the index in allocatorRows because both come from the same macro list.
    VORDA_ALLOCATOR_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR)
};

enum class EnvelopeRow
{
    // The values run from 0 for env1Attack to 7 for env2Scale. A parameter of ENV2 is found
    // parametersPerEnvelope places after the same one of ENV1: env2Decay is 1 + 4 = 5.
    VORDA_ENVELOPE_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR)
};

enum class VoiceModuleRow
{
    // Names global rows as well as per-module ones. Use idOf() for portamento or octave, which
    // have a single host parameter, and suffixOf() for a row such as pan, which has one in each
    // module.
    VORDA_VOICE_MODULE_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR)
};

enum class ProcessorRow
{
    // sequencerStepRow() calculates with these values, so the eight note, gate and velocity rows
    // must each stay consecutive and in step order in the macro list.
    VORDA_PROCESSOR_PARAMETERS (VORDA_CATALOGUE_ENUMERATOR)
};

// Five overloads, one for each list: the enum's type selects the array, so a name cannot be looked
// up in the wrong list and a plain integer is not accepted. The cast is needed because a scoped
// enumerator does not convert to an index by itself. The returned reference stays valid for the
// whole run of the program.
constexpr const Row& rowOf (AllocatorRow name) noexcept
{
    return allocatorRows[static_cast<std::size_t> (name)];
}
// Covers both envelopes, so a caller passes env2Attack directly and adds no offset.
constexpr const Row& rowOf (EnvelopeRow name) noexcept
{
    return envelopeRows[static_cast<std::size_t> (name)];
}
// Returns the row shared by all modules. For a host index, combine it with a module number in
// hostIndexOf().
constexpr const Row& rowOf (VoiceModuleRow name) noexcept
{
    return voiceModuleRows[static_cast<std::size_t> (name)];
}
// May return an internal row, such as undo, whose id is null. Check hasHostParameter() before
// using the ID of a row chosen at run time.
constexpr const Row& rowOf (ProcessorRow name) noexcept
{
    return processorRows[static_cast<std::size_t> (name)];
}
// This enum is unscoped and also has a count as its last enumerator, which is not a valid argument
// here.
constexpr const Row& rowOf (HostOnlyParameter name) noexcept
{
    return hostOnlyRows[static_cast<std::size_t> (name)];
}

// Reached only by a name of the other kind (or of an internal row): in a constant expression the call
// does not compile; anywhere else a debug build stops here.
inline const char* rowOfAnotherKind (const char* id) noexcept
{
    // The function is deliberately not constexpr. Calling it from idOf() or suffixOf() is allowed
    // as long as a constant expression does not take that branch, and taking it there is what
    // stops the compilation. In a release build the assertion does nothing and the ID is returned
    // as it is, which is null for an internal row.
    jassertfalse;
    return id;
}

// The host ID of a global parameter, by its typed name: idOf (HostOnlyParameter::editMode) is
// "EditMode". Any thread.
template <typename RowName> constexpr const char* idOf (RowName name) noexcept
{
    // Both conditions are needed: an internal row is not per-module either, but has no ID to give.
    // VoiceModuleRow::portamento passes and gives "GlobalPortamento", while VoiceModuleRow::pan
    // goes to rowOfAnotherKind(), since "pan" alone is not a complete host ID.
    const Row& row = rowOf (name);
    return row.hasHostParameter() && !row.isPerModule() ? row.id : rowOfAnotherKind (row.id);
}

// The suffix of a voice module's parameter, by its typed name: the base ID that ModuleParameterId
// puts after "voice" + module number. suffixOf (VoiceModuleRow::vco1Mix) is "vco1mix". Any thread.
template <typename RowName> constexpr const char* suffixOf (RowName name) noexcept
{
    // The mirror image of idOf(), so exactly one of the two accepts any row that has a host
    // parameter. It takes host-only rows too: HostOnlyParameter::copyModule gives "copy". The
    // result has no module number and must not be used as an ID by itself.
    const Row& row = rowOf (name);
    return row.hasHostParameter() && row.isPerModule() ? row.id : rowOfAnotherKind (row.id);
}

// The eight sequencer steps' rows run in step order from stepNote1, stepGate1 and stepVelocity1:
// the row of step step (1 to 8) of the run that starts at firstStep.
constexpr ProcessorRow sequencerStepRow (ProcessorRow firstStep, int step) noexcept
{
    // Steps count from 1, so 1 is subtracted: stepGate1 with step 3 gives stepGate3. Neither
    // argument is checked. The three runs follow one another in the list, so step 9 from stepNote1
    // would be stepGate1, and step 0 would be sequencerSync, the row before the run.
    return static_cast<ProcessorRow> (static_cast<int> (firstStep) + step - 1);
}
} // namespace ParameterCatalogue
