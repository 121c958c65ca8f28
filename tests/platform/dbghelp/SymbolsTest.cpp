// Symbols, source lines, modules, the stack walk and memory figures of the
// running test program.
#include "dbghelp/DbgHelp.h"
#include "dbghelp/MemoryStatus.h"
#include "dbghelp/ToolHelp.h"
#include "win32/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string ExePath()
{
    // One byte stays free for the terminator that readlink does not write; when the link cannot be
    // read the path is empty.
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = 0;
    return path;
}

// One line, so that its first instruction is on it.
const int kProbeLine = __LINE__ + 1;
// noinline keeps a body with an address and a symbol of its own for the tests to look up.
__attribute__((noinline)) int SymbolProbe(int x) { return x * 3 + 1; }

// The address most lookups below start from. It lies in the program's own image, so the module
// that contains it must be the executable.
uint64_t ProbeAddress()
{
    return reinterpret_cast<uintptr_t>(&SymbolProbe);
}

TEST(UnDecorate, NamesAndDeclarations)
{
    // The complete form keeps parameters and const, the name-only form drops both. A name that
    // does not demangle comes back unchanged, even when it begins with _Z like a mangled one.
    const struct
    {
        const char* decorated;
        DWORD flags;
        const char* text;
    } cases[] = {
        {"_ZN2ns3Foo3barEi", UNDNAME_COMPLETE, "ns::Foo::bar(int)"},
        {"_ZN2ns3Foo3barEi", UNDNAME_NAME_ONLY, "ns::Foo::bar"},
        {"_ZNK3Foo3getEv", UNDNAME_COMPLETE, "Foo::get() const"},
        {"_ZNK3Foo3getEv", UNDNAME_NAME_ONLY, "Foo::get"},
        {"_ZN3FooclEv", UNDNAME_NAME_ONLY, "Foo::operator()"},
        {"main", UNDNAME_NAME_ONLY, "main"},
        {"_Znot_mangled", UNDNAME_COMPLETE, "_Znot_mangled"},
    };
    for (const auto& c : cases)
    {
        char out[256];
        DWORD n = UnDecorateSymbolName(c.decorated, out, sizeof out, c.flags);
        EXPECT_STREQ(out, c.text) << c.decorated;
        EXPECT_EQ(n, strlen(c.text));
    }
    // Five bytes hold four characters and the terminator, so ns::Foo::bar(int) is cut to ns:: and
    // the count, which leaves out the terminator, is 4.
    char small[5];
    EXPECT_EQ(UnDecorateSymbolName("_ZN2ns3Foo3barEi", small, sizeof small, UNDNAME_COMPLETE), 4u);
    EXPECT_STREQ(small, "ns::");
    EXPECT_EQ(UnDecorateSymbolName(nullptr, small, sizeof small, 0), 0u);
}

TEST(DbgHelpLibrary, FindsItsThirteenFunctionsByName)
{
    HMODULE library = DbgHelpLoadLibrary();
    ASSERT_NE(library, nullptr);
    for (const char* name : {"SymCleanup", "SymFunctionTableAccess", "SymGetLineFromAddr", "SymGetModuleBase",
                             "SymGetModuleInfo", "SymGetOptions", "SymGetSymFromAddr", "SymInitialize",
                             "SymSetOptions", "StackWalk", "UnDecorateSymbolName", "SymLoadModule",
                             "MiniDumpWriteDump"})
        EXPECT_NE(DbgHelpGetProcAddress(library, name), nullptr) << name;
    // A name outside the list gives null and sets the last error, so a caller can tell which
    // function is not provided.
    EXPECT_EQ(DbgHelpGetProcAddress(library, "SymFromAddr"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(DbgHelpFreeLibrary(library));
}

TEST(ToolHelp, TheSnapshotListsTheProgramAndItsLibraries)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    ASSERT_NE(snapshot, nullptr);
    std::vector<MODULEENTRY32> entries;
    MODULEENTRY32 entry;
    // The caller states the structure's size before the first call, as the Windows interface
    // requires.
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
        entries.push_back(entry);
    // Read straight after the loop, before another call can replace the last error. This code
    // tells a listing that reached its end from one that broke off.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(CloseToolhelp32Snapshot(snapshot));
    ASSERT_FALSE(entries.empty());
    // The program itself is expected first, ahead of its libraries.
    EXPECT_EQ(entries[0].szExePath, ExePath());
    uint64_t base = reinterpret_cast<uintptr_t>(entries[0].modBaseAddr);
    EXPECT_LE(base, ProbeAddress());
    EXPECT_LT(ProbeAddress(), base + entries[0].modBaseSize);
    bool libc = false;
    for (const MODULEENTRY32& e : entries)
    {
        EXPECT_EQ(e.szExePath[0], '/') << "only modules with a file";
        // rfind with position 0 can match only at the start, so libc.so.6 counts and a name that
        // merely contains libc.so does not.
        libc = libc || std::string(e.szModule).rfind("libc.so", 0) == 0;
    }
    EXPECT_TRUE(libc);
    // Zero above asks for the calling process; a different process id, here the own one plus 1, is
    // refused with null.
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, static_cast<DWORD>(getpid()) + 1), nullptr);
}

