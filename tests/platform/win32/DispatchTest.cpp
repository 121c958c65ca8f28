// The built-in modules and their dispatch slots; loading a file as data.
#include "win32/Dispatch.h"
#include "win32/Error.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A real shared library on disk, its folder set by the build. It exports fixtureAnswer, which the
// tests use to tell loading as code from loading as data.
const std::string kFixture = std::string(PV_FIXTURE_MODULE_DIR) + "/nofactory.so";

TEST(BuiltinModules, AnswerToTheirNamesInAnyCase)
{
    HMODULE user32 = LoadLibraryA("User32.dll");
    ASSERT_NE(user32, nullptr);
    EXPECT_EQ(LoadLibraryA("USER32.DLL"), user32);
    // The extension may be left out as well; every spelling leads to the same handle.
    EXPECT_EQ(LoadLibraryA("user32"), user32);
    EXPECT_EQ(GetModuleHandleA("user32.dll"), user32);
    HMODULE kernel32 = GetModuleHandleA("KERNEL32.dll");
    ASSERT_NE(kernel32, nullptr);
    EXPECT_NE(kernel32, user32);
    // For a built-in module the data file flag makes no difference: there is no file to map, so
    // the usual handle comes back.
    EXPECT_EQ(LoadLibraryExA("kernel32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), kernel32);
    char name[64];
    // The result counts characters without the terminator: "User32.dll" is 10.
    EXPECT_EQ(GetModuleFileNameA(user32, name, sizeof name), 10u);
    EXPECT_STREQ(name, "User32.dll");
    EXPECT_TRUE(FreeLibrary(user32));
    EXPECT_EQ(GetModuleHandleA("user32.dll"), user32) << "a built-in module stays";
    EXPECT_EQ(GetModuleHandleA("gdi32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(BuiltinModules, ExportTheirSlotsFunctions)
{
    // Module names match without regard to case or extension, function names only exactly. The
    // false rows are a function of the other module, a wrong case, a function without a slot and
    // an unknown module.
    const struct
    {
        const char* module;
        const char* function;
        bool exported;
    } cases[] = {
        {"User32.dll", "MessageBoxA", true},       {"user32", "MessageBoxW", true},
        {"Kernel32.dll", "LoadLibraryA", true},    {"Kernel32.dll", "LoadLibraryW", true},
        {"Kernel32.dll", "LoadLibraryExA", true},  {"Kernel32.dll", "LoadLibraryExW", true},
        {"Kernel32.dll", "GetProcAddress", true},  {"Kernel32.dll", "MessageBoxA", false},
        {"User32.dll", "messageboxa", false},      {"Kernel32.dll", "GetTickCount", false},
        {"gdi32.dll", "TextOutA", false},
    };
    for (const auto& c : cases)
    {
        DispatchSlot* slot = FindDispatchSlot(c.module, c.function);
        EXPECT_EQ(slot != nullptr, c.exported) << c.module << " " << c.function;
        HMODULE module = GetModuleHandleA(c.module);
        // An unknown module has no handle to ask, so it counts as not exporting the function.
        FARPROC proc = module ? GetProcAddress(module, c.function) : nullptr;
        if (c.exported)
        {
            // GetProcAddress must return what the slot holds now, so that a replaced slot is seen
            // by those who look the function up.
            EXPECT_EQ(proc, GetDispatchSlot(slot)) << c.function;
            EXPECT_NE(proc, nullptr);
        }
        else
            EXPECT_EQ(proc, nullptr) << c.function;
    }
}

int g_calls = 0;
int CountingBox(HWND, const char*, const char*, UINT)
{
    ++g_calls;
    // A plain OK box would not give this answer, so receiving it shows that the call came here.
    return IDIGNORE;
}

TEST(DispatchSlots, AreReplacedOnlyFromWhatTheyHold)
{
    DispatchSlot* slot = FindDispatchSlot("User32.dll", "MessageBoxA");
    // Kept in order to put the slot back; it is also the value a replacement must name as the
    // current one.
    const FARPROC held = GetDispatchSlot(slot);
    const FARPROC counting = ProcCast<FARPROC>(&CountingBox);
    // The second argument must equal the slot's present content, as in a compare and swap;
    // otherwise nothing is changed.
    EXPECT_FALSE(ReplaceDispatchSlot(slot, counting, held)) << "from is not what it holds";
    EXPECT_EQ(GetDispatchSlot(slot), held);
    ASSERT_TRUE(ReplaceDispatchSlot(slot, held, counting));
    g_calls = 0;
    // Calling the function directly also goes through the slot, not only a lookup by name.
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OK), IDIGNORE);
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("User32.dll"), "MessageBoxA"), counting);
    // The slot belongs to the whole process, so a replacement left in place would carry over into
    // later tests.
    EXPECT_TRUE(ReplaceDispatchSlot(slot, counting, held));
    // The handler answers in place of a real box, so the original function can be called without
    // anyone to press a button.
    MessageBoxHandler previous = SetMessageBoxHandler([](HWND, const char*, const char*, UINT) { return IDYES; });
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNO), IDYES) << "the function held before answers again";
    SetMessageBoxHandler(previous);
    // Only the call made while the slot was replaced may have been counted.
    EXPECT_EQ(g_calls, 1);
    EXPECT_FALSE(ReplaceDispatchSlot(nullptr, held, counting));
    EXPECT_FALSE(ReplaceDispatchSlot(slot, held, nullptr));
}

TEST(LoadLibraryEx, ADataFileRunsNothing)
{
    HMODULE data = LoadLibraryExA(kFixture.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    // As data the library has no functions to offer, although the same file loaded as code below
    // exports this one.
    EXPECT_EQ(GetProcAddress(data, "fixtureAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    char path[4096];
    EXPECT_GT(GetModuleFileNameA(data, path, sizeof path), 0u);
    EXPECT_EQ(path, kFixture);
    EXPECT_TRUE(FreeLibrary(data));

    // Widening byte by byte is correct only while the fixture's path is ASCII.
    HMODULE code = LoadLibraryExW(std::wstring(kFixture.begin(), kFixture.end()).c_str(), nullptr, 0);
    ASSERT_NE(code, nullptr);
    EXPECT_NE(GetProcAddress(code, "fixtureAnswer"), nullptr);
    EXPECT_EQ(GetModuleHandleA(kFixture.c_str()), code);
    EXPECT_TRUE(FreeLibrary(code));

    EXPECT_EQ(LoadLibraryExA((kFixture + ".missing").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    int dummy = 0;
    // The second parameter is reserved and has to be null, even for a file that could be loaded.
    EXPECT_EQ(LoadLibraryExA(kFixture.c_str(), &dummy, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LoadLibraryW, LoadsByAWideName)
{
    HMODULE m = LoadLibraryW(std::wstring(kFixture.begin(), kFixture.end()).c_str());
    ASSERT_NE(m, nullptr);
    typedef int (*AnswerFn)();
    AnswerFn answer = ProcCast<AnswerFn>(GetProcAddress(m, "fixtureAnswer"));
    ASSERT_NE(answer, nullptr);
    // Calling through the pointer shows that the lookup gave working code and not merely a
    // non-null value.
    EXPECT_EQ(answer(), 42);
    FreeLibrary(m);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
