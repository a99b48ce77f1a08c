#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// The polynomials stand in for the library's 2^x and tan in the voice kernel: their error must stay
// far below what the block rendering may differ by (1e-7 relative), over every argument the engine
// can produce. The bound checked is much tighter, so a wrong coefficient cannot hide.
namespace
{
double relativeError (double fast, double exact)
{
    return std::abs (fast - exact) / std::abs (exact);
}
} // namespace

TEST (FastMath, TwoToTheXMatchesTheLibraryOverTheWholeRangeTheOscillatorsUse)
{
    double worst = 0.0;
    for (double x = -64.0; x <= 64.0; x += 0.000731)
        worst = std::max (worst, relativeError (vorda::fastmath::exp2 (x), std::exp2 (x)));
    EXPECT_LT (worst, 1.0e-14);

    // Whole powers, and 2^0 in particular, come out exact.
    for (int n = -60; n <= 60; ++n)
        EXPECT_EQ (vorda::fastmath::exp2 (static_cast<double> (n)), std::ldexp (1.0, n)) << n;
}

TEST (FastMath, TangentMatchesTheLibraryFromZeroToAQuarterTurn)
{
    constexpr double halfPi = 1.5707963267948966;
    double worst = 0.0;
    for (double x = 1.0e-9; x < halfPi - 1.0e-9; x += 0.0000917)
        worst = std::max (worst, relativeError (vorda::fastmath::tan (x), std::tan (x)));
    // Close to a quarter turn, where the filter's coefficient grows without bound.
    for (double gap = 1.0e-3; gap > 1.0e-9; gap *= 0.7)
        worst = std::max (worst, relativeError (vorda::fastmath::tan (halfPi - gap), std::tan (halfPi - gap)));
    EXPECT_LT (worst, 1.0e-13);
}
