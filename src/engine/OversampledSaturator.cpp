#include "engine/OversampledSaturator.h"

#include <cmath>

OversampledSaturator::OversampledSaturator() noexcept
    : b{0.01434449, 0.08606697, 0.2151674, 0.2868899, 0.2151674, 0.08606697, 0.01434449}, c{1.076052,  -1.662847,
                                                                                            1.191063,  -0.7403087,
                                                                                            0.2752158, -0.05722251}
{
}

// Audio thread.
double OversampledSaturator::step (LowPass& filter, double input) const noexcept
{
    double sum = b[0] * input;
    for (int k = 0; k < 6; ++k)
        sum += b[k + 1] * filter.inputs[k];
    for (int k = 0; k < 6; ++k)
        sum += c[k] * filter.outputs[k];
    const double output = static_cast<float> (sum);

    for (int k = 5; k > 0; --k)
    {
        filter.inputs[k] = filter.inputs[k - 1];
        filter.outputs[k] = filter.outputs[k - 1];
    }
    filter.inputs[0] = input;
    filter.outputs[0] = output;
    return output;
}

// Audio thread.
void OversampledSaturator::processSample (double& sample) noexcept
{
    // Zero-stuffing to twice the rate: the sample, then a zero.
    const double upsampledFirst = step (interpolation, sample);
    const double upsampledSecond = step (interpolation, 0.0);

    saturatedFirst = std::tanh (1.2 * upsampledFirst);
    saturatedSecond = std::tanh (1.2 * upsampledSecond);

    // Decimation keeps every second output.
    step (decimation, saturatedFirst);
    sample = step (decimation, saturatedSecond);
}
