/*
 * Checks how key bindings travel to and from Lua files: the exact text written, the replacement of
 * the old set on load, the Lua a file may use, the errors logged when it fails, and the choice
 * between profile and defaults. The tests save or load through small helpers that work in a
 * temporary directory, then compare the bindings, the posted messages or the log with fixed
 * expectations. Binding object and directory are new for each test, but the kernel with its script
 * server and console variables is shared. For that reason some tests clear a script global first
 * or put a console variable back.
 */
#include "ImpulseFixture.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "script/ScriptServer.h"

#include <filesystem>

namespace {

using test::ImpulseTest;

class KeyBindingsFileTest : public ImpulseTest
{
protected:
    // Writes the current bindings and returns the file's text. The name is fixed, so a later save
    // replaces the earlier one and a test can open the same file again as bindings.lua. The check
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::string Save()
    {
        std::string path = m_dir.file("bindings.lua");
        EXPECT_TRUE(m_impulses.SaveToFile(path.c_str()));
        return test::ReadFile(path);
    }
    // Puts the text into a file of its own, apart from the one Save() writes, and returns the
    // loader's verdict. The name in.lua matters: the LOG case below looks for it in the log.
    bool Load(const std::string& text)
    {
        std::string path = m_dir.file("in.lua");
        test::WriteFile(path, text);
        return m_impulses.LoadFromFile(path.c_str());
    }
    // Impulse and mode are indexes into the fixture's name tables, so KeysOf(1, 1) asks for Brake
    // in mode Menu. Without a mode it asks for Drive.
    KeyCombinationList KeysOf(int impulse, int mode = 0) { return m_impulses.GetKeysForImpulse(impulse, mode); }

