/*
 * Checks how script files are loaded, listed, run and reloaded, both through a Scriptlet directly
 * and through the script server. The fixture ScriptFiles works on plain files in a folder of its
 * own, while ScriptDataSources puts its own directory and pack in place of the kernel's data
 * sources. Both restart the server first, so a test begins with a new scripts list. Scripts count
 * or mark their runs in Lua globals, which lets a test tell loading, which leaves the global
 * alone, from running, which changes it. A listed script runs from the copy in memory until a
 * reload reads the file again.
 */
#include "ScriptTestSupport.h"
#include "core/DataSources.h"
#include "script/Scriptlet.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

using test::Eval;
using test::EvalString;
using test::Number;
using test::RunOk;
using test::Server;

namespace {

// Script names are keys in lower case; the folder's own name must be too,
// so that reloading by key finds the files.
class ScriptFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh state: the scripts list of earlier tests names files that
        // are gone.
        Server()->done();
        ASSERT_EQ(Server()->init(), 0);
        // The process id keeps parallel test processes apart and the serial number keeps the tests
        // of one process apart.
        static int serial = 0;
        m_dir = "/tmp/pvscripts-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        mkdir(m_dir.c_str(), 0700);
    }
    // The files go first, because rmdir removes only an empty folder. A file that a test has
    // already deleted just makes remove fail, and that result is ignored.
    void TearDown() override
    {
        for (const std::string& f : m_files)
            remove(f.c_str());
        rmdir(m_dir.c_str());
    }
    // Records the path so that TearDown can delete it. Tests that rewrite the same file later call
    // test::WriteFile directly, since the path is already recorded.
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = m_dir + "/" + name;
        test::WriteFile(path, text);
        m_files.push_back(path);
        return path;
    }
    std::string Missing() const { return m_dir + "/missing.lua"; }

    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(ScriptFiles, ANewScriptletRunsNothing)
{
    Scriptlet s;
    EXPECT_FALSE(s.IsLoaded());
    EXPECT_EQ(s.GetStatus(), SCRIPT_ERROR_UNKNOWN);
    EXPECT_EQ(s.Execute("never"), SCRIPT_ERROR_UNKNOWN);
}

TEST_F(ScriptFiles, LoadReadsTheWholeFileWithoutRunningIt)
{
    std::string path = Write("a.lua", "loaded_a = (loaded_a or 0) + 1");
    RunOk("loaded_a = nil");
    Scriptlet s;
    ASSERT_EQ(s.Load(path.c_str()), 0);
    EXPECT_TRUE(s.IsLoaded());
    EXPECT_EQ(s.GetSize(), 30);
    // The string is built from pointer and size, so the check does not depend on a terminating
    // zero.
    EXPECT_EQ(std::string(s.GetText(), s.GetSize()), "loaded_a = (loaded_a or 0) + 1");
    EXPECT_EQ(test::Type("loaded_a"), LUA_TNIL);
    // The first run turns nil into 0 + 1 = 1 and the second gives 2. The name passed here is in
    // upper case, yet the current chunk is reported below in lower case.
    EXPECT_EQ(s.Execute("A.lua"), 0);
    EXPECT_EQ(s.Execute("A.lua"), 0);
    EXPECT_EQ(Number("loaded_a"), 2);
    EXPECT_EQ(Server()->GetCurrentChunk(), "a.lua");
}

