/*
 * Drives the application's console commands by running command lines and checking their effects.
 * The fixture registers an AppCommands object on a console of its own, with a recording host and
 * device behind it. Run executes a line and returns the text it printed, while posted messages,
 * device calls and report names collect in the host and device for the test to compare. Some
 * fixtures also change the shared kernel's classes, level name or data sources, and undo that in
 * TearDown before the base class releases the console.
 */
#include "app/AppCommands.h"

#include "ExportFixtures.h"
#include "console/ConsoleImp.h"
#include "core/AIParam.h"
#include "core/Client.h"
#include "core/CmdArgs.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "file/FileObject.h"
#include "plugins/RecordingRenderDevice.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Lines;

// One message as the host received it, in a form that can be compared whole. Of the attached value
// just its type is kept, so two messages whose values differ within one type compare equal.
struct Posted
{
    int type, p1, p2, p3, p4;
    std::string text;
    int valueType;

    bool operator==(const Posted& o) const
    {
        return type == o.type && p1 == o.p1 && p2 == o.p2 && p3 == o.p3 && p4 == o.p4 && text == o.text &&
               valueType == o.valueType;
    }
};

// Lets a failed comparison print the fields of a message instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Posted& m)
{
    return out << "{" << m.type << ", " << m.p1 << ", " << m.p2 << ", " << m.p3 << ", " << m.p4 << ", \"" << m.text
               << "\", " << m.valueType << "}";
}

// Quitting is message type 1 with no parameters, no text and an undefined value.
const Posted kQuit = {1, 0, 0, 0, 0, "", AIPARAM_UNDEFINE};

// A mode change is message type 3 with width, height and the full screen flag in the first three
// parameters; the fourth stays 0.
Posted DisplayMode(int width, int height, int fullScreen)
{
    return Posted{3, width, height, fullScreen, 0, "", AIPARAM_UNDEFINE};
}

// Stands in for the application: it carries out nothing and keeps what it was asked. A test sets
// device to null to play an application without a renderer, and reportWritten to choose the answer
// to a models report.
class RecordingHost : public AppCommandHost
{
public:
    void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value) override
    {
        // The text is copied into a std::string, so the record stays valid after the caller's
        // string is gone.
        posted.push_back(Posted{type, p1, p2, p3, p4, text.c_str(), value.GetType()});
    }
    RenderDevice* GetRenderDevice() override { return device; }
    bool WriteModelsReport(const char* fileName) override
    {
        reports.push_back(fileName);
        return reportWritten;
    }

    std::vector<Posted> posted;
    RenderDevice* device = nullptr;
    std::vector<std::string> reports;
    bool reportWritten = true;
};

// A device whose reload and report answers the test chooses; the calls are
// recorded by name with the file name they were given.
class AnsweringDevice : public RecordingRenderDevice
{
public:
    bool ReloadShaders() override
    {
        calls.push_back("ReloadShaders");
        return shadersOk;
    }
    int ReloadTextures() override
    {
        calls.push_back("ReloadTextures");
        return texturesReloaded;
    }
    void RepaintTextures() override { calls.push_back("RepaintTextures"); }
    bool WriteTexturesInfo(const char* fileName) override { return Report("WriteTexturesInfo", fileName); }
    bool WriteVertexBuffersInfo(const char* fileName) override { return Report("WriteVertexBuffersInfo", fileName); }
    bool WriteIndexBuffersInfo(const char* fileName) override { return Report("WriteIndexBuffersInfo", fileName); }

    bool shadersOk = true;
    int texturesReloaded = 0;
    bool reportOk = true;
    std::vector<std::string> calls;

private:
    // The three report methods share this, so their records have one form, such as
    // "WriteTexturesInfo t.txt", and reportOk decides the answer for all three.
    bool Report(const char* name, const char* fileName)
    {
        calls.push_back(std::string(name) + " " + fileName);
        return reportOk;
    }
};

class AppCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_console = static_cast<ConsoleImp*>(ConsoleImp::Create());
        // The fixture holds its own reference, which TearDown releases. That happens before the
        // members are destroyed, so m_commands is still alive when the console is let go.
        m_console->AddRef();
        m_console->Init(1020, 600);  // 100 columns
        m_host.device = &m_device;
        m_commands.Register(m_console);
        // Taken after registration, so anything printed during the setup is not counted as output
        // of the first command.
        m_mark = m_console->GetLastLine();
    }
    void TearDown() override { m_console->Release(); }

    // Runs one console line and answers what it printed.
    Lines Run(const std::string& line)
    {
        m_console->executeCommand(CStr(line.c_str()));
        Lines lines;
        for (int k = m_mark + 1; k <= m_console->GetLastLine(); ++k)
            lines.push_back(m_console->GetLineText(k).c_str());
        // The mark moves on so that the next Run does not return these lines again.
        m_mark = m_console->GetLastLine();
        return lines;
    }
    bool AnyFlag() const
    {
        // Walks the flags up to FLAG_COUNT, so a flag added to the enum before that is covered
        // here too.
        for (int f = 0; f < AppCommands::FLAG_COUNT; ++f)
            if (m_commands.GetFlag(AppCommands::DisplayFlag(f)))
                return true;
        return false;
    }

    ConsoleImp* m_console = nullptr;
    RecordingHost m_host;
    AnsweringDevice m_device;
    AppCommands m_commands{&m_host};
    int m_mark = 0;
};

// ---- registration

TEST_F(AppCommandsTest, RegistersTheTableBesideTheConsolesOwnCommands)
{
    // The console's seven and the application's 23, in byte order of names.
    ASSERT_EQ(30, m_console->GetCommandCount());
    // The names are read in index order, so the comparison checks the console's sorting as well:
    // capitals come before small letters, which puts conCVarList ahead of conClear.
    Lines names;
    for (int i = 0; i < m_console->GetCommandCount(); ++i)
        names.push_back(m_console->GetCommandName(i));
    EXPECT_EQ(names, (Lines{"benchmark", "conCVarList", "conClear", "conCmdList", "conDebug", "conDump", "conExec",
                            "conScript", "descClass", "descExport", "descNative", "exit", "mem_debug",
                            "mem_footprint", "mem_showstats", "quit", "r_ibInfo", "r_reloadShaders",
                            "r_reloadTextures", "r_repainTextures", "r_showDeviceMemStats", "r_showGraphicalStats",
                            "r_showStats", "r_texturesInfo", "r_vbInfo", "r_videomode", "resetFilesystem",
                            "s_modelsInfo", "showCounters", "showProfilers"}));
}

TEST(AppCommandsRegistration, GoesToTheClientsConsole)
{
    Client* client = g_Kernel->GetClient();
    ASSERT_TRUE(client && client->GetConsole());
    ConsoleImp* console = static_cast<ConsoleImp*>(client->GetConsole());
    // The client's console is shared by the process, so the test measures the growth of 23 and not
    // a fixed total.
    int before = console->GetCommandCount();
    // The console keeps pointing at its handlers, so this one outlives it.
    static AppCommands commands;
    // Without an argument the commands register with the client's console, not with one passed in.
    commands.Register();
    EXPECT_EQ(before + 23, console->GetCommandCount());
}

// ---- quitting and the display mode

TEST_F(AppCommandsTest, QuitAndExitPostTheSameMessageAndPrintNothing)
{
    EXPECT_EQ(Run("/quit"), Lines{});
    // The extra word must be ignored: the message is the same as for the plain command.
    EXPECT_EQ(Run("/exit now"), Lines{});
    EXPECT_EQ(m_host.posted, (std::vector<Posted>{kQuit, kQuit}));
}

// One command line and its outcome: either the usage text, with posted left blank and not looked
// at, or exactly one message.
struct VideoCase
{
    const char* name;
    const char* line;
    bool usage;
    Posted posted;
};

class VideoMode : public AppCommandsTest, public ::testing::WithParamInterface<VideoCase>
{
};

TEST_P(VideoMode, TokensDecide)
{
    const VideoCase& c = GetParam();
    Lines output = Run(c.line);
    if (c.usage)
    {
        EXPECT_EQ(output, Lines{"Usage: /videomode <width> <heigth> [<fullscreen>]"});
        // A refused line must not post a message as well as print the usage.
        EXPECT_TRUE(m_host.posted.empty());
    }
    else
    {
        EXPECT_EQ(output, Lines{});
        EXPECT_EQ(m_host.posted, std::vector<Posted>{c.posted});
    }
}