    test::TempDir m_dir;
};

// Written by hand from the file's rules: the header, then modes, impulses
// and keys each in ascending order, combinations in binding order.
const char kGolden[] =
    "IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\"\n"
    "\n"
    "IMPULSES:UnbindAll()\n"
    "\n"
    "IMPULSES:BindKey1(\"Drive\",\"KEY_W\",\"Fire\")\n"
    "IMPULSES:BindKey2(\"Drive\",\"KEY_C\",\"KEY_CONTROL\",\"Fire\")\n"
    "IMPULSES:BindKey2(\"Drive\",\"KEY_C\",\"KEY_CONTROL\",\"Fire\")\n"
    "IMPULSES:BindKey3(\"Drive\",\"KEY_LSHIFT\",\"KEY_C\",\"KEY_CONTROL\",\"Brake\")\n"
    "IMPULSES:BindKey1(\"Drive\",\"KEY_Q\",\"Accel\")\n"
    "IMPULSES:BindKey1(\"Menu\",\"JOY_X_AXIS_+\",\"Accel\")\n";

// An object without bindings must still write the header and the UnbindAll line. After that the
// bindings are made out of order, Menu before Drive and Accel before Fire, to show that the saved
// order comes from the sorting and not from the order of the calls.
TEST_F(KeyBindingsFileTest, SavedFileHasTheFixedForm)
{
    EXPECT_EQ("IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\"\n\nIMPULSES:UnbindAll()\n\n", Save());
    m_impulses.BindKey1("Menu", "JOY_X_AXIS_+", "Accel");
    // A key given twice counts once, so this comes back in the golden text as BindKey1 with KEY_Q.
    m_impulses.BindKey2("Drive", "KEY_Q", "KEY_Q", "Accel");
    m_impulses.BindKey3("Drive", "KEY_CONTROL", "KEY_C", "KEY_LSHIFT", "Brake");
    m_impulses.BindKey1("Drive", "KEY_W", "Fire");
    // The same pair in both orders. Each is written with KEY_C (46) before KEY_CONTROL (261), and
    // the second is not merged with the first, so the golden text holds that line twice.
    m_impulses.BindKey2("Drive", "KEY_CONTROL", "KEY_C", "Fire");
    m_impulses.BindKey2("Drive", "KEY_C", "KEY_CONTROL", "Fire");
    // Emptied by unbinding: the entry stays and writes nothing.
    m_impulses.BindKey1("Drive", "KEY_E", "Zoom");
    m_impulses.UnbindKey1("Drive", "KEY_E", "Zoom");
    EXPECT_EQ(kGolden, Save());
}

// Loading must lose neither the order nor the repeated combination. A second binding object reads
// what the first one saved, and its own save has to match byte for byte.
TEST_F(KeyBindingsFileTest, SaveLoadSaveGivesTheSameBytes)
{
    ASSERT_TRUE(Load(kGolden));
    std::string first = Save();
    EXPECT_EQ(kGolden, first);
    test::FakeImpulseHost host;
    test::TestImpulses other(&host);
    other.Init();
    ASSERT_TRUE(other.LoadFromFile(m_dir.file("bindings.lua").c_str()));
    std::string again = m_dir.file("again.lua");
    ASSERT_TRUE(other.SaveToFile(again.c_str()));
    EXPECT_EQ(first, test::ReadFile(again));
    other.Done();
    m_impulses.Init();
}

TEST_F(KeyBindingsFileTest, LoadReplacesTheBindingsAndPostsOneChange)
{
    m_impulses.BindKey1("Drive", "KEY_Q", "Brake");
    // Drops whatever the set-up and the binding above posted, so that the count below belongs to
    // the load alone.
    m_host.m_posted.clear();
    // No UnbindAll in the file: the old set goes all the same.
    ASSERT_TRUE(Load("IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\"\nIMPULSES:BindKey1(\"Drive\",\"KEY_W\",\"Fire\")\n"));
    EXPECT_TRUE(KeysOf(1).empty());
    // Code 17 is KEY_W. It is the only combination of Fire, while Brake (1) has lost the KEY_Q it
    // held before the load.
    EXPECT_EQ(KeyCombinationList({KeyCodeList({17})}), KeysOf(0));
    ASSERT_EQ(1u, m_host.m_posted.size());
    EXPECT_EQ(46, m_host.m_posted[0].type);
    EXPECT_EQ(-1, m_host.m_posted[0].p1);
}

// The text mixes line endings, comments in both forms, a local alias, three kinds of string
// quotes, an optional semicolon and two calls on one line.
TEST_F(KeyBindingsFileTest, HandWrittenFilesMayUseTheLuaForms)
{
    // The doubled backslash leaves \069 for Lua, the decimal escape for the letter E. The last
    // line therefore binds KEY_E (18) to Zoom in mode Menu, and its surplus fourth argument is
    // ignored.
    const char text[] =
        "-- my bindings\r\n"
        "local imp = GET_GLOBAL_OBJECT('IMPULSES')\r\n"
        "--[[ a long\n comment ]] imp:BindKey1('Drive', 'KEY_W', 'Fire');\n"
        "imp:BindKey2(\"Drive\", [[KEY_C]], \"KEY_CONTROL\", \"Copy\") imp:UnbindKey1(\"Drive\",\"KEY_W\",\"Fire\")\n"
        "imp:BindKey1(\"Menu\", \"KEY_\\069\", \"Zoom\", \"extra\")\n";
    ASSERT_TRUE(Load(text));
    // Fire was bound and unbound again inside the file, so no combination is left.
    EXPECT_TRUE(KeysOf(0).empty());
    EXPECT_EQ(KeyCombinationList({KeyCodeList({46, 261})}), KeysOf(3));
    EXPECT_EQ(KeyCombinationList({KeyCodeList({18})}), KeysOf(6, 1));
}

struct BadFileCase
{
    const char* what;
    const char* text;
    // Compared with the combinations of Fire alone. A run-time error leaves the header's KEY_W
    // standing, which gives 1. A syntax error stops the file before any of it runs, which gives 0.
    int boundBefore;  // how many of the file's bindings stand afterwards
    const char* logged;
};

TEST_F(KeyBindingsFileTest, BadFilesStopAndReport)
{
    const char* header = "IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\"\nIMPULSES:BindKey1(\"Drive\",\"KEY_W\",\"Fire\")\n";
    // The argument numbers in the messages leave out the object before the colon. In
    // BindKey2("Drive","KEY_C","Fire") the mode is #1 and the missing impulse is #4; in the
    // BindKey1 case the number 17 is #2.
    const BadFileCase cases[] = {
        {"unknown method", "IMPULSES:Explode()\nIMPULSES:BindKey1(\"Drive\",\"KEY_C\",\"Fire\")\n", 1,
         "@ 3): run-time script error attempt to call method 'Explode' (a nil value)"},
        {"missing argument", "IMPULSES:BindKey2(\"Drive\",\"KEY_C\",\"Fire\")\n", 1,
         "@ 3): run-time script error bad argument #4 to 'BindKey2'"},
        {"unknown variable", "keys:UnbindAll()\n", 1, "@ 3): run-time script error attempt to index global 'keys'"},
        {"another object", "x = GET_GLOBAL_OBJECT \"console\"\nx:UnbindAll()\n", 1, "attempt to index global 'x'"},
        {"library code", "os.execute(\"touch marker\")\n", 1,
         "@ 3): run-time script error attempt to index global 'os' (a nil value)"},
        {"unfinished string", "IMPULSES:BindKey1(\"Drive\",\"KEY_C\n", 0,
         "@ 3): syntax error during pre-compilation unfinished string near '\"KEY_C'"},
        {"number argument", "IMPULSES:BindKey1(\"Drive\",17,\"Fire\")\n", 1,
         "@ 3): run-time script error bad argument #2 to 'BindKey1' (string expected, got number)"},
        {"method called with a dot", "IMPULSES.UnbindAll()\n", 1, "calling 'UnbindAll' on bad self"},
    };
    for (const BadFileCase& c : cases)
    {
        test::KernelLog log;
        EXPECT_FALSE(Load(std::string(header) + c.text)) << c.what;
        EXPECT_EQ(static_cast<size_t>(c.boundBefore), KeysOf(0).size()) << c.what;
        EXPECT_TRUE(log.Contains("Key bindings: loading error - (")) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what << ": " << c.logged;
        // Bindings made before an error stay, so they are removed here and the next case starts
        // from an empty set.
        m_impulses.UnbindAll();
    }
    // The os.execute case would have created this file in the working directory if the command had
    // run.
    EXPECT_FALSE(std::filesystem::exists("marker"));
}

// A bindings file runs as Lua: what Lua allows within the file works; what
// would reach outside it (files, processes, the rest of the engine) is not
// there, and a runaway loop is stopped.
struct LuaFileCase
{
    const char* what;
    const char* text;     // after a header line that binds KEY_W to Fire
    int status;           // 0 loads; else the status the log names
    size_t drive;         // combinations of mode Drive afterwards
    const char* logged;   // a text the log holds afterwards, or null
};

TEST_F(KeyBindingsFileTest, FilesRunAsRestrictedLua)
{
    const char* header = "IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\" IMPULSES:BindKey1(\"Drive\",\"KEY_W\",\"Fire\")\n";
    // Status 3 goes with run-time errors, 4 with syntax errors and 5 with a failed allocation. The
    // header's binding counts in the expected number: the loop adds three keys to it for 4, and
    // the table adds KEY_A and KEY_Z for 3, as the unknown KEY_NOPE returns 0 and binds nothing.
    // After a syntax error the number is 0, because not even the header ran. The loop around pcall
    // shows that a script cannot outlive the stop by catching it.
    const LuaFileCase cases[] = {
        {"a loop", "for _, key in ipairs({'KEY_Q', 'KEY_E', 'KEY_R'}) do IMPULSES:BindKey1('Drive', key, 'Brake') end\n",
         0, 4, nullptr},
        {"LOG", "LOG('bound', 1 + 1, nil)\n", 0, 1, "in.lua[0002]"},
        {"LOG's text", "\nLOG('bound', 1 + 1, nil, {} ~= nil)\n", 0, 1, "bound\t2\tnil\ttrue"},
        {"a local and string functions",
         "local key = string.upper('key_c') .. ''\nlocal mode = ('drive'):gsub('^%l', string.upper)\n"
         "assert(key:len() == 5 and #string.rep('ab', 3) == 6)\nIMPULSES:BindKey1(mode, key, 'Copy')\n",
         0, 2, nullptr},
        {"a result and a table of bindings",
         "local r = IMPULSES:BindKey1('Drive', 'KEY_NOPE', 'Fire')\nassert(r == 0)\n"
         "local t = {Fire = 'KEY_A', Zoom = 'KEY_Z'} for i, k in pairs(t) do IMPULSES:BindKey1('Drive', k, i) end\n",
         0, 3, nullptr},
        {"io.open", "local f = io.open('marker', 'w')\nIMPULSES:BindKey1('Drive', 'KEY_Q', 'Brake')\n", 3, 1,
         "@ 2): run-time script error attempt to index global 'io' (a nil value)"},
        {"os.execute", "os.execute('touch marker')\n", 3, 1, "attempt to index global 'os' (a nil value)"},
        {"an endless loop", "local n = 0\nwhile true do n = n + 1 end\n", 3, 1,
         "@ 3): run-time script error script stopped after more than"},
        {"an endless loop inside pcall", "while true do pcall(function() while true do end end) end\n", 3, 1,
         "script stopped after more than"},
        {"a syntax error", "IMPULSES:BindKey1('Drive' 'KEY_Q', 'Brake')\n", 4, 0,
         "@ 2): syntax error during pre-compilation ')' expected near ''KEY_Q''"},
        {"require", "require('os')\n", 3, 1, "attempt to call global 'require' (a nil value)"},
        {"dofile", "dofile('data/scripts/server.lua')\n", 3, 1, "attempt to call global 'dofile' (a nil value)"},
        {"loadstring", "loadstring('x = 1')()\n", 3, 1, "attempt to call global 'loadstring' (a nil value)"},
        {"load", "load(function() return nil end)\n", 3, 1, "attempt to call global 'load' (a nil value)"},
        {"setfenv", "setfenv(1, {})\n", 3, 1, "attempt to call global 'setfenv' (a nil value)"},
        {"getfenv", "getfenv(0).print('x')\n", 3, 1, "attempt to call global 'getfenv' (a nil value)"},
        {"debug", "debug.getregistry()\n", 3, 1, "attempt to index global 'debug' (a nil value)"},
        {"collectgarbage", "collectgarbage()\n", 3, 1, "attempt to call global 'collectgarbage' (a nil value)"},
        {"the string library behind strings", "getmetatable('').__index.rep = nil\n", 3, 1,
         "attempt to index a nil value"},
        {"another engine object", "local s = GET_GLOBAL_OBJECT('script server')\ns:executeScriptFile('x.lua')\n", 3,
         1, "global object 'script server' is out of reach of this script"},
        {"a file method of the impulses", "IMPULSES:SaveToDefaults()\n", 3, 1,
         "attempt to call method 'SaveToDefaults' (a nil value)"},
        {"a memory hog", "local s = string.rep('x', 200 * 1024 * 1024)\n", 5, 1,
         "memory allocation error not enough memory"},
    };
    g_Kernel->GetScriptServer()->ExecuteString("sandbox_leak = nil string.sandbox_leak = nil", "reset");
    for (const LuaFileCase& c : cases)
    {
        test::KernelLog log;
        bool loaded = Load(std::string(header) + c.text);
        EXPECT_EQ(c.status == 0, loaded) << c.what;
        // Adds up Fire, Brake, Accel, Copy and Zoom in mode Drive. Look (4) and Wheel (5) are not
        // counted, so a new case that binds one of them needs another term here.
        EXPECT_EQ(c.drive, KeysOf(0).size() + KeysOf(1).size() + KeysOf(2).size() + KeysOf(3).size() +
                               KeysOf(6).size())
            << c.what;
        if (c.status)
        {
            // The bracket and colon before the status text tie it to the end of the logged
            // position, as in "@ 3): run-time script error".
            EXPECT_TRUE(log.Contains(std::string("): ") + ScriptServer::GetStatusText(c.status))) << c.what;
        }
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << c.what << ": " << c.logged << "\n"
                                                << ::testing::PrintToString(log.Since());
        }
        m_impulses.UnbindAll();
    }
    EXPECT_FALSE(std::filesystem::exists("marker"));
}

