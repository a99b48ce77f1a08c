#include "standalone/UserManual.h"

#include "support/WaitLimits.h"
#include "support/WindowEvents.h"

#include <gtest/gtest.h>

namespace
{
// The opener's end is watched: one that cannot start, or that ends with an error (xdg-open without
// a program for the file), is reported; one that opens the file is not.
TEST (UserManualOpener, ReportsAnOpenerThatCannotStartOrEndsWithAnError)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::TemporaryFile manual (".md");
    ASSERT_TRUE (manual.getFile().replaceWithText ("# Playing Vorda\n"));

    struct Case
    {
        const char* what;
        juce::StringArray command;
        bool reported;
    };
    const Case cases[] = {
        {"no opener installed", {"/nonexistent/vorda-opener"}, true},
        {"no program for the file", {"/bin/sh", "-c", "exit 3", "opener"}, true},
        {"no program for the file, found after a while", {"/bin/sh", "-c", "sleep 1.5; exit 3", "opener"}, true},
        // As on a busy machine, where the opener's answer can come many seconds late.
        {"no program for the file, found only after many seconds",
         {"/bin/sh", "-c", "sleep 12; exit 3", "opener"},
         true},
        {"opened", {"/bin/sh", "-c", "exit 0", "opener"}, false},
    };
    for (const auto& c : cases)
    {
        tavrin::UserManual::Opener opener (manual.getFile());
        opener.command = c.command;
        bool reported = false;
        opener.onFailed = [&reported] { reported = true; };
        opener.open();
        ASSERT_TRUE (vorda::test::waitOnMessageLoopUntil ([&] { return reported || !opener.isWatching(); },
                                                          vorda::test::waitLimitMilliseconds))
            << c.what;
        EXPECT_EQ (reported, c.reported) << c.what;
    }
}

} // namespace