TEST(ProcessStatus, ModulesFromTheMaps)
{
    HANDLE process = GetCurrentProcess();
    DWORD needed = 0;
    // Without an array the call only reports the room needed. That figure is in bytes, so dividing
    // by the handle size gives the number of modules for the second call.
    ASSERT_TRUE(EnumProcessModules(process, nullptr, 0, &needed));
    ASSERT_GT(needed, 0u);
    std::vector<HMODULE> modules(needed / sizeof(HMODULE));
    ASSERT_TRUE(EnumProcessModules(process, modules.data(), needed, &needed));
    bool found = false;
    for (HMODULE m : modules)
    {
        MODULEINFO info;
        ASSERT_TRUE(GetModuleInformation(process, m, &info, sizeof info));
        uint64_t base = reinterpret_cast<uintptr_t>(info.lpBaseOfDll);
        // An image covers base up to, but not including, base + size; the one that holds the probe
        // must carry the executable's path and name.
        if (base <= ProbeAddress() && ProbeAddress() < base + info.SizeOfImage)
        {
            found = true;
            char path[4096], name[256];
            EXPECT_GT(GetModuleFileNameExA(process, m, path, sizeof path), 0u);
            EXPECT_EQ(path, ExePath());
            GetModuleBaseNameA(process, m, name, sizeof name);
            EXPECT_EQ(std::string(name), ExePath().substr(ExePath().rfind('/') + 1));
        }
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(EnumProcessModules(reinterpret_cast<HANDLE>(1), modules.data(), needed, &needed));
}

// Gives each test a symbol session that knows the modules of the running program. The options
// outlive a single test, so they are saved once the session is set up and put back before it is
// closed; tests may therefore set them freely.
class Symbols : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // FALSE asks the call not to load the process's modules itself, which is why the loop
        // below registers them one by one from a snapshot, with the base address and size each has
        // in memory.
        ASSERT_TRUE(SymInitialize(GetCurrentProcess(), "/nowhere;/also/nowhere", FALSE));
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
        MODULEENTRY32 e;
        e.dwSize = sizeof e;
        for (BOOL more = Module32First(snapshot, &e); more; more = Module32Next(snapshot, &e))
            SymLoadModule(GetCurrentProcess(), nullptr, e.szExePath, e.szModule,
                          reinterpret_cast<uintptr_t>(e.modBaseAddr), static_cast<DWORD>(e.modBaseSize));
        CloseToolhelp32Snapshot(snapshot);
        m_options = SymGetOptions();
    }
    void TearDown() override
    {
        SymSetOptions(m_options);
        EXPECT_TRUE(SymCleanup(GetCurrentProcess()));
    }

    // IMAGEHLP_SYMBOL ends in a one-character name array, and a longer name runs on into whatever
    // follows. room must therefore stay directly behind symbol, and MaxNameLength tells the
    // library how far it may write.
    struct Record
    {
        IMAGEHLP_SYMBOL symbol;
        char room[1024];
    };

    DWORD m_options = 0;
};

