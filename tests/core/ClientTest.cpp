/*
 * Checks the client in its two roles: owner of the console variables, and go-between for questions
 * about items, ground height and unit properties. The variables are members of the client that its
 * console finds by name. Tests of values build a client of their own, because the kernel's client
 * is shared and may have been changed. Tests of the questions use the kernel's client with an
 * exchanged host, and must put the previous host back at the end.
 */
#include "core/Client.h"

#include "console/ConsoleImp.h"
#include "core/ClientItemsHost.h"
#include "core/Kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// One expected variable. The text serves as both current value and default and is compared letter
// by letter, so the spelling counts: "2.f" stays "2.f" although it reads as 2.0, and "yes" is not
// turned into "true".
struct Row
{
    const char* name;
    int type;
    const char* text;
    bool readOnly;
};

// Rows written down from the variable table, a few from every group.
const Row kRows[] = {
    {"r_d3dVersion", CVAR_INT, "9", true},
    {"r_width", CVAR_INT, "1024", true},
    {"r_fullScreen", CVAR_BOOL, "yes", true},
    {"r_texLodBias", CVAR_FLOAT, "0.0", false},
    {"shaderMacro0", CVAR_STRING, "", false},
    {"shaderMacro7", CVAR_STRING, "", false},
    {"r_graphicalStats_MemOverhead", CVAR_BOOL, "no", false},
    {"g_shadowBlurCoeff", CVAR_FLOAT, "0.0015", false},
    {"consoleScreenSize", CVAR_FLOAT, "0.5", false},
    {"weather_PathToTextures", CVAR_STRING, "data\\weatherTexs\\", false},
    {"levFileName", CVAR_STRING, "", true},
    {"g_shoresMipBias", CVAR_FLOAT, "-2.5", false},
    {"g_forceWaterPSVersion", CVAR_INT, "0", true},
    {"g_contourColor", CVAR_COLOR, "255 0 0 255", false},
    {"snd_SampleRate", CVAR_INT, "44100", true},
    {"video00", CVAR_STRING, "data/video/logosorvik.wmv", false},
    {"video03", CVAR_STRING, "", false},
    {"intro", CVAR_STRING, "", false},
    {"input_baseKeyboardLayot", CVAR_STRING, "00000409", false},
    {"markerColor1", CVAR_COLOR, "0 0 128 0", false},
    {"markerColor8", CVAR_COLOR, "128 128 128 0", false},
    {"markerColor15", CVAR_COLOR, "255 255 255 0", false},
    {"net_GameName", CVAR_STRING, "New game", false},
    {"ai_physicstep_cfm", CVAR_FLOAT, "0.0001", false},
    {"ai_static_obstacles_enabled", CVAR_BOOL, "false", true},
    {"mainMenuLevelName", CVAR_STRING, "data\\maps\\MainMenu.ssl", true},
    {"timer_timestepvalue", CVAR_INT, "40", false},
    {"dbg_floatVar3", CVAR_FLOAT, "0.0", false},
    {"hasServers", CVAR_BOOL, "true", true},
    {"fadingTimeBeforeNextMap", CVAR_FLOAT, "2.f", true},
};

ConsoleImp* ConsoleOf(Client& client)
{
    // An unchecked cast, valid as long as the client's console is a ConsoleImp; the first test
    // confirms that by class name for the kernel's client.
    return static_cast<ConsoleImp*>(client.GetConsole());
}

TEST(Client, KernelHoldsTheClientAndItsConsole)
{
    Client* client = g_Kernel->GetClient();
    ASSERT_NE(client, nullptr);
    Object* named = g_Kernel->FindObject("console");
    ASSERT_NE(named, nullptr);
    // Both sides are compared as Object pointers, so that the same base address is meant on each.
    EXPECT_EQ(named, static_cast<Object*>(client->GetConsole()));
    EXPECT_STREQ(named->GetClassName(), "ConsoleImp");
    EXPECT_TRUE(named->IsKindOf("IConsole"));
    EXPECT_EQ(named->GetRefCount(), 1) << "the client holds the one reference";
    EXPECT_NE(g_Kernel->FindClass("IConsole"), nullptr);
    EXPECT_EQ(client->m_mainWindow, nullptr);
}

