// The voice lane kernel built for AVX-512 (F and DQ). VoiceLaneRenderer calls it only where the processor has
// the instructions (see its dispatch).
#define VORDA_LANES_AVX512 1
#include "engine/VoiceLaneKernel.h"

// Audio thread.
void vorda::voice::lanes::renderLanesAvx512 (LaneState& state, LaneState& finished, const LaneTables& tables,
                                             const LaneSamples& samples, int activeLanes, int numSamples,
                                             LaneResults& results)
{
    renderAllGroups (state, finished, tables, samples, activeLanes, numSamples, results);
}
