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
    std::string Save()
    {
        std::string path = m_dir.file("bindings.lua");
        EXPECT_TRUE(m_impulses.SaveToFile(path.c_str()));
        return test::ReadFile(path);
    }
    bool Load(const std::string& text)
    {
        std::string path = m_dir.file("in.lua");
        test::WriteFile(path, text);
        return m_impulses.LoadFromFile(path.c_str());
    }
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

TEST_F(KeyBindingsFileTest, SavedFileHasTheFixedForm)
{
    EXPECT_EQ("IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\"\n\nIMPULSES:UnbindAll()\n\n", Save());
    m_impulses.BindKey1("Menu", "JOY_X_AXIS_+", "Accel");
    m_impulses.BindKey2("Drive", "KEY_Q", "KEY_Q", "Accel");
    m_impulses.BindKey3("Drive", "KEY_CONTROL", "KEY_C", "KEY_LSHIFT", "Brake");
    m_impulses.BindKey1("Drive", "KEY_W", "Fire");
    m_impulses.BindKey2("Drive", "KEY_CONTROL", "KEY_C", "Fire");
    m_impulses.BindKey2("Drive", "KEY_C", "KEY_CONTROL", "Fire");
    // Emptied by unbinding: the entry stays and writes nothing.
    m_impulses.BindKey1("Drive", "KEY_E", "Zoom");
    m_impulses.UnbindKey1("Drive", "KEY_E", "Zoom");
    EXPECT_EQ(kGolden, Save());
}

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
    m_host.m_posted.clear();
    // No UnbindAll in the file: the old set goes all the same.
    ASSERT_TRUE(Load("IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\"\nIMPULSES:BindKey1(\"Drive\",\"KEY_W\",\"Fire\")\n"));
    EXPECT_TRUE(KeysOf(1).empty());
    EXPECT_EQ(KeyCombinationList({KeyCodeList({17})}), KeysOf(0));
    ASSERT_EQ(1u, m_host.m_posted.size());
    EXPECT_EQ(46, m_host.m_posted[0].type);
    EXPECT_EQ(-1, m_host.m_posted[0].p1);
}

TEST_F(KeyBindingsFileTest, HandWrittenFilesMayUseTheLuaForms)
{
    const char text[] =
        "-- my bindings\r\n"
        "local imp = GET_GLOBAL_OBJECT('IMPULSES')\r\n"
        "--[[ a long\n comment ]] imp:BindKey1('Drive', 'KEY_W', 'Fire');\n"
        "imp:BindKey2(\"Drive\", [[KEY_C]], \"KEY_CONTROL\", \"Copy\") imp:UnbindKey1(\"Drive\",\"KEY_W\",\"Fire\")\n"
        "imp:BindKey1(\"Menu\", \"KEY_\\069\", \"Zoom\", \"extra\")\n";
    ASSERT_TRUE(Load(text));
    EXPECT_TRUE(KeysOf(0).empty());
    EXPECT_EQ(KeyCombinationList({KeyCodeList({46, 261})}), KeysOf(3));
    EXPECT_EQ(KeyCombinationList({KeyCodeList({18})}), KeysOf(6, 1));
}

struct BadFileCase
{
    const char* what;
    const char* text;
    int boundBefore;  // how many of the file's bindings stand afterwards
    const char* logged;
};

