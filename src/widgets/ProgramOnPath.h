// A desktop program (a dialogue, an opener) found as a shell would find it, without a shell: the
// first executable file of that name in an absolute folder of PATH ("/usr/bin:/bin" when PATH is not
// set). A relative entry is skipped: it would name another folder for a child that runs elsewhere.
// Any thread.
#pragma once

#include <juce_core/juce_core.h>

// An invalid File when no folder of PATH holds it.
juce::File findProgramOnPath (const juce::String& name);
