// An in-editor alert's message as a musician reads it: the lines its look draws now, and the whole
// text met by paging down through it with the scroll bar. Message thread (the test's thread).
#pragma once

#include "widgets/QVJuce_UPB_Alert.h"

#include <map>

namespace vorda::test
{
// The lines the alert's look draws of its message, top to bottom (glyphs told apart by baseline).
inline juce::StringArray shownMessageLines (const QVJuce_UPB_Alert& alert)
{
    auto* look = dynamic_cast<QVJuce_UPB_LookAndFeel*> (&alert.getLookAndFeel());
    if (look == nullptr)
        return {};
    auto glyphs = look->arrangeAlertMessage (alert.getLayout(), alert.getMessage());
    std::map<int, juce::String> rows;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        rows[juce::roundToInt (glyph.getBaselineY())] += juce::String::charToString (glyph.getCharacter());
    }
    juce::StringArray lines;
    for (const auto& [baseline, text] : rows)
        lines.add (text.trim());
    return lines;
}

// Every line the message shows from the top of its text to the end: the lines shown at the start,
// then those each page down of the scroll bar brings in.
inline juce::StringArray readMessageWhole (QVJuce_UPB_Alert& alert)
{
    auto& bar = alert.getMessageScrollBar();
    if (bar.isVisible())
        bar.scrollToTop (juce::sendNotificationSync);
    auto read = shownMessageLines (alert);
    while (bar.isVisible())
    {
        const auto before = bar.getCurrentRangeStart();
        if (!bar.moveScrollbarInPages (1, juce::sendNotificationSync))
            break;
        const auto shown = shownMessageLines (alert);
        const int brought = juce::roundToInt (bar.getCurrentRangeStart() - before);
        for (int i = std::max (0, shown.size() - brought); i < shown.size(); ++i)
            read.add (shown[i]);
    }
    return read;
}

// The text without its spaces and line breaks: what stays of it however it is broken into lines.
inline juce::String withoutSpaces (const juce::String& text)
{
    juce::String kept;
    for (const auto c : text)
        if (!juce::CharacterFunctions::isWhitespace (c) && c >= 0x20 && !(c >= 0x7f && c <= 0x9f) && c != 0x2028 &&
            c != 0x2029)
            kept += juce::String::charToString (c);
    return kept;
}
} // namespace vorda::test
