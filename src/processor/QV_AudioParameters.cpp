/*
 * Passes the constructor arguments of the three host parameter classes on to JUCE's integer and
 * boolean parameters, joining each ID and version hint into one juce::ParameterID. Label and text
 * conversions travel in an attributes object to the JUCE base, so these classes keep no copy. The
 * one member set here is the boolean's meta flag.
 */
#include "processor/QV_AudioParameters.h"

// The two functions arrive by value and are moved into the attributes. Both flags keep their
// header defaults, automatable and not meta, until a setter changes them.
QV_AudioParameterInt::QV_AudioParameterInt (const juce::String& parameterId, int versionHint,
                                            const juce::String& parameterName, int minimum, int maximum,
                                            int initialValue, const juce::String& labelText,
                                            std::function<juce::String (int, int)> textFunction,
                                            std::function<int (const juce::String&)> parseFunction)
    : juce::AudioParameterInt (juce::ParameterID{parameterId, versionHint}, parameterName, minimum, maximum,
                               initialValue,
                               juce::AudioParameterIntAttributes()
                                   .withLabel (labelText)
                                   .withStringFromValueFunction (std::move (textFunction))
                                   .withValueFromStringFunction (std::move (parseFunction)))
{
}

// Unlike the integer class, the meta flag is fixed here: the member is const and has no setter, so
// the caller must decide it at creation.
QV_AudioParameterBool::QV_AudioParameterBool (const juce::String& parameterId, int versionHint,
                                              const juce::String& parameterName, bool initialValue, bool isMeta,
                                              const juce::String& labelText,
                                              std::function<juce::String (bool, int)> textFunction,
                                              std::function<bool (const juce::String&)> parseFunction)
    : juce::AudioParameterBool (juce::ParameterID{parameterId, versionHint}, parameterName, initialValue,
                                juce::AudioParameterBoolAttributes()
                                    .withLabel (labelText)
                                    .withStringFromValueFunction (std::move (textFunction))
                                    .withValueFromStringFunction (std::move (parseFunction))),
      meta (isMeta)
{
}

// The label and functions are unnamed because they are dropped; without attributes, the base falls
// back to JUCE's default text for a boolean.
QV_AudioParameterPlaceholder::QV_AudioParameterPlaceholder (const juce::String& parameterId, int versionHint,
                                                            const juce::String& parameterName, bool initialValue,
                                                            const juce::String&,
                                                            std::function<juce::String (bool, int)>,
                                                            std::function<bool (const juce::String&)>)
    : juce::AudioParameterBool (juce::ParameterID{parameterId, versionHint}, parameterName, initialValue)
{
}
