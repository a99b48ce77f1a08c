// The instrument's own host parameter classes: integer and boolean parameters whose automatable and
// meta flags hosts read, and the placeholder that only keeps a legacy ID at its place in the host list.
// Built on the message thread while the parameter layout is made; the flag queries come from any thread.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class QV_AudioParameterInt : public juce::AudioParameterInt
{
public:
    QV_AudioParameterInt (const juce::String& parameterId, int versionHint, const juce::String& parameterName,
                          int minimum, int maximum, int initialValue, const juce::String& labelText,
                          std::function<juce::String (int value, int maximumLength)> textFunction,
                          std::function<int (const juce::String& text)> parseFunction);

    // Flags change only while the layout is built, before a host can see the parameter.
    void setMetaParameter() noexcept { meta = true; }
    void setNotAutomatable() noexcept { automatable = false; }

    bool isAutomatable() const override { return automatable; }
    bool isMetaParameter() const override { return meta; }

private:
    bool meta = false;
    bool automatable = true;
};

class QV_AudioParameterBool : public juce::AudioParameterBool
{
public:
    QV_AudioParameterBool (const juce::String& parameterId, int versionHint, const juce::String& parameterName,
                           bool initialValue, bool isMeta, const juce::String& labelText,
                           std::function<juce::String (bool value, int maximumLength)> textFunction,
                           std::function<bool (const juce::String& text)> parseFunction);

    bool isMetaParameter() const override { return meta; }

private:
    const bool meta;
};

// Holds the place of a parameter that earlier versions had at this host index, so stored automation
// keeps addressing the same parameters. Nothing reads it and hosts cannot automate it.
class QV_AudioParameterPlaceholder : public juce::AudioParameterBool
{
public:
    // The label and the two text functions are accepted for a uniform creation call and ignored.
    QV_AudioParameterPlaceholder (const juce::String& parameterId, int versionHint, const juce::String& parameterName,
                                  bool initialValue, const juce::String& labelText,
                                  std::function<juce::String (bool value, int maximumLength)> textFunction,
                                  std::function<bool (const juce::String& text)> parseFunction);

    bool isAutomatable() const override { return false; }
};