TEST_F(Symbols, SymbolLineAndModuleOfAFunction)
{
    SymSetOptions(SYMOPT_LOAD_LINES);
    Record r = {};
    r.symbol.SizeOfStruct = sizeof r.symbol;
    r.symbol.MaxNameLength = sizeof r.room;
    // 99 is not the expected answer of either query, so the checks also show that the call wrote
    // the displacement.
    DWORD64 displacement = 99;
    ASSERT_TRUE(SymGetSymFromAddr(GetCurrentProcess(), ProbeAddress() + 2, &displacement, &r.symbol));
    // Without SYMOPT_UNDNAME the name stays mangled: 12 characters for the anonymous namespace, 11
    // for SymbolProbe, then i for the int parameter.
    EXPECT_STREQ(r.symbol.Name, "_ZN12_GLOBAL__N_111SymbolProbeEi");
    EXPECT_EQ(displacement, 2u);
    EXPECT_EQ(r.symbol.Address, ProbeAddress());

    // Options take effect on the next lookup. The demangled name comes without its parameter list,
    // like the name-only form of UnDecorateSymbolName.
    SymSetOptions(SYMOPT_LOAD_LINES | SYMOPT_UNDNAME);
    ASSERT_TRUE(SymGetSymFromAddr(GetCurrentProcess(), ProbeAddress(), &displacement, &r.symbol));
    EXPECT_STREQ(r.symbol.Name, "(anonymous namespace)::SymbolProbe");
    EXPECT_EQ(displacement, 0u);

    IMAGEHLP_LINE line = {};
    line.SizeOfStruct = sizeof line;
    DWORD lineDisplacement = 99;
    ASSERT_TRUE(SymGetLineFromAddr(GetCurrentProcess(), ProbeAddress(), &lineDisplacement, &line));
    EXPECT_EQ(line.LineNumber, static_cast<DWORD>(kProbeLine));
    // Only the last path component is compared, because the folder recorded for a source file
    // depends on how the build named it.
    EXPECT_EQ(std::string(line.FileName).substr(std::string(line.FileName).rfind('/') + 1), "SymbolsTest.cpp");
    EXPECT_EQ(lineDisplacement, 0u);

    IMAGEHLP_MODULE module = {};
    module.SizeOfStruct = sizeof module;
    ASSERT_TRUE(SymGetModuleInfo(GetCurrentProcess(), ProbeAddress(), &module));
    EXPECT_LE(module.BaseOfImage, ProbeAddress());
    EXPECT_LT(ProbeAddress(), module.BaseOfImage + module.ImageSize);
    EXPECT_NE(module.SymType, SymNone);
    EXPECT_EQ(module.LoadedImageName, ExePath());
    EXPECT_EQ(SymGetModuleBase(GetCurrentProcess(), ProbeAddress()), module.BaseOfImage);
}