// A file may assign globals, use rawset, alter library tables and set a metatable on _G, and the
// load still succeeds. What it changes is its own environment; the script server's state is then
// asked directly and must show none of it.
TEST_F(KeyBindingsFileTest, AFileChangesNothingOutsideItself)
{
    ScriptServer* server = g_Kernel->GetScriptServer();
    // The global has to be absent beforehand, or the check after the load could fail for a value
    // that the file did not set.
    ASSERT_EQ(0, server->ExecuteString("sandbox_leak = nil", "reset"));
    ASSERT_TRUE(Load("sandbox_leak = 1\nrawset(_G, 'sandbox_leak', 2)\nstring.sandbox_leak = 3\n"
                     "setmetatable(_G, {__index = function() return 4 end})\nmath.floor = nil\n"));
    EXPECT_EQ(0, server->ExecuteString("assert(sandbox_leak == nil and string.sandbox_leak == nil)\n"
                                       "assert(math.floor(1.5) == 1 and getmetatable(_G) == nil)",
                                       "check"));
    // Every file starts from a fresh environment.
    EXPECT_TRUE(Load("assert(sandbox_leak == nil)\nassert(math.floor)\nassert(_G.IMPULSES == IMPULSES)\n"));
}

TEST_F(KeyBindingsFileTest, ErrorsNameTheirLineAcrossBlankLines)
{
    struct Row
    {
        const char* text;
        const char* logged;
    } rows[] = {
        {"\n\n\n\nIMPULSES:Nope()\n", "@ 5): run-time script error attempt to call method 'Nope'"},
        {"\r\n\r\n\r\nIMPULSES:Nope()\r\n", "@ 4): run-time script error"},
        {"-- a comment\n\n--[[ two\nlines ]]\n\nIMPULSES:BindKey1('Drive',\n\n'KEY_Q')\n",
         "@ 6): run-time script error bad argument #3 to 'BindKey1'"},
        {"\n\n\n\n\nIMPULSES:BindKey1(\n", "@ 7): syntax error during pre-compilation"},
        {"\n\n\nerror('stop here')\n", "@ 4): run-time script error stop here"},
    };
    for (const Row& row : rows)
    {
        test::KernelLog log;
        EXPECT_FALSE(Load(row.text)) << row.text;
        EXPECT_TRUE(log.Contains(row.logged)) << row.logged << "\n" << ::testing::PrintToString(log.Since());
    }
}

