// A voice module's two pan lines as the benchmarks set them up: the near side undamped at the
// shortest delay, the far side damped 0.2 and 38 samples late, both fully wet and unmodulated.
#pragma once

#include "engine/ModDelayLine.h"
#include "engine/vordavoice.h"

#include <array>
#include <memory>

namespace vorda::bench
{
inline std::unique_ptr<std::array<ModDelayLine, 2>> makePanLinePair (double sampleRate)
{
    auto lines = std::make_unique<std::array<ModDelayLine, 2>>();
    for (auto& line : *lines)
    {
        line.~ModDelayLine();
        new (&line) ModDelayLine (vordavoice::panLineLongestDelaySeconds, 0.0);
        line.setSampleRate (sampleRate);
        line.setMix (1.0);
        line.disableModulation();
    }
    (*lines)[0].setDamping (0.0);
    (*lines)[0].setDelayWithGlide (0);
    (*lines)[1].setDamping (0.2);
    (*lines)[1].setDelayWithGlide (38);
    return lines;
}
} // namespace vorda::bench
