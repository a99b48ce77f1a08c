/*
 * Passes the wait on to handleEveryWindowEvent, keeping that function's header out of callers.
 */
#include "support/WindowEventsHandled.h"

#include "support/HandledWindowEvents.h"

namespace vorda::test
{
bool handleEveryWindowEventSentSoFar()
{
    return handleEveryWindowEvent();
}
} // namespace vorda::test