TEST_F(KeyBindingsFileTest, MissingProfileFallsBackToDefaults)
{
    // The folder does not exist yet, so there is no profile to read.
    m_impulses.m_profileFolder = m_dir.file("profile");
    test::KernelLog log;
    // The result is 0 whenever the profile itself was not loaded. The next test shows that this
    // also holds when the defaults were bound in its place.
    EXPECT_EQ(0, m_impulses.LoadFromProfile());
    EXPECT_TRUE(log.Contains("file not found or could not be read"));
    EXPECT_TRUE(log.Contains("Key bindings: error loading from profile file; load defaults instead"));

    // The folder is made before the save because SaveToFile fails when the target's folder is
    // missing, as a later test checks.
    std::filesystem::create_directory(m_impulses.m_profileFolder);
    m_impulses.BindKey1("Drive", "KEY_W", "Fire");
    EXPECT_EQ(1, m_impulses.SaveToProfile());
    EXPECT_TRUE(std::filesystem::exists(m_impulses.m_profileFolder + "/KeyBindings.lua"));
    // Emptied so that the one binding found at the end can only have come from the profile.
    m_impulses.UnbindAll();
    EXPECT_EQ(1, m_impulses.LoadFromProfile());
    EXPECT_TRUE(log.Contains("Key bindings: were loaded from profile"));
    EXPECT_EQ(1u, KeysOf(0).size());
}

