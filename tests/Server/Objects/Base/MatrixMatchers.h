/*
 * Gives tests a 4x4 matrix check that stops at the first element differing by more than the
 * tolerance and reports its row, column and both values; a difference equal to the tolerance still
 * passes.
 */
#pragma once
// Matrices compared element by element within a tolerance.
#include "core/CMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace test {

inline ::testing::AssertionResult MatricesNear(const CMatrix& expected, const CMatrix& actual, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(expected.m[r][c] - actual.m[r][c]) > tolerance)
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "]: expected " << expected.m[r][c] << ", got "
                       << actual.m[r][c];
    return ::testing::AssertionSuccess();
}

}  // namespace test