TEST_F(ScriptFiles, AFailedReloadLeavesTheScriptletNotLoaded)
{
    std::string path = Write("b.lua", "x = 1");
    Scriptlet s;
    ASSERT_EQ(s.Load(path.c_str()), 0);
    test::KernelLog log;
    // A failed load does not fall back on the earlier text: the size drops to 0 and Execute
    // answers as it does for a scriptlet that was never loaded.
    EXPECT_EQ(s.Load(Missing().c_str()), SCRIPT_ERROR_FILE);
    EXPECT_TRUE(log.Contains("Could not open script file " + Missing()));
    EXPECT_FALSE(s.IsLoaded());
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.Execute("b"), SCRIPT_ERROR_UNKNOWN);
    // The file layer does not open a folder as a file.
    EXPECT_EQ(s.Load(m_dir.c_str()), SCRIPT_ERROR_FILE);
    EXPECT_TRUE(log.Contains("Could not open script file " + m_dir));
    // A file that opens but does not read whole.
    {
        // The braces confine the fault to this one load. Hits confirms that a read really met it,
        // so the failure comes from reading and not from opening, and the log has a different
        // message for it.
        test::FileFault fault(FILECALL_READ, "b.lua", 30 /* ERROR_READ_FAULT */, 2);
        EXPECT_EQ(s.Load(path.c_str()), SCRIPT_ERROR_FILE);
        EXPECT_GE(fault.Hits(), 1);
    }
    EXPECT_TRUE(log.Contains("Could not read script file " + path));
    EXPECT_FALSE(s.IsLoaded());
    EXPECT_EQ(s.GetText(), nullptr);
}

TEST_F(ScriptFiles, AnEmptyFileLoadsAndRuns)
{
    std::string path = Write("empty.lua", "");
    Scriptlet s;
    ASSERT_EQ(s.Load(path.c_str()), 0);
    // A size of 0 does not by itself mean a failed load; the status tells the two apart.
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.Execute("empty"), 0);
}

TEST_F(ScriptFiles, TheScriptsListLoadsOnceAndRunsOnRequest)
{
    std::string path = Write("list.lua", "list_runs = (list_runs or 0) + 1");
    RunOk("list_runs = 0");
    ASSERT_EQ(Server()->addScript(path.c_str()), 0);
    EXPECT_EQ(Number("list_runs"), 0);
    std::string key = path;
    // The server lists scripts under names with backslashes, so /tmp/x/list.lua is found as
    // \tmp\x\list.lua. The path is in lower case already and needs no further change.
    for (char& c : key)
        if (c == '/')
            c = '\\';
    ASSERT_EQ(Server()->GetScripts().count(key.c_str()), 1u);

    // The listed copy runs, even after the file changed on disk.
    test::WriteFile(path, "list_runs = 100");
    EXPECT_EQ(Server()->executeScriptFile(path.c_str()), 0);
    EXPECT_EQ(Number("list_runs"), 1);
    EXPECT_EQ(Server()->GetCurrentChunk(), key.c_str());
    // A second add leaves the entry alone.
    EXPECT_EQ(Server()->addScript(path.c_str()), 0);
    EXPECT_EQ(Server()->executeScriptFile(path.c_str()), 0);
    // The file on disk says list_runs = 100 by now, so a count of 2 shows that the second add did
    // not read it again.
    EXPECT_EQ(Number("list_runs"), 2);

    // Reloading goes by the key exactly.
    EXPECT_EQ(Server()->reloadScript(path.c_str()), SCRIPT_ERROR_UNKNOWN);
    EXPECT_EQ(Server()->reloadScript(key.c_str()), 0);
    EXPECT_EQ(Server()->executeScriptFile(path.c_str()), 0);
    EXPECT_EQ(Number("list_runs"), 100);

    test::WriteFile(path, "list_runs = 200");
    EXPECT_EQ(Server()->reloadAllScripts(), 0);
    // Still 100 and not 200: reloading replaces the listed text but does not run it.
    EXPECT_EQ(Number("list_runs"), 100);
    remove(path.c_str());
    EXPECT_EQ(Server()->reloadAllScripts(), SCRIPT_ERROR_FILE);
    EXPECT_EQ(Server()->addScript(Missing().c_str()), SCRIPT_ERROR_FILE);
    EXPECT_EQ(Server()->GetScripts().count(CStr(Missing().c_str())), 0u);
}

