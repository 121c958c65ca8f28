#pragma once
// EXPECT_VECTOR_EQ: exact equality of two vectors' three coordinates (the
// vector has no operator==), printing both on failure.
#include "core/CVector.h"

#include <gtest/gtest.h>

namespace test {

inline ::testing::AssertionResult VectorsEqual(const char* a, const char* b, const CVector& u, const CVector& v)
{
    if (u.x == v.x && u.y == v.y && u.z == v.z)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " = (" << u.x << ", " << u.y << ", " << u.z << "), " << b << " = ("
                                         << v.x << ", " << v.y << ", " << v.z << ")";
}

}  // namespace test

#define EXPECT_VECTOR_EQ(a, b) EXPECT_PRED_FORMAT2(test::VectorsEqual, a, b)
