// The version record from the kernel's release text, and the processor
// identification leaves.
#include "win32/Error.h"
#include "win32/Process.h"
#include "win32/Version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Version, ReleaseTextsGiveTheirNumbers)
{
    struct Case
    {
        const char* release;
        DWORD major, minor, build;
        const char* rest;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0, "-18-amd64"},
        {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153, ".1-microsoft-standard-WSL2"},
        {"4.19", 4, 19, 0, ""},
        {"6", 6, 0, 0, ""},
        {"6.x", 6, 0, 0, ".x"},
        {"", 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        OSVERSIONINFOA info;
        // Filled with junk so that a field the parser forgets to write, such as the minor number
        // for "6", cannot pass as 0.
        memset(&info, 0x5A, sizeof info);
        ParseKernelRelease(c.release, &info);
        EXPECT_EQ(info.dwMajorVersion, c.major) << c.release;
        EXPECT_EQ(info.dwMinorVersion, c.minor) << c.release;
        EXPECT_EQ(info.dwBuildNumber, c.build) << c.release;
        EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
        EXPECT_STREQ(info.szCSDVersion, c.rest) << c.release;
    }
}

TEST(Version, TheRecordMustSayItsSize)
{
    OSVERSIONINFOA info = {};
    // The size field is still 0 here, and the call is refused until the caller fills it in.
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetVersionExA(nullptr));
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_GT(info.dwMajorVersion, 0u) << "a Linux kernel has a major number";
}

TEST(CpuIdentification, LeafZeroNamesTheVendorAndLeafOneTheFeatures)
{
    CpuIdRegisters zero, one;
#if defined(__x86_64__) || defined(__i386__)
    ASSERT_TRUE(CpuId(0, &zero));
    // Twelve characters and a terminator from the zero fill. The text lies in EBX, EDX and ECX, in
    // that order.
    char vendor[13] = {};
    memcpy(vendor, &zero.ebx, 4);
    memcpy(vendor + 4, &zero.edx, 4);
    memcpy(vendor + 8, &zero.ecx, 4);
    EXPECT_EQ(strlen(vendor), 12u);
    ASSERT_TRUE(CpuId(1, &one));
    // In the EDX flags of leaf 1, bit 23 is MMX and bit 4 the time stamp counter.
    EXPECT_NE(one.edx & (1u << 23), 0u) << "every x86-64 processor has MMX";
    EXPECT_EQ((one.edx & (1u << 4)) != 0, CpuHasTimeStampCounter());
    CpuIdRegisters beyond;
    // Leaf 0 gives the highest basic leaf in EAX, so one more is out of range and must leave all
    // four registers zero.
    EXPECT_FALSE(CpuId(zero.eax + 1, &beyond));
    EXPECT_EQ(beyond.eax | beyond.ebx | beyond.ecx | beyond.edx, 0u);
#else
    EXPECT_FALSE(CpuId(0, &zero));
    EXPECT_FALSE(CpuId(1, &one));
#endif
}

}  // namespace
