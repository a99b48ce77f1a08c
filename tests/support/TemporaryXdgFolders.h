// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME at fresh temporary folders for the life of the
// object and puts the old values back afterwards, so tests of file-writing code never touch the
// real user folders.
#pragma once

#include "support/UnprivilegedUser.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vorda::test
{
class ScopedEnvironmentVariable
{
public:
    explicit ScopedEnvironmentVariable (const char* variableName) : name (variableName)
    {
        if (const char* value = std::getenv (name))
            previous = value;
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    void set (const juce::String& value) { ::setenv (name, value.toRawUTF8(), 1); }
    void unset() { ::unsetenv (name); }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

class TemporaryXdgFolders
{
public:
    TemporaryXdgFolders()
    {
        root.createDirectory();
        // Open to the unprivileged user some tests act as, whatever the process's umask.
        ::chmod (root.getFullPathName().toRawUTF8(), 0755);
        home.createDirectory();
        config.createDirectory();
        data.createDirectory();
        cache.createDirectory();
        homeVariable.set (home.getFullPathName());
        configVariable.set (config.getFullPathName());
        dataVariable.set (data.getFullPathName());
        cacheVariable.set (cache.getFullPathName());
    }

    ~TemporaryXdgFolders() { root.deleteRecursively(); }

    // A unique name: test processes run side by side.
    const juce::File root = temporaryFolderEveryUserReaches().getChildFile ("vorda-xdg-" + juce::Uuid().toString());
    const juce::File home = root.getChildFile ("home");
    const juce::File config = root.getChildFile ("config");
    const juce::File data = root.getChildFile ("data");
    const juce::File cache = root.getChildFile ("cache");

    ScopedEnvironmentVariable homeVariable{"HOME"};
    ScopedEnvironmentVariable configVariable{"XDG_CONFIG_HOME"};
    ScopedEnvironmentVariable dataVariable{"XDG_DATA_HOME"};
    ScopedEnvironmentVariable cacheVariable{"XDG_CACHE_HOME"};
};
} // namespace vorda::test