TEST(Client, EveryVariableStartsAtItsDefault)
{
    Client fresh;  // the kernel's client may have been changed by other tests
    ConsoleImp* console = ConsoleOf(fresh);
    ASSERT_NE(console, nullptr);
    // The exact size of the table: adding or removing a variable means changing this number and
    // the one at the end of the test. The assert stops before the loop if it differs.
    ASSERT_EQ(console->GetVariableCount(), 274);
    std::set<std::string> names;
    for (int i = 0; i < console->GetVariableCount(); ++i)
    {
        ConsoleVar* var = console->GetVariable(i);
        // An assert, because the default is compared as text right after.
        ASSERT_NE(var->GetDefault(), nullptr) << var->m_name.c_str();
        EXPECT_STREQ(var->GetText().c_str(), var->GetDefault()) << var->m_name.c_str();
        // The flags must equal one of the two values exactly; a combination with other bits fails.
        EXPECT_EQ(var->GetFlags() == CVAR_READONLY || var->GetFlags() == CVAR_NORMAL, true);
        names.insert(var->m_name.c_str());
        if (i > 0)
        {
            // Strictly ascending neighbours allow no equal names either, which the set confirms
            // independently.
            EXPECT_LT(console->GetVariable(i - 1)->m_name, var->m_name) << "listed in name order";
        }
    }
    EXPECT_EQ(names.size(), 274u) << "names are distinct";
}

TEST(Client, TableRowsMatch)
{
    Client fresh;
    ConsoleImp* console = ConsoleOf(fresh);
    for (const Row& row : kRows)
    {
        ConsoleVar* var = console->FindVariable(row.name);
        ASSERT_NE(var, nullptr) << row.name;
        EXPECT_EQ(var->GetType(), row.type) << row.name;
        EXPECT_STREQ(var->GetText().c_str(), row.text) << row.name;
        EXPECT_STREQ(var->GetDefault(), row.text) << row.name;
        EXPECT_EQ(var->IsReadOnly(), row.readOnly) << row.name;
    }
    // One past the last index of each numbered group: markerColor15, shaderMacro7 and video03 are
    // found in the rows above.
    EXPECT_EQ(console->FindVariable("markerColor16"), nullptr);
    EXPECT_EQ(console->FindVariable("shaderMacro8"), nullptr);
    EXPECT_EQ(console->FindVariable("video04"), nullptr);
}

TEST(Client, MembersAreTheRegisteredVariables)
{
    Client fresh;
    ConsoleImp* console = ConsoleOf(fresh);
    // Compares addresses: the console holds the client's own members and not copies, so a value
    // set by name is the one the member returns. The number in a name is the index in the array.
    EXPECT_EQ(console->FindVariable("r_width"), &fresh.r_width);
    EXPECT_EQ(console->FindVariable("shaderMacro3"), &fresh.shaderMacro[3]);
    EXPECT_EQ(console->FindVariable("video01"), &fresh.video[1]);
    EXPECT_EQ(console->FindVariable("markerColor12"), &fresh.markerColor[12]);
    EXPECT_EQ(fresh.r_width.GetInt(), 1024);
    EXPECT_TRUE(fresh.r_fullScreen.GetBool());
    EXPECT_FLOAT_EQ(fresh.fadingTimeBeforeNextMap.GetFloat(), 2.0f);
    // Neighbouring markers can share a colour, so equal values do not identify a variable; the
    // address checks above do.
    EXPECT_EQ(fresh.markerColor[8].GetColor(), fresh.markerColor[7].GetColor());
    EXPECT_EQ(fresh.markerColor[12].GetColor(), 0x00FF0000u);
    // The default text is "255 0 0 255": its two 255s fill the upper two bytes of the value and
    // its zeros the lower two.
    EXPECT_EQ(fresh.g_contourColor.GetColor(), 0xFFFF0000u);
}

TEST(Client, ForcedSetsChangeReadOnlyVariablesPlainSetsDoNot)
{
    Client fresh;
    // The second argument forces the change. Without it a read-only variable keeps both its value
    // and its text, which are checked separately.
    fresh.hasServers.SetFromString("false", false);
    EXPECT_TRUE(fresh.hasServers.GetBool());
    EXPECT_STREQ(fresh.hasServers.GetText().c_str(), "true");
    fresh.hasServers.SetFromString("false", true);
    EXPECT_FALSE(fresh.hasServers.GetBool());
    fresh.levFileName.SetFromString("Empty", true);
    EXPECT_STREQ(fresh.levFileName.GetText().c_str(), "Empty");
    // This variable is not read-only, so an unforced set is enough.
    fresh.r_depthBias.SetInt(2, false);
    EXPECT_EQ(fresh.r_depthBias.GetInt(), 2);
}