TEST_F(KeyBindingsFileTest, DefaultsFileIsNamedByTheConsoleVariable)
{
    ConsoleVar& path = g_Kernel->GetClient()->pathToDefaultKeyBindings;
    EXPECT_STREQ("data\\scripts\\DefaultKeyBindings.lua", path.GetText().c_str());
    // The variable belongs to the shared client, so its text is kept and put back at the end. The
    // checks in between are all EXPECT, since a failed ASSERT would return before the restore and
    // leave later tests with a path into a deleted directory.
    CStr previous = path.GetText();
    std::string defaults = m_dir.file("defaults.lua");
    path.SetFromString(defaults.c_str(), true);
    m_impulses.BindKey1("Menu", "KEY_ESCAPE", "Brake");
    test::KernelLog log;
    EXPECT_EQ(1, m_impulses.SaveToDefaults());
    EXPECT_TRUE(log.Contains("Key bindings: current bindings were saved as defaults"));
    m_impulses.UnbindAll();
    // A missing profile falls back to these defaults.
    m_impulses.m_profileFolder = m_dir.file("nobody");
    EXPECT_EQ(0, m_impulses.LoadFromProfile());
    EXPECT_TRUE(log.Contains("Key bindings: were bind from defaults"));
    // Code 1 is KEY_ESCAPE, found under Brake (1) in mode Menu (1), just as it was saved to the
    // defaults.
    EXPECT_EQ(KeyCombinationList({KeyCodeList({1})}), KeysOf(1, 1));
    path.SetFromString(previous.c_str(), true);
}