TEST_F(ScriptFiles, AnUnlistedFileRunsOnceAndItsFailureIsLogged)
{
    std::string good = Write("good.lua", "unlisted = 'ran'");
    std::string bad = Write("bad.lua", "\nerror('bad file')");
    EXPECT_EQ(Server()->executeScriptFile(good.c_str()), 0);
    EXPECT_EQ(test::String("unlisted"), "ran");
    EXPECT_EQ(Server()->GetScripts().count(CStr(good.c_str())), 0u);

    test::KernelLog log;
    // The run-time status reaches the caller as well as the log, so a caller can react without
    // reading messages.
    EXPECT_EQ(Server()->executeScriptFile(bad.c_str()), SCRIPT_ERROR_RUNTIME);
    EXPECT_TRUE(log.Contains("run-time script error"));
    EXPECT_TRUE(log.Contains("bad file"));
    EXPECT_EQ(Server()->executeScriptFile(Missing().c_str()), SCRIPT_ERROR_FILE);
}

TEST_F(ScriptFiles, ScriptsReachTheListThroughTheServerObject)
{
    std::string inner = Write("inner.lua", "inner_ran = true");
    RunOk("inner_ran = false server = GET_GLOBAL_OBJECT('script server')");
    // The path can stand between single quotes unescaped because it holds neither quotes nor
    // backslashes.
    RunOk("s1 = server:addScript('" + inner + "') ");
    EXPECT_EQ(Number("s1"), 0);
    EXPECT_EQ(EvalString("tostring(inner_ran)"), "false");
    RunOk("s2 = server:executeScriptFile('" + inner + "')");
    EXPECT_EQ(Number("s2"), 0);
    EXPECT_EQ(EvalString("tostring(inner_ran)"), "true");
    // Four backslashes in C++ become two in the Lua text, which Lua reads as one, so the server
    // receives NOT\THERE.lua.
    EXPECT_EQ(Eval("server:reloadScript('NOT\\\\THERE.lua')"), SCRIPT_ERROR_UNKNOWN);
    EXPECT_EQ(Eval("server:reloadAllScripts()"), 0);
    RunOk("inner_ran = false EXECUTE_SCRIPT('" + inner + "')");
    EXPECT_EQ(EvalString("tostring(inner_ran)"), "true");
    // select('#', ...) counts the values a call returns, so 0 means that dumpStack returns none,
    // not even nil.
    EXPECT_EQ(Eval("select('#', server:dumpStack())"), 0);
    // The number 5 is refused, although Lua's own string conversion would accept a number.
    EXPECT_NE(test::RunError("EXECUTE_SCRIPT(5)").find("string expected"), std::string::npos);
}

}  // namespace

// ---- through the data sources

namespace {

// A data tree whose folders are spelt in mixed case on disk and a packed
// archive, served by data sources of the test's own that stand in for the
// kernel's while the test runs; the working directory is the tree's top.
class ScriptDataSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Server()->done();
        ASSERT_EQ(Server()->init(), 0);
        // Parents come before children, because mkdir creates one level at a time.
        for (const char* d : {"data", "data/Scripts", "data/Scripts/Mixed"})
            mkdir(m_dir.file(d).c_str(), 0700);
        test::WriteFile(m_dir.file("data/Scripts/Mixed/Foo.lua"), "mixed_runs = (mixed_runs or 0) + 1");
        test::WriteFile(m_dir.file("data/Scripts/Mixed/Bar.lua"), "unlisted_mixed = 'ran'");
        test::PackEntrySpec entry;
        entry.name = "data/scripts/packed.lua";
        entry.bytes = "packed_runs = (packed_runs or 0) + 1";
        entry.compress = true;
        test::WriteFile(m_dir.file("scripts.gdp"), test::BuildPack({entry}));
        // The working directory has to change before the sources are added, since "data" and
        // "scripts.gdp" are relative names resolved from the top of the tree.
        m_cwd.reset(new test::WorkingDir(m_dir.path()));
        ASSERT_EQ(m_sources.AddDirectory("data", "*.*", true), 0);
        ASSERT_EQ(m_sources.AddPack("scripts.gdp"), 0);
        m_saved = g_Kernel->m_dataSources;
        g_Kernel->m_dataSources = &m_sources;
        RunOk("mixed_runs = nil packed_runs = nil unlisted_mixed = nil");
    }
    void TearDown() override
    {
        // The scriptlets were read already; nothing stays open in the pack.
        Server()->done();
        Server()->init();
        // m_sources is destroyed with the fixture, so the kernel must get its own pointer back
        // before that or it would be left dangling.
        g_Kernel->m_dataSources = m_saved;
        // Leaves the tree before m_dir is destroyed.
        m_cwd.reset();
    }

    test::TempDir m_dir;
    std::unique_ptr<test::WorkingDir> m_cwd;
    DataSources m_sources;
    DataSources* m_saved = nullptr;
};