// The full screen token counts when it is the third and last argument. A fourth argument makes the
// command fall back to 0, though width and height are still used. A word in place of a number
// reads as 0, so "wide" fails the size check in the same way as 0 or -800, while 1 by 1 is the
// smallest size that passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoMode,
    ::testing::Values(VideoCase{"NoArguments", "/r_videomode", true, {}},
                      VideoCase{"WidthOnly", "/r_videomode 1024", true, {}},
                      VideoCase{"WidthAndHeight", "/r_videomode 1024 768", false, DisplayMode(1024, 768, 0)},
                      VideoCase{"FullScreen", "/r_videomode 1024 768 1", false, DisplayMode(1024, 768, 1)},
                      VideoCase{"ExtraTokenDropsFullScreen", "/r_videomode 1024 768 1 x", false,
                                DisplayMode(1024, 768, 0)},
                      // Sizes below 1 would make a client of no pixels that
                      // screen conversions divide by.
                      VideoCase{"NotNumbersReadAsZero", "/r_videomode wide 768 yes", true, {}},
                      VideoCase{"AllZero", "/r_videomode 0 0 0", true, {}},
                      VideoCase{"NegativeWidth", "/r_videomode -800 600", true, {}},
                      VideoCase{"NegativeHeight", "/r_videomode 800 -1 1", true, {}},
                      VideoCase{"OnePixel", "/r_videomode 1 1", false, DisplayMode(1, 1, 0)}),
    [](const ::testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.name); });

// ---- the display flags

struct FlagCase
{
    const char* line;
    AppCommands::DisplayFlag flag;
};

class DisplayFlags : public AppCommandsTest, public ::testing::WithParamInterface<FlagCase>
{
};

