// The voice filter's arithmetic: its coefficients from the cutoff, the resonance and the cutoff
// control, and its trapezoidal steps at twice the sample rate. Templates on the number type, so the
// module's own filter (OversampledStateVariableFilter) and the lane kernel run the same operations in
// the same order. Stateless; audio thread.
#pragma once

namespace vorda::voice::filterlaw
{
inline constexpr double pi = 3.14159265358979323846;

template <typename Number> struct Coefficients
{
    Number g, k, h;
};

template <typename Number> struct Outputs
{
    Number highPass, bandPass, lowPass;
};

// The damping k: resonance 0..1 and the cutoff control 0..1 set it together, so resonance softens
// towards low cutoffs.
template <typename Number> Number damping (Number resonance, Number control)
{
    return Number (1.0) / (resonance * (Number (0.7) * control + Number (0.3)) * Number (21.55) + Number (0.45));
}

// `hertz` already limited to what the rate allows; `tangent` is the tan the caller's path uses.
template <typename Number, typename Tangent>
Coefficients<Number> coefficients (Number hertz, Number resonance, Number control, Number oversampledRate,
                                   Tangent tangent)
{
    Coefficients<Number> c;
    c.g = tangent (Number (pi) * hertz / oversampledRate);
    c.k = damping (resonance, control);
    c.h = Number (1.0) / (Number (1.0) + c.g * (c.g + c.k));
    return c;
}

// One step of the filter with input u.
template <typename Number> Outputs<Number> step (Number u, const Coefficients<Number>& c, Number& s1, Number& s2)
{
    Outputs<Number> out;
    out.highPass = (u - (c.g + c.k) * s1 - s2) * c.h;
    out.bandPass = c.g * out.highPass + s1;
    out.lowPass = c.g * out.bandPass + s2;
    s1 = Number (2.0) * c.g * out.highPass + s1;
    s2 = Number (2.0) * c.g * out.bandPass + s2;
    return out;
}

// One output sample: two steps, the first fed the midpoint of the previous and the current input.
template <typename Number>
Outputs<Number> process (Number input, const Coefficients<Number>& c, Number& s1, Number& s2, Number& previousInput)
{
    step ((input + previousInput) * Number (0.5), c, s1, s2);
    const auto out = step (input, c, s1, s2);
    previousInput = input;
    return out;
}
} // namespace vorda::voice::filterlaw
