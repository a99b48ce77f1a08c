// Ordered sets and maps keyed by texts read from files: patch names and paths. The framework's text
// hash is a plain polynomial a file can make collide at will (a library of names that all hash alike
// turns a hash set into a list: hours), so texts from outside are kept in order instead, compared by
// their UTF-8 bytes: a lookup among a million costs some twenty comparisons, whatever the texts.
// Plain containers: the thread that owns one uses it.
#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <map>
#include <set>

struct Utf8ByteOrder
{
    bool operator() (const juce::String& a, const juce::String& b) const noexcept
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};

using NameSet = std::set<juce::String, Utf8ByteOrder>;
template <typename Value> using NameMap = std::map<juce::String, Value, Utf8ByteOrder>;
