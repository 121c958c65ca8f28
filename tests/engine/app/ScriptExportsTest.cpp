/*
 * Checks the text that describes script-visible functions and classes, from one function's line up
 * to a whole dump on disk. The string tests compare the returned text with literals, while the
 * dump tests write through an open FileProxy and read the result back by path. The fixture
 * prepares the shared class records before each test. The last test registers those same records
 * with the kernel and swaps its release function, so it has to undo both before it ends.
 */
#include "app/ScriptExports.h"

#include "ExportFixtures.h"
#include "core/BuildText.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "file/FileObject.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Only the first @BUILD@ is replaced, 7 being the marker's length; a golden without the marker
// comes back as read.
std::string Golden(const char* name)
{
    std::string text = test::ReadFile(std::string(PV_TEST_DATA) + "/appcmds/" + name);
    size_t at = text.find("@BUILD@");
    if (at != std::string::npos)
        text.replace(at, 7, GetBuildText());
    return text;
}

// Covers both extremes, an entry with a result and help and one with nothing set. The dump tests
// pass this map too, so a change here also changes what the golden files must hold.
ScriptServer::GlobalFunctionMap TwoFunctions()
{
    ScriptServer::GlobalFunctionMap functions;
    // Indexing creates the entry, and the reference lets the next lines fill it in place.
    ScriptGlobalFunctionInfo& named = functions[CStr("GetComputerName")];
    named.m_resultType = "const char*";
    named.m_help = "returns network name for the current computer";
    functions[CStr("Abc")];  // no result, arguments or help
    return functions;
}

// A file object of the data sources opened for writing at path.
std::unique_ptr<FileProxy> OpenForWriting(const std::string& path)
{
    std::unique_ptr<FileProxy> file(g_Kernel->GetDataSources()->CreateFile());
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(file->Open(path.c_str(), FILE_MODE_WRITE)) << path;
    return file;
}

class ScriptExports : public ::testing::Test
{
protected:
    void SetUp() override { test::PrepareExportFixtures(); }

    // The fixture classes in name order.
    rtClass* m_classes[3] = {&test::g_fxDerived, &test::g_fxEmpty, &test::g_fxRoot};
    test::TempDir m_dir;
};

// ---- the description line

struct LineCase
{
    const char* name;
    const char* result;
    const char* arguments;
    const char* help;
    const char* expected;
};

