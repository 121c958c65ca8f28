#pragma once
// Whether an image (top-down rows of ARGB pixels) is the synthetic pattern
// of frame f, naming the first pixel that is not.

#include "video/SyntheticVideoSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace test {

inline ::testing::AssertionResult IsPattern(const std::vector<uint32_t>& image, int width, int height, int f)
{
    if (image.size() != size_t(width) * height)
        return ::testing::AssertionFailure() << "image of " << image.size() << " pixels";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image[size_t(y) * width + x] != SyntheticPixel(f, x, y))
                return ::testing::AssertionFailure() << "frame " << f << " differs at (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace test
