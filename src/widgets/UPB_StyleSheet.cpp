/*
 * Builds both browser fonts anew at each call, so a changed browserFontScale reaches the next
 * caller without notification.
 */
#include "widgets/UPB_StyleSheet.h"

juce::Font getBrowserTextFont()
{
    return juce::Font ("Sintony", 29.0f, juce::Font::plain).withHeight (29.0f * browserFontScale);
}

juce::Font getBrowserButtonFont()
{
    return juce::Font ("Oswald", 29.0f, juce::Font::plain).withHeight (39.0f * browserFontScale);
}

UPB_StyleSheet::~UPB_StyleSheet()
{
    onChange = nullptr;
}