TEST_P(DisplayFlags, EachCommandTogglesItsOwn)
{
    const FlagCase& c = GetParam();
    // Every flag starts off, so whatever is set after the run came from this command.
    EXPECT_FALSE(AnyFlag());
    EXPECT_EQ(Run(c.line), Lines{});
    // Checks all flags, not just the expected one, so a command that also switched a neighbour
    // would fail. The index is printed with a failure.
    for (int f = 0; f < AppCommands::FLAG_COUNT; ++f)
        EXPECT_EQ(f == c.flag, m_commands.GetFlag(AppCommands::DisplayFlag(f))) << f;
    // The same command a second time must switch its flag off again.
    EXPECT_EQ(Run(c.line), Lines{});
    EXPECT_FALSE(AnyFlag());
    EXPECT_TRUE(m_host.posted.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, DisplayFlags,
                         ::testing::Values(FlagCase{"/mem_showstats", AppCommands::FLAG_MEMORY_STATS},
                                           FlagCase{"/showProfilers", AppCommands::FLAG_PROFILERS},
                                           FlagCase{"/showCounters", AppCommands::FLAG_COUNTERS},
                                           FlagCase{"/r_showStats", AppCommands::FLAG_RENDER_STATS},
                                           FlagCase{"/r_showDeviceMemStats", AppCommands::FLAG_DEVICE_MEMORY_STATS},
                                           FlagCase{"/r_showGraphicalStats", AppCommands::FLAG_GRAPHICAL_STATS}));

TEST_F(AppCommandsTest, MemoryCommandsPrintAndChangeNothing)
{
    EXPECT_EQ(Run("/mem_footprint"), Lines{});
    EXPECT_EQ(Run("/mem_debug"), Lines{});
    EXPECT_FALSE(AnyFlag());
    EXPECT_TRUE(m_host.posted.empty());
    // Nothing may reach the device either, so the two commands are checked on flags, messages and
    // device calls.
    EXPECT_TRUE(m_device.calls.empty());
}

// ---- the renderer's reloads and reports

TEST_F(AppCommandsTest, ReloadShadersReportsTheDevicesAnswer)
{
    EXPECT_EQ(Run("/r_reloadShaders"), Lines{"Reloaded shaders OK"});
    // The device is called in both cases; its answer changes nothing but the line printed.
    m_device.shadersOk = false;
    EXPECT_EQ(Run("/r_reloadShaders"), Lines{"Some errors occured while reloading shaders. See log..."});
    EXPECT_EQ(m_device.calls, (Lines{"ReloadShaders", "ReloadShaders"}));
}

TEST_F(AppCommandsTest, ReloadTexturesReportsTheCount)
{
    // The device's count starts at 0, which has a message of its own.
    EXPECT_EQ(Run("/r_reloadTextures"), Lines{"No textures to reload"});
    m_device.texturesReloaded = 17;
    EXPECT_EQ(Run("/r_reloadTextures"), Lines{"Reloaded 17 textures OK"});
    m_device.texturesReloaded = 1;
    // The wording does not change for a single texture, so 1 still prints "textures".
    EXPECT_EQ(Run("/r_reloadTextures"), Lines{"Reloaded 1 textures OK"});
}

TEST_F(AppCommandsTest, RepaintTexturesPrintsNothing)
{
    EXPECT_EQ(Run("/r_repainTextures"), Lines{});
    // The command is silent, so the device's record is the sole proof that it did its work.
    EXPECT_EQ(m_device.calls, Lines{"RepaintTextures"});
}

// One report command: the line typed, the answer the device gives, the device call expected and
// the line printed. The call is written the way AnsweringDevice records it, method name, space,
// file name.
struct ReportCase
{
    const char* name;
    const char* line;
    bool deviceAnswer;
    const char* call;
    const char* output;
};

class DeviceReports : public AppCommandsTest, public ::testing::WithParamInterface<ReportCase>
{
};

TEST_P(DeviceReports, FileNameAndAnswer)
{
    const ReportCase& c = GetParam();
    // Set before the command runs, since the device gives this answer during the call.
    m_device.reportOk = c.deviceAnswer;
    EXPECT_EQ(Run(c.line), Lines{c.output});
    EXPECT_EQ(m_device.calls, Lines{c.call});
}

// Each report has a default file name for when no argument is given. A name on the line replaces
// it, and a further word, as in "v.txt extra", is ignored. The device's answer picks between the
// two messages and has no effect on the file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceReports,
    ::testing::Values(
        ReportCase{"TexturesDefault", "/r_texturesInfo", true, "WriteTexturesInfo UsedTextures.txt",
                   "Textures info saved ok..."},
        ReportCase{"TexturesNamed", "/r_texturesInfo t.txt", true, "WriteTexturesInfo t.txt",
                   "Textures info saved ok..."},
        ReportCase{"TexturesFailed", "/r_texturesInfo t.txt", false, "WriteTexturesInfo t.txt",
                   "Failed to save textures info..."},
        ReportCase{"VbDefault", "/r_vbInfo", true, "WriteVertexBuffersInfo vb_info.txt",
                   "Vertex buffers info saved ok..."},
        ReportCase{"VbNamed", "/r_vbInfo v.txt extra", true, "WriteVertexBuffersInfo v.txt",
                   "Vertex buffers info saved ok..."},
        ReportCase{"VbFailed", "/r_vbInfo", false, "WriteVertexBuffersInfo vb_info.txt",
                   "Failed to save vertex buffers info..."},
        ReportCase{"IbDefault", "/r_ibInfo", true, "WriteIndexBuffersInfo ib_info.txt",
                   "Index buffers info saved ok..."},
        ReportCase{"IbNamed", "/r_ibInfo i.txt", true, "WriteIndexBuffersInfo i.txt", "Index buffers info saved ok..."},
        ReportCase{"IbFailed", "/r_ibInfo i.txt", false, "WriteIndexBuffersInfo i.txt",
                   "Failed to save index buffers info..."}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST_F(AppCommandsTest, DeviceCommandsWithoutADeviceDoNothing)
{
    // The host now answers null for the device, so each command has to check for that before it
    // makes a call.
    m_host.device = nullptr;
    for (const char* line : {"/r_reloadShaders", "/r_reloadTextures", "/r_repainTextures", "/r_texturesInfo",
                             "/r_vbInfo", "/r_ibInfo", "/benchmark"})
        EXPECT_EQ(Run(line), Lines{}) << line;
    EXPECT_TRUE(m_device.calls.empty());
    // The device keeps two records: calls holds the methods AnsweringDevice overrides, and Log()
    // belongs to the base recorder. Both must stay empty.
    EXPECT_TRUE(m_device.Log().Calls().empty());
}

// ---- the models report

struct ModelsCase
{
    const char* name;
    const char* levelFile;
    const char* line;
    const char* file;
};

class ModelsReport : public AppCommandsTest, public ::testing::WithParamInterface<ModelsCase>
{
protected:
    // The level name lives in the kernel's client, which outlasts the fixture, so it is emptied
    // again for the tests that follow.
    void TearDown() override
    {
        g_Kernel->GetClient()->levFileName.SetFromString("", true);
        AppCommandsTest::TearDown();
    }
};

TEST_P(ModelsReport, DefaultNameFollowsTheLevel)
{
    const ModelsCase& c = GetParam();
    // The default name is worked out when the command runs, so the level name has to be set first.
    g_Kernel->GetClient()->levFileName.SetFromString(c.levelFile, true);
    EXPECT_EQ(Run(c.line), Lines{"Models info saved ok..."});
    EXPECT_EQ(m_host.reports, Lines{c.file});
}

// The default is "models_", the level file's name without folders and last extension, then ".txt".
// So "maps/a.b.xml" loses "maps/" and ".xml" and gives "models_a.b.txt". The mixed-case path comes
// out in lower case, while the bare "LEVEL" keeps its capitals. A name on the line is used as it
// stands, whatever the level.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelsReport,
    ::testing::Values(ModelsCase{"Level", "data\\maps\\r1m1\\level.xml", "/s_modelsInfo", "models_level.txt"},
                      ModelsCase{"MixedCasePath", "Data\\Maps\\R1M1\\Level.XML", "/s_modelsInfo", "models_level.txt"},
                      ModelsCase{"LastDotOnly", "maps/a.b.xml", "/s_modelsInfo", "models_a.b.txt"},
                      ModelsCase{"NoDot", "LEVEL", "/s_modelsInfo", "models_LEVEL.txt"},
                      ModelsCase{"NoLevel", "", "/s_modelsInfo", "models_.txt"},
                      ModelsCase{"Named", "data\\maps\\r1m1\\level.xml", "/s_modelsInfo m.txt", "m.txt"}),
    [](const ::testing::TestParamInfo<ModelsCase>& info) { return std::string(info.param.name); });

TEST_F(AppCommandsTest, ModelsReportThatFails)
{
    // The host still receives the request; its answer alone selects the failure message.
    m_host.reportWritten = false;
    EXPECT_EQ(Run("/s_modelsInfo m.txt"), Lines{"Failed to save models info..."});
}

// ---- usage lines and unknown ids

TEST_F(AppCommandsTest, UsageLinesChangeNothing)
{
    EXPECT_EQ(Run("/r_videomode 800"), Lines{"Usage: /videomode <width> <heigth> [<fullscreen>]"});
    EXPECT_EQ(Run("/descExport"), Lines{"Usage: /descExport <file name> [skip empty? (yes by default)]"});
    EXPECT_EQ(Run("/descNative"), Lines{"Usage: /descNative <native function name>"});
    EXPECT_EQ(Run("/descClass"), Lines{"Usage: /descClass <class name>"});
    // Of these commands r_videomode is the one that posts when its arguments are good, so this
    // shows that the short line stopped before that.
    EXPECT_TRUE(m_host.posted.empty());
}

TEST_F(AppCommandsTest, IdsOutsideTheTableDoNothing)
{
    // Covers a negative id, 22 and one far above the rest.
    for (int id : {-1, 22, 1000})
    {
        std::string name = "bogus" + std::to_string(id);
        // Registered with the real handler under an unused name, so the console passes the unknown
        // id on and AppCommands itself has to ignore it.
        m_console->RegisterCommand(name.c_str(), id, &m_commands);
        EXPECT_EQ(Run("/" + name + " 1 2 3"), Lines{}) << id;
    }
    EXPECT_TRUE(m_host.posted.empty());
    EXPECT_TRUE(m_device.calls.empty());
    EXPECT_TRUE(m_device.Log().Calls().empty());
    EXPECT_FALSE(AnyFlag());
}

// ---- describing the script interface

class Describe : public AppCommandsTest
{
protected:
    // Adds the test classes and natives to the shared kernel. The base set-up comes first because
    // it makes the console, and the records are prepared before the kernel is given them.
    void SetUp() override
    {
        AppCommandsTest::SetUp();
        test::PrepareExportFixtures();
        for (rtClass* record : {&test::g_fxRoot, &test::g_fxEmpty, &test::g_fxDerived})
            g_Kernel->RegisterClass(record);
        ASSERT_TRUE(test::EnsureExportNatives());
    }
    void TearDown() override
    {
        // The records are globals registered in the shared kernel, so they are taken out after
        // each test; otherwise the next SetUp would register them a second time.
        for (rtClass* record : {&test::g_fxRoot, &test::g_fxEmpty, &test::g_fxDerived})
            g_Kernel->UnregisterClass(record);
        AppCommandsTest::TearDown();
    }
};

TEST_F(Describe, Natives)
{
    EXPECT_EQ(Run("/descNative FxNative"), (Lines{"", "Description:", "int FxNative( int a )   /* adds one */", ""}));
    EXPECT_EQ(Run("/descNative FxBare"), (Lines{"", "Description:", "??? FxBare()", ""}));
    EXPECT_EQ(Run("/descNative NoSuchName"), (Lines{"", "Description:", "No such native found...", ""}));
    EXPECT_EQ(Run("/descNative fxnative"), (Lines{"", "Description:", "No such native found...", ""}));
}

TEST_F(Describe, Classes)
{
    // Tabs reach the console as four spaces.
    EXPECT_EQ(Run("/descClass FxEmpty"), (Lines{"", "Description:", "Class FxEmpty : public FxRoot", "{",
                                                "    [Empty export table so far]", "}", ""}));
    EXPECT_EQ(Run("/descClass FxDerived"),
              (Lines{"", "Description:", "Class FxDerived : public FxRoot", "{",
                     "    [M] void Move( const CVector& to )   /* moves the object */", "    [N] ??? Sum( int a, int b )",
                     "    int Odd()   /* unknown kind */", "}", ""}));
    EXPECT_EQ(Run("/descClass fxempty"), (Lines{"", "Description:", "No such class found...", ""}));
    EXPECT_EQ(Run("/descClass NoSuchClass"), (Lines{"", "Description:", "No such class found...", ""}));
}

TEST_F(Describe, ClassNamesMatchByteForByte)
{
    EXPECT_EQ(Run("/descClass object"), (Lines{"", "Description:", "No such class found...", ""}));
    Lines found = Run("/descClass Object");
    // Stops the test here when the output is too short, before found[2] is read. The class line
    // has index 2 because an empty line and "Description:" come first.
    ASSERT_GE(found.size(), 4u);
    EXPECT_EQ(found[2], "Class Object");
}

// One value of the optional second argument and whether classes with empty export tables are then
// left out.
struct ExportCase
{
    const char* name;
    const char* skipToken;  // "" for none
    bool skips;
};

class DescribeExports : public Describe, public ::testing::WithParamInterface<ExportCase>
{
protected:
    test::TempDir m_dir;
};

TEST_P(DescribeExports, SkipFlag)
{
    const ExportCase& c = GetParam();
    std::string path = m_dir.file("out.txt");
    // The space is added together with the token, so the default case runs a line with the path as
    // its sole argument.
    std::string line = "/descExport " + path + (*c.skipToken ? std::string(" ") + c.skipToken : "");
    EXPECT_EQ(Run(line), Lines{"Export description is saved to " + path});
    std::string text = test::ReadFile(path);
    // The header of the file names the mode, so it is checked along with the classes actually
    // listed.
    const char* type = c.skips ? "-== Type\t\t  : Skipping those classes w/ empty export map\n" : "-== Type\t\t  : All\n";
    EXPECT_NE(std::string::npos, text.find(type));
    // FxEmpty exports nothing, so it appears just when nothing is skipped; FxDerived has exports
    // and must appear in both modes.
    EXPECT_EQ(!c.skips, text.find("Class FxEmpty : public FxRoot\n") != std::string::npos);
    EXPECT_NE(std::string::npos, text.find("Class FxDerived : public FxRoot\n"));
}

// Skipping is on without a token and with 1. The word "yes" turns it off just as 0 does.
INSTANTIATE_TEST_SUITE_P(Cases, DescribeExports,
                         ::testing::Values(ExportCase{"Default", "", true}, ExportCase{"One", "1", true},
                                           ExportCase{"Zero", "0", false}, ExportCase{"Yes", "yes", false}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

TEST_F(Describe, ExportsThatCannotBeWrittenKeepTheOldFile)
{
    test::TempDir dir;
    std::string path = dir.file("out.txt");
    test::WriteFile(path, "old contents");
    {
        // Writes fail with a full disk while this object lives. The inner block ends it before the
        // file is read back below.
        test::FileFault fault(FILECALL_WRITE, "~pv", ERROR_DISK_FULL);
        EXPECT_EQ(Run("/descExport " + path), Lines{"Could not create file " + path});
        // Proves that the command ran into the injected failure, and that the message did not come
        // from some other cause.
        EXPECT_GT(fault.Hits(), 0);
    }
    EXPECT_EQ("old contents", test::ReadFile(path));
    // The folder does not exist, so here the file cannot even be created.
    std::string nowhere = dir.file("missing/out.txt");
    EXPECT_EQ(Run("/descExport " + nowhere), Lines{"Could not create file " + nowhere});
}

// ---- reloading the file system

class ResetFilesystem : public AppCommandsTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The data sources are shared through the kernel and the temporary directory is gone by now,
    // so what was loaded from it must be dropped before the next test.
    void TearDown() override
    {
        g_Kernel->GetDataSources()->Unload();
        AppCommandsTest::TearDown();
    }
};

TEST_P(ResetFilesystem, AnOpenPackEntryKeepsReading)
{
    // True reads an uncompressed entry with mapping switched on, false a compressed one with
    // mapping off, so an open entry is tried in both forms.
    bool mapping = GetParam();
    test::TempDir dir;
    test::WorkingDir cwd(dir.path());
    std::string bytes(5000, 'x');
    // The alphabet repeats every 26 bytes, so a read that resumed at the wrong place would show:
    // byte 100 must be 'w', since 100 % 26 is 22.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    test::PackEntrySpec entry;
    entry.name = "inside.txt";
    entry.bytes = bytes;
    entry.compress = !mapping;
    std::filesystem::create_directory(dir.file("data"));
    test::WriteFile(dir.file("data/test.gdp"), test::BuildPack({entry}));
    // The first line of the list is the mapping switch and the next names the pack, relative to
    // the working directory set above.
    test::WriteFile(dir.file("data/datasources.txt"), std::string(mapping ? "1" : "0") + "\ndata/test.gdp\n");
    DataSources* sources = g_Kernel->GetDataSources();
    // The first reset makes the data sources read the list just written, which opens the pack.
    EXPECT_EQ(Run("/resetFilesystem"), Lines{});
    ASSERT_EQ(1u, sources->GetPackCount());

    std::unique_ptr<FileProxy> file(sources->CreateFile());
    ASSERT_TRUE(file->Open("inside.txt", FILE_MODE_READ));
    std::string got(5000, '\0');
    // Stops part of the way in, so the entry is open with its position at 100 when the pack is
    // dropped.
    ASSERT_EQ(100u, file->Read(&got[0], 100));

    // The reloaded list names no pack: the data sources let theirs go.
    test::WriteFile(dir.file("data/datasources.txt"), "0\n");
    EXPECT_EQ(Run("/resetFilesystem"), Lines{});
    EXPECT_EQ(0u, sources->GetPackCount());
    // The remaining 5000 - 100 bytes must still come from the dropped pack, and the compare below
    // covers both reads.
    EXPECT_EQ(4900u, file->Read(&got[100], 4900));
    EXPECT_EQ(bytes, got);
    file->Close();
    // The open file could finish reading, but the name must no longer be found, because the new
    // list has no pack.
    EXPECT_FALSE(sources->FileExists("inside.txt"));
}

// Runs the test for false and for true, the two settings described at its start.
INSTANTIATE_TEST_SUITE_P(Mapping, ResetFilesystem, ::testing::Bool());

}  // namespace
