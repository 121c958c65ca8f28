/*
 * Runs the page allocator behind VirtualAlloc and VirtualFree through large pages, ordinary pages,
 * refused requests and partial releases. A test that gets a region gives it back before it ends,
 * so the tests lean on no shared memory and can run in any order. A refusal shows as a null or
 * false result, with the reason in the thread's last error where a test checks it.
 */
#include "win32/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TEST(VirtualAlloc, LargePagesStartOnTheirBoundaryAndGoBackWhole)
{
    const size_t page = GetLargePageMinimum();
    // A minimum of 0 means there are no large pages. It has to be caught here because page is the
    // divisor of the boundary check below.
    if (page == 0)
        GTEST_SKIP() << "the system has no large pages";
    char* p = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE | MEM_LARGE_PAGES,
                                              PAGE_READWRITE));
    if (!p)
    {
        // Refused large pages are a documented answer, not a fault.
        EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
        return;
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % page, 0u);
    memset(p, 0x7E, 2 * page);
    EXPECT_EQ(p[2 * page - 1], 0x7E);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // Cleared first, so that the error read below can only come from the second release.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE)) << "a region goes back once";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(VirtualAlloc, OrdinaryPagesAreWholeAndZeroed)
{
    char* p = static_cast<char*>(VirtualAlloc(nullptr, 5000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    // The 5000 bytes round up to two pages, 8192 bytes. Steps of 511 probe offsets 0 to 8176 in
    // both pages, and the write to 8191 reaches the very last byte.
    for (size_t i = 0; i < 8192; i += 511)
        ASSERT_EQ(p[i], 0) << "the region runs to the end of its last page";
    p[8191] = 1;
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

struct BadRequest
{
    const char* name;
    size_t size;  // in large pages when large, else bytes
    DWORD type;
    DWORD protect;
    // Added after size is scaled to pages, so a large request can miss a page multiple: size 1
    // with 4096 extra asks for one large page and a bit.
    size_t extraBytes;
};

class VirtualAllocRefuses : public ::testing::TestWithParam<BadRequest> {};

TEST_P(VirtualAllocRefuses, RequestsOutsideTheSubset)
{
    const BadRequest& r = GetParam();
    const bool large = (r.type & MEM_LARGE_PAGES) != 0;
    const size_t page = GetLargePageMinimum();
    if (large && page == 0)
        GTEST_SKIP() << "the system has no large pages";
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(VirtualAlloc(nullptr, (large ? r.size * page : r.size) + r.extraBytes, r.type, r.protect), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualAllocRefuses,
    ::testing::Values(BadRequest{"part_of_a_large_page", 1, MEM_COMMIT | MEM_RESERVE | MEM_LARGE_PAGES,
                                 PAGE_READWRITE, 4096},
                      BadRequest{"no_bytes", 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, 0},
                      BadRequest{"reserve_only", 4096, MEM_RESERVE, PAGE_READWRITE, 0},
                      BadRequest{"other_protection", 4096, MEM_COMMIT | MEM_RESERVE, 0x02u, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualFree, OnlyAWholeRegionIsReleased)
{
    char* p = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    // A release takes the base address and size 0. The true size of 8192, an address one page in
    // and a null address are all refused, and none of these may disturb the region.
    EXPECT_FALSE(VirtualFree(p, 8192, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p + 4096, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(nullptr, 0, MEM_RELEASE));
    p[0] = 1;  // still there
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

}  // namespace