TEST_F(KeyBindingsFileTest, UnwritableTargetIsReportedAndNoTemporaryFileStays)
{
    test::KernelLog log;
    std::string nowhere = m_dir.file("no/such/folder.lua");
    EXPECT_FALSE(m_impulses.SaveToFile(nowhere.c_str()));
    EXPECT_TRUE(log.Contains("cannot open the file fo writing"));
    // Nothing but the target is ever left in the folder.
    Save();
    // The iterator does not descend into subfolders. The one file expected is bindings.lua from
    // Save(), so a leftover temporary file beside it would raise the count to 2.
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1, files);
}

// Scripts run by the server reach the fixture's binding object under the name IMPULSES, and their
// calls show up in its lookups at once.
TEST_F(KeyBindingsFileTest, ScriptsBindThroughTheImpulsesObject)
{
    ScriptServer* server = g_Kernel->GetScriptServer();
    ASSERT_NE(nullptr, server);
    // The results go into globals because the next ExecuteString is a separate chunk and could not
    // see locals. Binding an unknown key gives 0, whereas unbinding a combination that was never
    // bound still gives 1.
    ASSERT_EQ(0, server->ExecuteString("local i = GET_GLOBAL_OBJECT('IMPULSES')\n"
                                       "r1 = i:BindKey2('Drive', 'KEY_C', 'KEY_CONTROL', 'Copy')\n"
                                       "r2 = i:BindKey1('Drive', 'KEY_NOPE', 'Copy')\n"
                                       "r3 = i:UnbindKey1('Menu', 'KEY_W', 'Fire')\n"
                                       "i:BindKey3('Drive', 'KEY_A', 'KEY_S', 'KEY_D', 'Zoom')\n",
                                       "bind test"));
    EXPECT_EQ(0, server->ExecuteString("assert(r1 == 1 and r2 == 0 and r3 == 1)", "check"));
    // KEY_CONTROL (261) comes first here, though the stored combination is sorted as 46, 261. The
    // lookup finds it all the same.
    EXPECT_EQ(3, m_impulses.GetImpulseForKeys({261, 46}, 0));
    EXPECT_EQ(6, m_impulses.GetImpulseForKeys({30, 31, 32}, 0));
    ASSERT_EQ(0, server->ExecuteString("GET_GLOBAL_OBJECT('IMPULSES'):UnbindAll()", "unbind test"));
    EXPECT_EQ(-1, m_impulses.GetImpulseForKeys({261, 46}, 0));
}

}  // namespace