TEST_F(KeyBindingsFileTest, BadFilesStopAndReport)
{
    const char* header = "IMPULSES = GET_GLOBAL_OBJECT \"IMPULSES\"\nIMPULSES:BindKey1(\"Drive\",\"KEY_W\",\"Fire\")\n";
    const BadFileCase cases[] = {
        {"unknown method", "IMPULSES:Explode()\nIMPULSES:BindKey1(\"Drive\",\"KEY_C\",\"Fire\")\n", 1,
         "@ 3): run-time script error attempt to call method 'Explode' (a nil value)"},
        {"missing argument", "IMPULSES:BindKey2(\"Drive\",\"KEY_C\",\"Fire\")\n", 1,
         "@ 3): run-time script error bad argument #4 to 'BindKey2'"},
        {"unknown variable", "keys:UnbindAll()\n", 1, "@ 3): run-time script error attempt to index global 'keys'"},
        {"another object", "x = GET_GLOBAL_OBJECT \"console\"\nx:UnbindAll()\n", 1, "attempt to index global 'x'"},
        {"library code", "os.execute(\"touch marker\")\n", 0, "@ 3): syntax error during pre-compilation"},
        {"unfinished string", "IMPULSES:BindKey1(\"Drive\",\"KEY_C\n", 0, "unfinished string"},
        {"number argument", "IMPULSES:BindKey1(\"Drive\",17,\"Fire\")\n", 0, "string expected near '1'"},
    };
    for (const BadFileCase& c : cases)
    {
        test::KernelLog log;
        EXPECT_FALSE(Load(std::string(header) + c.text)) << c.what;
        EXPECT_EQ(static_cast<size_t>(c.boundBefore), KeysOf(0).size()) << c.what;
        EXPECT_TRUE(log.Contains("Key bindings: loading error - (")) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what << ": " << c.logged;
        m_impulses.UnbindAll();
    }
    EXPECT_FALSE(std::filesystem::exists("marker"));
}

TEST_F(KeyBindingsFileTest, MissingProfileFallsBackToDefaults)
{
    m_impulses.m_profileFolder = m_dir.file("profile");
    test::KernelLog log;
    EXPECT_EQ(0, m_impulses.LoadFromProfile());
    EXPECT_TRUE(log.Contains("file not found or could not be read"));
    EXPECT_TRUE(log.Contains("Key bindings: error loading from profile file; load defaults instead"));

    std::filesystem::create_directory(m_impulses.m_profileFolder);
    m_impulses.BindKey1("Drive", "KEY_W", "Fire");
    EXPECT_EQ(1, m_impulses.SaveToProfile());
    EXPECT_TRUE(std::filesystem::exists(m_impulses.m_profileFolder + "/KeyBindings.lua"));
    m_impulses.UnbindAll();
    EXPECT_EQ(1, m_impulses.LoadFromProfile());
    EXPECT_TRUE(log.Contains("Key bindings: were loaded from profile"));
    EXPECT_EQ(1u, KeysOf(0).size());
}

TEST_F(KeyBindingsFileTest, DefaultsFileIsNamedByTheConsoleVariable)
{
    ConsoleVar& path = g_Kernel->GetClient()->pathToDefaultKeyBindings;
    EXPECT_STREQ("data\\scripts\\DefaultKeyBindings.lua", path.GetText().c_str());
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
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1, files);
}

TEST_F(KeyBindingsFileTest, ScriptsBindThroughTheImpulsesObject)
{
    ScriptServer* server = g_Kernel->GetScriptServer();
    ASSERT_NE(nullptr, server);
    ASSERT_EQ(0, server->ExecuteString("local i = GET_GLOBAL_OBJECT('IMPULSES')\n"
                                       "r1 = i:BindKey2('Drive', 'KEY_C', 'KEY_CONTROL', 'Copy')\n"
                                       "r2 = i:BindKey1('Drive', 'KEY_NOPE', 'Copy')\n"
                                       "r3 = i:UnbindKey1('Menu', 'KEY_W', 'Fire')\n"
                                       "i:BindKey3('Drive', 'KEY_A', 'KEY_S', 'KEY_D', 'Zoom')\n",
                                       "bind test"));
    EXPECT_EQ(0, server->ExecuteString("assert(r1 == 1 and r2 == 0 and r3 == 1)", "check"));
    EXPECT_EQ(3, m_impulses.GetImpulseForKeys({261, 46}, 0));
    EXPECT_EQ(6, m_impulses.GetImpulseForKeys({30, 31, 32}, 0));
    ASSERT_EQ(0, server->ExecuteString("GET_GLOBAL_OBJECT('IMPULSES'):UnbindAll()", "unbind test"));
    EXPECT_EQ(-1, m_impulses.GetImpulseForKeys({261, 46}, 0));
}

}  // namespace