// Needs no fixture state: each case feeds four strings to one call, so a failure names the part of
// the line that went wrong.
class DescriptionLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(DescriptionLine, JoinsItsParts)
{
    const LineCase& c = GetParam();
    EXPECT_STREQ(c.expected, DescribeScriptFunction("Name", c.result, c.arguments, c.help).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionLine,
    ::testing::Values(LineCase{"Nothing", "", "", "", "??? Name()"},
                      LineCase{"NullTexts", nullptr, nullptr, nullptr, "??? Name()"},
                      LineCase{"Result", "int", "", "", "int Name()"},
                      LineCase{"Arguments", "", "int a", "", "??? Name( int a )"},
                      LineCase{"Help", "", "", "says hi", "??? Name()   /* says hi */"},
                      LineCase{"All", "void", "float x, float y", "moves", "void Name( float x, float y )   /* moves */"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(GlobalFunctionLine, TheComputerNameExample)
{
    ScriptServer::GlobalFunctionMap functions = TwoFunctions();
    EXPECT_STREQ("const char* GetComputerName()   /* returns network name for the current computer */",
                 DumpGlobalFunctions(functions, "GetComputerName").c_str());
    EXPECT_STREQ("??? Abc()", DumpGlobalFunctions(functions, "Abc").c_str());
    EXPECT_STREQ("", DumpGlobalFunctions(functions, "getcomputername").c_str());
    EXPECT_STREQ("", DumpGlobalFunctions(functions, "").c_str());
}

// ---- classes

TEST_F(ScriptExports, ClassDescriptions)
{
    EXPECT_STREQ("Class FxRoot\n{\n\t[M] const char* GetName()\n}", DumpClassExports(&test::g_fxRoot).c_str());
    EXPECT_STREQ("Class FxEmpty : public FxRoot\n{\n\t[Empty export table so far]\n}",
                 DumpClassExports(&test::g_fxEmpty).c_str());
    EXPECT_STREQ("Class FxDerived : public FxRoot\n{\n"
                 "\t[M] void Move( const CVector& to )   /* moves the object */\n"
                 "\t[N] ??? Sum( int a, int b )\n"
                 "\tint Odd()   /* unknown kind */\n}",
                 DumpClassExports(&test::g_fxDerived).c_str());
    EXPECT_STREQ("", DumpClassExports(nullptr).c_str());
}

TEST_F(ScriptExports, AClassWithoutATableReadsAsEmpty)
{
    // Every pointer after the name is null, so the header has no ": public" part and the body
    // falls back to the placeholder line that FxEmpty gets.
    rtClass bare = {"Bare", 0, nullptr, nullptr, -1, nullptr, 0};
    EXPECT_STREQ("Class Bare\n{\n\t[Empty export table so far]\n}", DumpClassExports(&bare).c_str());
}

// ---- the whole dump

struct DumpCase
{
    const char* name;
    bool skipEmpty;
    const char* golden;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ScriptExports.
class DumpModes : public ScriptExports, public ::testing::WithParamInterface<DumpCase>
{
};

TEST_P(DumpModes, WritesTheGolden)
{
    const DumpCase& c = GetParam();
    std::string path = m_dir.file("exports.txt");
    std::unique_ptr<FileProxy> file = OpenForWriting(path);
    EXPECT_EQ(1, WriteScriptExports(*file, c.skipEmpty, m_classes, 3, TwoFunctions()));
    // The file object is still alive here, so the dump must have put the finished text at the path
    // before it returned.
    EXPECT_EQ(Golden(c.golden), test::ReadFile(path));
}

INSTANTIATE_TEST_SUITE_P(Modes, DumpModes,
                         ::testing::Values(DumpCase{"All", false, "dump_all.txt"},
                                           DumpCase{"SkipEmpty", true, "dump_skip_empty.txt"}),
                         [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

struct FaultCase
{
    const char* name;
    FileCall call;
    const char* pathPart;
};

// The write and close faults match a path containing ~pv and the rename fault matches exports.txt:
// the text goes to a side file first and takes the target's name last, which is why the old
// contents survive each failure.
class DumpFaults : public ScriptExports, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(DumpFaults, AnswerZeroAndKeepTheOldFile)
{
    const FaultCase& c = GetParam();
    std::string path = m_dir.file("exports.txt");
    test::WriteFile(path, "old contents");
    std::unique_ptr<FileProxy> file = OpenForWriting(path);
    {
        // The fault lasts for this block only, so the read of the old contents below runs without
        // it.
        test::FileFault fault(c.call, c.pathPart, ERROR_DISK_FULL);
        EXPECT_EQ(0, WriteScriptExports(*file, false, m_classes, 3, TwoFunctions()));
        // Proves the answer 0 came from the injected fault and not from a call that was never
        // reached.
        EXPECT_GT(fault.Hits(), 0);
    }
    EXPECT_EQ("old contents", test::ReadFile(path));
}

INSTANTIATE_TEST_SUITE_P(Faults, DumpFaults,
                         ::testing::Values(FaultCase{"Write", FILECALL_WRITE, "~pv"},
                                           FaultCase{"Close", FILECALL_CLOSE, "~pv"},
                                           FaultCase{"Rename", FILECALL_MOVE, "exports.txt"}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- from the kernel

int g_releases = 0;
KernelFreeFn g_release = nullptr;

// Counts the call and passes it on, so the memory is still freed by the kernel's own function.
void CountingRelease(void* p, const char* file, int line)
{
    ++g_releases;
    g_release(p, file, line);
}

TEST_F(ScriptExports, KernelClassesInNameOrderAndTheArrayGoesBack)
{
    ASSERT_TRUE(test::EnsureExportNatives());
    for (rtClass* record : m_classes)
        g_Kernel->RegisterClass(record);
    std::string path = m_dir.file("kernel.txt");
    std::string all, skipping;
    // Both passes write to the same path, so each text is read before the next pass opens the file
    // again.
    for (bool skip : {false, true})
    {
        std::unique_ptr<FileProxy> file = OpenForWriting(path);
        g_releases = 0;
        // The original must be saved before the hook goes in, since CountingRelease calls through
        // g_release. The file is opened earlier, which keeps that step out of the count.
        g_release = g_Kernel->m_release;
        g_Kernel->m_release = CountingRelease;
        EXPECT_EQ(1, DumpScriptExports(*file, skip));
        g_Kernel->m_release = g_release;
        EXPECT_GE(g_releases, 1);
        (skip ? skipping : all) = test::ReadFile(path);
    }
    // Comes before the text checks because a failing ASSERT_NE below leaves the test at once and
    // would leave the records registered.
    for (rtClass* record : m_classes)
        g_Kernel->UnregisterClass(record);

    std::string derived = std::string(DumpClassExports(&test::g_fxDerived).c_str()) + "\n\n";
    std::string empty = std::string(DumpClassExports(&test::g_fxEmpty).c_str()) + "\n\n";
    std::string root = std::string(DumpClassExports(&test::g_fxRoot).c_str()) + "\n\n";
    // Name order puts the three together: FxDerived, FxEmpty, FxRoot.
    EXPECT_NE(std::string::npos, all.find(derived + empty + root));
    // With empty classes skipped, FxRoot follows FxDerived directly, without a gap where FxEmpty
    // was.
    EXPECT_NE(std::string::npos, skipping.find(derived + root));
    EXPECT_EQ(std::string::npos, skipping.find("Class FxEmpty"));
    EXPECT_NE(std::string::npos, all.find("Class Object\n{"));
    EXPECT_EQ(std::string::npos, all.find("Class Object : public"));
    // The script server's own globals follow the classes.
    size_t globals = all.find("** Global native functions **\n\n");
    // Fatal, because the position is used below as the start of a search.
    ASSERT_NE(std::string::npos, globals);
    EXPECT_GT(globals, all.find(root));
    EXPECT_NE(std::string::npos, all.find("??? FxBare()\n\nint FxNative( int a )   /* adds one */\n\n", globals));
}

}  // namespace