TEST_F(ScriptDataSources, AListedScriptInAMixedCaseFolderLoadsReloadsAndRuns)
{
    // The key is in lower case while the folders and the file on disk are in mixed case, so
    // loading succeeds only if the data sources match names without regard to case.
    const char* key = "data\\scripts\\mixed\\foo.lua";
    ASSERT_EQ(Server()->addScript(key), 0);
    ASSERT_EQ(Server()->GetScripts().count(CStr(key)), 1u);
    // Any spelling of the name finds the listed copy.
    EXPECT_EQ(Server()->executeScriptFile("Data/Scripts/Mixed/FOO.lua"), 0);
    EXPECT_EQ(Number("mixed_runs"), 1);

    test::WriteFile(m_dir.file("data/Scripts/Mixed/Foo.lua"), "mixed_runs = 100");
    EXPECT_EQ(Server()->reloadScript(key), 0);
    EXPECT_EQ(Server()->executeScriptFile(key), 0);
    EXPECT_EQ(Number("mixed_runs"), 100);

    test::WriteFile(m_dir.file("data/Scripts/Mixed/Foo.lua"), "mixed_runs = 200");
    EXPECT_EQ(Server()->reloadAllScripts(), 0);
    EXPECT_EQ(Number("mixed_runs"), 100) << "a reload does not run";
    EXPECT_EQ(Server()->executeScriptFile(key), 0);
    EXPECT_EQ(Number("mixed_runs"), 200);

    // An unlisted file of the folder runs by its key too.
    EXPECT_EQ(Server()->executeScriptFile("data\\scripts\\mixed\\bar.lua"), 0);
    EXPECT_EQ(test::String("unlisted_mixed"), "ran");
}

TEST_F(ScriptDataSources, AScriptInsideAPackedArchiveLoadsAndRuns)
{
    Scriptlet s;
    ASSERT_EQ(s.Load("data\\scripts\\packed.lua"), 0);
    // The entry was packed with compression, so equal text shows that the scriptlet holds the
    // unpacked bytes and their unpacked size.
    EXPECT_EQ(std::string(s.GetText(), s.GetSize()), "packed_runs = (packed_runs or 0) + 1");

    ASSERT_EQ(Server()->addScript("Data\\Scripts\\Packed.lua"), 0);
    EXPECT_EQ(Server()->executeScriptFile("data/scripts/packed.lua"), 0);
    EXPECT_EQ(Number("packed_runs"), 1);
    EXPECT_EQ(Server()->reloadAllScripts(), 0);
    EXPECT_EQ(Server()->executeScriptFile("data\\scripts\\packed.lua"), 0);
    // The reload in between neither runs the script nor resets its global: the count goes from nil
    // to 1 on the first run and to 2 on this one.
    EXPECT_EQ(Number("packed_runs"), 2);
}

TEST_F(ScriptDataSources, ANameNoSourceServesIsNotOpened)
{
    test::KernelLog log;
    Scriptlet s;
    // The log repeats the name as it was passed in, backslashes included. Loading, adding and
    // executing report the same file error.
    EXPECT_EQ(s.Load("data\\scripts\\none.lua"), SCRIPT_ERROR_FILE);
    EXPECT_TRUE(log.Contains("Could not open script file data\\scripts\\none.lua"));
    EXPECT_EQ(Server()->addScript("data\\scripts\\none.lua"), SCRIPT_ERROR_FILE);
    EXPECT_EQ(Server()->executeScriptFile("data\\scripts\\none.lua"), SCRIPT_ERROR_FILE);
}

}  // namespace