TEST(Client, ASecondClientLeavesTheKernelsConsoleNamed)
{
    Object* before = g_Kernel->FindObject("console");
    {
        // Lives only inside the block. The name must still lead to the first console after this
        // client is gone, so neither its construction nor its destruction may touch the entry.
        Client fresh;
        EXPECT_NE(static_cast<Object*>(fresh.GetConsole()), before);
    }
    EXPECT_EQ(g_Kernel->FindObject("console"), before);
}

}  // namespace

namespace {

// Answers from a fixed table and keeps what it was asked.
class RecordingItems : public ClientItemsHost
{
public:
    int GetItemId(const CStr& name) override
    {
        // Each call adds its name, its arguments and a semicolon to one string, so a single
        // comparison checks calls, order and arguments together.
        asked += std::string("id ") + name.c_str() + ";";
        return 0x800003;
    }
    CStr GetItemName(int id) override
    {
        asked += "name " + std::to_string(id) + ";";
        return "lamp";
    }
    float GetGroundHeight(float x, float z) override
    {
        // Cut to whole numbers to keep the record short: 3 and 4 appear without decimals.
        asked += "ground " + std::to_string(int(x)) + " " + std::to_string(int(z)) + ";";
        return 7.5f;
    }
    float GetUnitProperty3008(int id, int sequence) override
    {
        asked += "3008 " + std::to_string(id) + " " + std::to_string(sequence) + ";";
        return 2.0f;
    }
    float GetUnitProperty3009(int id, int sequence) override
    {
        asked += "3009 " + std::to_string(id) + " " + std::to_string(sequence) + ";";
        return 0.25f;
    }
    // Read directly by the test once all the questions have been put.
    std::string asked;
};

TEST(ClientItems, WithoutAHostTheClientAnswersAsWithNoServersAndNoWorld)
{
    Client* client = g_Kernel->GetClient();
    // Hands back the host that was set before, which is kept for restoring it at the end.
    ClientItemsHost* previous = client->SetItemsHost(nullptr);
    // Without a host the empty name still answers the game unit's id, while another name answers
    // -1.
    EXPECT_EQ(ITEM_ID_GAME_UNIT, client->GetItemId(""));
    EXPECT_EQ(-1, client->GetItemId("tank"));
    EXPECT_STREQ("", client->GetItemName(ITEM_ID_GAME_UNIT).c_str());
    EXPECT_FLOAT_EQ(0.0f, client->GetGroundHeight(3, 4));
    EXPECT_FLOAT_EQ(0.0f, client->GetUnitProperty3008(ITEM_ID_GAME_UNIT, 1));
    // The two properties fall back to different values for the same arguments: 0 for the first and
    // -1 for this one.
    EXPECT_FLOAT_EQ(-1.0f, client->GetUnitProperty3009(ITEM_ID_GAME_UNIT, 1));
    client->SetItemsHost(previous);
}

TEST(ClientItems, EveryQuestionGoesToTheHostWithItsArguments)
{
    Client* client = g_Kernel->GetClient();
    RecordingItems items;
    ClientItemsHost* previous = client->SetItemsHost(&items);
    EXPECT_EQ(0x800003, client->GetItemId("glow"));
    EXPECT_STREQ("lamp", client->GetItemName(0x800003).c_str());
    EXPECT_FLOAT_EQ(7.5f, client->GetGroundHeight(3, 4));
    EXPECT_FLOAT_EQ(2.0f, client->GetUnitProperty3008(0x200001, 2));
    EXPECT_FLOAT_EQ(0.25f, client->GetUnitProperty3009(0x200001, 3));
    // Ids are recorded in decimal: 0x800003 is 8388611 and 0x200001 is 2097153.
    EXPECT_EQ("id glow;name 8388611;ground 3 4;3008 2097153 2;3009 2097153 3;", items.asked);
    // Restores the old host while the local one still exists; otherwise the shared client would
    // keep the address of a destroyed object. The result also proves that the local host was in
    // place until now.
    EXPECT_EQ(&items, client->SetItemsHost(previous));
}

}  // namespace
