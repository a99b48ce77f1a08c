// The voice lane kernel built for SSE2 (every x86-64 processor). VoiceLaneRenderer calls it only where the processor
// has the instructions (see its dispatch).
#define VORDA_LANES_SSE2 1
#include "engine/VoiceLaneKernel.h"

// Audio thread.
void vorda::voice::lanes::renderLanesSse2 (LaneState& state, LaneState& finished, const LaneTables& tables,
                                           const LaneSamples& samples, int activeLanes, int numSamples,
                                           LaneResults& results)
{
    renderAllGroups (state, finished, tables, samples, activeLanes, numSamples, results);
}