TEST_F(Symbols, LinesNeedTheirOption)
{
    // With no options set, even an address that has line information fails, and with the same
    // error as an address outside the modules.
    SymSetOptions(0);
    IMAGEHLP_LINE line = {};
    line.SizeOfStruct = sizeof line;
    DWORD displacement = 0;
    EXPECT_FALSE(SymGetLineFromAddr(GetCurrentProcess(), ProbeAddress(), &displacement, &line));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST_F(Symbols, AnAddressOutsideEveryModuleIsInvalid)
{
    Record r = {};
    r.symbol.SizeOfStruct = sizeof r.symbol;
    r.symbol.MaxNameLength = sizeof r.room;
    DWORD64 displacement = 0;
    // 0x10 lies below the loaded images, so the symbol and module queries both fail, and the base
    // query answers 0 in place of an error.
    EXPECT_FALSE(SymGetSymFromAddr(GetCurrentProcess(), 0x10, &displacement, &r.symbol));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    IMAGEHLP_MODULE module = {};
    module.SizeOfStruct = sizeof module;
    EXPECT_FALSE(SymGetModuleInfo(GetCurrentProcess(), 0x10, &module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(SymGetModuleBase(GetCurrentProcess(), 0x10), 0u);
}

// Walks from a captured context and answers the frames' function names.
__attribute__((noinline)) std::vector<std::string> WalkHere()
{
    CONTEXT context;
    RtlCaptureContext(&context);
    std::vector<std::string> names;
    // StackWalk keeps its progress in frame and context, so both must carry over from one step to
    // the next. Being static, the frame still holds the previous walk when the function is called
    // again, hence the clearing.
    static STACKFRAME frame;
    memset(&frame, 0, sizeof frame);
    SymSetOptions(SYMOPT_UNDNAME);
    // The bound stops a walk that would never reach an outermost frame.
    for (int i = 0; i < 100; ++i)
    {
        if (!StackWalk(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), GetCurrentThread(), &frame, &context, nullptr,
                       SymFunctionTableAccess, SymGetModuleBase, nullptr))
        {
            // A marker in the list, so that the test can tell a walk that broke off from one that
            // reached the end.
            names.push_back("<failed>");
            break;
        }
        struct
        {
            IMAGEHLP_SYMBOL symbol;
            char room[1024];
        } r = {};
        r.symbol.SizeOfStruct = sizeof r.symbol;
        r.symbol.MaxNameLength = sizeof r.room;
        DWORD64 displacement = 0;
        // A frame without a symbol is entered as a question mark and the walk goes on, so
        // positions in the list still match frames.
        names.push_back(SymGetSymFromAddr(GetCurrentProcess(), frame.AddrPC.Offset, &displacement, &r.symbol)
                            ? r.symbol.Name
                            : "?");
        // A zero return address means that no caller is left. The test comes after the name is
        // stored, so the outermost frame is in the list too.
        if (frame.AddrReturn.Offset == 0)
            break;
    }
    return names;
}

// Needs a frame of its own between WalkHere and Outer: inlined, or left through a tail call, it
// would be missing from the second place in the walk.
__attribute__((noinline)) std::vector<std::string> Middle()
{
    std::vector<std::string> names = WalkHere();
    asm volatile("" ::: "memory");  // keeps the call from being a tail call
    return names;
}

__attribute__((noinline)) std::vector<std::string> Outer()
{
    std::vector<std::string> names = Middle();
    asm volatile("" ::: "memory");
    return names;
}

TEST_F(Symbols, TheWalkGoesFromTheCapturedFrameOutwardToTheStacksEnd)
{
    std::vector<std::string> names = Outer();
    // Three known functions and at least one caller beyond them; the assertion also guards the
    // indexing below.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "(anonymous namespace)::WalkHere");
    EXPECT_EQ(names[1], "(anonymous namespace)::Middle");
    EXPECT_EQ(names[2], "(anonymous namespace)::Outer");
    EXPECT_NE(names.back(), "<failed>") << "the walk ends at a frame without a caller";
    bool sawMain = false;
    for (const std::string& n : names)
        sawMain = sawMain || n == "main";
    EXPECT_TRUE(sawMain);

    STACKFRAME frame = {};
    CONTEXT context = {};
    // A machine type other than AMD64 is refused with an error, even though the other handles are
    // good.
    EXPECT_FALSE(StackWalk(0x14c, GetCurrentProcess(), GetCurrentThread(), &frame, &context, nullptr, nullptr,
                           nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(MemoryStatus, FiguresOfTheSystemAndTheProcess)
{
    MEMORYSTATUSEX status = {};
    // The length must be filled in before the call; the 8 set further down is too short for the
    // structure and makes it fail.
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
    // 2 to the power 47 bytes, 128 TiB, is the user half of the address space on x86-64 with
    // four-level page tables.
    EXPECT_EQ(status.ullTotalVirtual, 1ull << 47);
    EXPECT_LT(status.ullAvailVirtual, status.ullTotalVirtual);
    status.dwLength = 8;
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
