// The wait of HandledWindowEvents.h for test sources compiled without the framework's X11
// declarations (the unity batches): until the framework has handled every event the window system
// had sent it by the call. Message thread (the test's thread).
#pragma once

namespace vorda::test
{
bool handleEveryWindowEventSentSoFar();
} // namespace vorda::test
