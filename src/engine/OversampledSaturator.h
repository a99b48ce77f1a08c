// The soft clipper at the very end of the output chain: a hyperbolic tangent run at twice the
// sample rate between a sixth-order interpolation low-pass and the same low-pass for decimation.
// The processor owns one per output channel; processSample runs on the audio thread.
#pragma once

class OversampledSaturator
{
public:
    OversampledSaturator() noexcept;

    // Audio thread: replaces the sample with its saturated value. Small signals come out at 0.6 of
    // their level (the zero-stuffed half-rate signal is not made up) and a steady x settles at
    // tanh(0.6 x).
    void processSample (double& sample) noexcept;

private:
    // One sixth-order IIR low-pass at the doubled rate; its output is kept in single precision.
    struct LowPass
    {
        double inputs[6]{};
        double outputs[6]{};
    };

    double step (LowPass& filter, double input) const noexcept;

    double b[7];
    double c[6];
    LowPass interpolation;
    LowPass decimation;
    double saturatedFirst = 0.0;
    double saturatedSecond = 0.0;
};
