/*
 * Loads small fixture libraries under the names a Windows engine would use and checks which Linux
 * file, handle, export or error comes back. A name is looked up through the DLL directory or taken
 * with its folder, then exports are fetched by handle and the handle is freed. The DLL directory
 * is shared by the whole process, so the fixture resets it after each test.
 */
#include "support/TestSupport.h"
#include "win32/Directory.h"
#include "win32/Error.h"
#include "win32/Module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kFixtures = PV_FIXTURE_MODULE_DIR;

class ModuleTest : public ::testing::Test
{
protected:
    // Without this reset the fixture folder would stay on the search path, and the test that
    // expects nofactory.dll not to be found could pass or fail by test order.
    void TearDown() override { SetDllDirectoryA(nullptr); }
};

// Engine names of one fixture library, and whether each reaches it.
TEST_F(ModuleTest, EngineNamesMapToTheLinuxFile)
{
    SetDllDirectoryA(kFixtures.c_str());
    struct Case
    {
        std::string name;
        bool found;
    };
    const Case cases[] = {
        {"nofactory.dll", true},
        {"NoFactory.DLL", true},  // a bare name is tried in lower case too
        {"nofactory", true},      // no extension: ".so" is added
        {"nofactory.so", true},
        {kFixtures + "\\nofactory.dll", true},  // a folder: taken as it stands
        {kFixtures + "/NoFactory.dll", false},  // ... case included
        {"nofactory.exe", false},
    };
    for (const Case& c : cases)
    {
        HMODULE m = LoadLibraryA(c.name.c_str());
        EXPECT_EQ(m != nullptr, c.found) << c.name;
        if (m)
        {
            typedef int (*AnswerFn)();
            // The detour through void (*)() is the form GCC accepts without a function cast
            // warning; the outer cast then gives the export its real signature.
            AnswerFn answer = reinterpret_cast<AnswerFn>(reinterpret_cast<void (*)()>(GetProcAddress(m, "fixtureAnswer")));
            ASSERT_NE(answer, nullptr) << c.name;
            EXPECT_EQ(answer(), 42);
            EXPECT_TRUE(FreeLibrary(m));
        }
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.name;
    }
}

TEST_F(ModuleTest, TheCurrentDirectoryIsNotSearched)
{
    char saved[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof saved, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(kFixtures.c_str()));
    HMODULE m = LoadLibraryA("nofactory.dll");
    // The old directory comes back before the checks, so later tests are not left in the fixture
    // folder. The error is read after this call, so a successful change must leave it alone.
    SetCurrentDirectoryA(saved);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModuleTest, AFileThatIsNoLibraryIsABadFormat)
{
    test::TempDir dir;
    test::WriteFile(dir.file("broken.so"), "not a shared object");
    // The request says broken.dll with a backslash while the file is broken.so. The name mapping
    // has to succeed first, which is why the answer is a bad format and not a missing module.
    HMODULE m = LoadLibraryA((dir.path() + "\\broken.dll").c_str());
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_STRNE(GetModuleLoadErrorText(), "");
}

TEST_F(ModuleTest, ExportsHandlesAndFileNames)
{
    HMODULE m = LoadLibraryA((kFixtures + "/nofactory.dll").c_str());
    ASSERT_NE(m, nullptr);
    // Loading the same file again gives the same handle and counts one more reference, hence the
    // two FreeLibrary calls at the end.
    EXPECT_EQ(LoadLibraryA((kFixtures + "/nofactory.dll").c_str()), m);

    EXPECT_EQ(GetProcAddress(m, "createIRenderer"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(nullptr, "fixtureAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    char path[4096];
    DWORD n = GetModuleFileNameA(m, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/')), "/nofactory.so");
    // A null module stands for the running program, here the test binary win32_tests.
    n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/')), "/win32_tests");
    // A short buffer gets the text cut, terminated.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, 4), 3u);
    // Four bytes hold three characters and the terminator; the returned length leaves the
    // terminator out.
    EXPECT_EQ(strlen(path), 3u);

    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
