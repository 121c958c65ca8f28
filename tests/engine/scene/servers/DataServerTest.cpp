/*
 * Runs DataServer through loads, saves and progress displays against nine list servers, one for
 * each slot of the host's server table. The servers write their calls into one shared journal, so
 * a test compares the order of work across servers as a single list of strings. The host records
 * progress lines and drawn rectangles, and its device logs the drawing calls. The fixture installs
 * its host before the test body and puts the previous one back afterwards, since static code such
 * as DrawLoadingBar reaches the device through the installed host.
 */
#include "ServerTestSupport.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/servers/DataServer.h"
#include "scene/servers/ServerHost.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using test::ListServer;

namespace {

// Index i here, list[i] and the slot filled in the fixture's constructor must stay in step: index
// 2 is LightsServer, list[2] and s.lights. The names are also the start of the expected journal
// lines.
const char* const kNames[] = {"AnimatedModelsServer", "StaticModelsServer", "LightsServer",
                              "SpritesServer",        "ParticlesServer",    "SoundsServer",
                              "MusicServer",          "ProjectorsServer",   "DecalsServer"};

class RecordingHost : public ServerHost
{
public:
    // Clearing deviceOn lets a test see what drawing does without a device.
    RenderDevice* GetRenderDevice() override { return deviceOn ? &device : nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    // Of the nine server names only DecalsServer has a caption here; the others fall through to
    // the base class, whose answer is the name followed by MISSING!, as the progress test shows.
    CStr GetString(const char* id) override
    {
        std::string key(id);
        if (key == "Loading")
            return "Loading";
        if (key == "Precaching")
            return "Precaching";
        if (key == "DecalsServer")
            return "decals";
        return ServerHost::GetString(id);
    }
    void Progress(int percent, const char* text) override
    {
        progress.push_back(std::to_string(percent) + " " + text);
    }
    // The corners and texture coordinates alternate: left, top, u0, v0, then right, bottom, u1,
    // v1. The call is also put by name into the device log, so that a test can check its place
    // among the device's own calls.
    void DrawScreenRectUV(float l, float t, float u0, float v0, float r, float b, float u1, float v1,
                          uint32_t colour) override
    {
        char text[160];
        snprintf(text, sizeof text, "%g %g %g %g %g %g %g %g %08X", l, t, u0, v0, r, b, u1, v1, colour);
        device.Log().Add("DrawScreenRectUV");
        rects.push_back(text);
    }

    RecordingRenderDevice device;
    bool deviceOn = true;
    SceneServers servers;
    std::vector<std::string> progress;
    std::vector<std::string> rects;
};

// The list array owns the servers, while the host's slots and the servers' journal pointers merely
// refer to members of this fixture. data is built from host and so must be declared after it.
class DataServerTest : public ::testing::Test
{
protected:
    DataServerTest()
    {
        for (int i = 0; i < 9; ++i)
        {
            list[i].reset(new ListServer);
            // The trailing space separates the tag from the call, giving lines such as
            // "LightsServer RenderItem -4".
            list[i]->tag = std::string(kNames[i]) + " ";
            list[i]->journal = &journal;
        }
        SceneServers& s = host.servers;
        s.animatedModels = list[0].get();
        s.staticModels = list[1].get();
        s.lights = list[2].get();
        s.sprites = list[3].get();
        s.particles = list[4].get();
        s.sounds = list[5].get();
        s.music = list[6].get();
        s.projectors = list[7].get();
        s.decals = list[8].get();
        previous = SetServerHost(&host);
    }
    ~DataServerTest() override { SetServerHost(previous); }

    // The journal of a load in which the servers from first on were only
    // precached, or loaded and precached when loaded says so.
    std::vector<std::string> Expected(const std::vector<bool>& loaded)
    {
        // Each server's precaching follows its own load directly. For {true, false} the result is
        // "AnimatedModelsServer LoadFromXml", "AnimatedModelsServer RenderItem -4",
        // "StaticModelsServer RenderItem -4".
        std::vector<std::string> out;
        for (size_t i = 0; i < loaded.size(); ++i)
        {
            if (loaded[i])
                out.push_back(std::string(kNames[i]) + " LoadFromXml");
            out.push_back(std::string(kNames[i]) + " RenderItem -4");
        }
        return out;
    }

    RecordingHost host;
    std::unique_ptr<ListServer> list[9];
    std::vector<std::string> journal;
    ServerHost* previous = nullptr;
    DataServer data{host};
};

TEST_F(DataServerTest, EveryNamedServerLoadsAndIsPrecachedInTableOrder)
{
    test::KernelLog log;
    std::string file = test::DataFile("all_nine.xml");
    EXPECT_TRUE(data.LoadServers(file.c_str(), false));
    EXPECT_EQ(Expected(std::vector<bool>(9, true)), journal);
    EXPECT_TRUE(log.Contains("Loading Servers: " + file));
    EXPECT_EQ(2, list[0]->GetItemCount());
    EXPECT_EQ(1, list[0]->GetItemByName("TRUCK", true));
    EXPECT_EQ(0, list[8]->GetItemByName("decal", true));
    // No server may keep its progress hook or the hook's user once the load is over.
    for (auto& server : list)
    {
        EXPECT_EQ(nullptr, server->GetProgress());
        EXPECT_EQ(nullptr, server->GetProgressUser());
    }
    // Loading again adds no duplicates.
    EXPECT_TRUE(data.LoadServers(file.c_str(), false));
    EXPECT_EQ(2, list[0]->GetItemCount());
}

TEST_F(DataServerTest, OnlyTheFirstElementOfANameInsideServersIsRead)
{
    EXPECT_TRUE(data.LoadServers(test::DataFile("duplicate.xml").c_str(), false));
    // Just the decals are loaded from this file, yet all nine servers still get the precache
    // request.
    std::vector<bool> loaded(9, false);
    loaded[8] = true;
    EXPECT_EQ(Expected(loaded), journal);
    ASSERT_EQ(1, list[8]->GetItemCount());
    EXPECT_STREQ("first", list[8]->GetItemName(0).c_str());
    EXPECT_EQ(0, list[2]->GetItemCount());
}

TEST_F(DataServerTest, AnElementOutsideServersIsNotRead)
{
    EXPECT_TRUE(data.LoadServers(test::DataFile("outside.xml").c_str(), false));
    EXPECT_EQ(0, list[2]->GetItemCount());
    EXPECT_EQ(1, list[8]->GetItemCount());
}

TEST_F(DataServerTest, AFailingServerStopsTheLoad)
{
    test::KernelLog log;
    list[3]->failLoad = true;
    EXPECT_FALSE(data.LoadServers(test::DataFile("all_nine.xml").c_str(), false));
    // Three flags give six lines, for the first three servers. The sprites' load attempt is then
    // the last line: it gets no precache request, and the servers after it are not reached.
    std::vector<std::string> expected = Expected({true, true, true});
    expected.push_back("SpritesServer LoadFromXml");
    EXPECT_EQ(expected, journal);
    EXPECT_TRUE(log.Contains("Load servers: server SpritesServer failed to load"));
    EXPECT_EQ(nullptr, list[3]->GetProgress());
    // What was loaded before the failure stays; the load is not rolled back.
    EXPECT_EQ(1, list[2]->GetItemCount());
}

TEST_F(DataServerTest, FilesThatCannotBeUsedLoadNothing)
{
    struct Case
    {
        const char* file;
        const char* line;
    };
    const Case cases[] = {
        {"no_such_file.xml", "Load servers: "},
        {"broken.xml", "Load servers: "},
        {"no_servers.xml", "Load servers: cannot find Servers"},
    };
    for (const Case& c : cases)
    {
        test::KernelLog log;
        // The journal is shared by the cases, so it is emptied before each one. It must stay
        // empty: a refused file does not even lead to a precache request.
        journal.clear();
        EXPECT_FALSE(data.LoadServers(test::DataFile(c.file).c_str(), false)) << c.file;
        EXPECT_TRUE(journal.empty()) << c.file;
        EXPECT_TRUE(log.Contains(c.line)) << c.file;
    }
}

TEST_F(DataServerTest, ANullSlotIsSkipped)
{
    host.servers.lights = nullptr;
    EXPECT_TRUE(data.LoadServers(test::DataFile("all_nine.xml").c_str(), false));
    // Eight servers remain, with a load and a precache line each: 8 * 2 = 16.
    EXPECT_EQ(16u, journal.size());
}

TEST_F(DataServerTest, ForwardedProgressCarriesTheLoadingCaption)
{
    EXPECT_TRUE(data.LoadServers(test::DataFile("all_nine.xml").c_str(), false));
    // One line per reference: two animated models, then one for each other
    // server; captions the host does not know come back marked.
    ASSERT_EQ(10u, host.progress.size());
    // The percentage counts the references already done within one server: with two models, 0 of 2
    // gives 0 and 1 of 2 gives 50. A server with a single reference reports just 0.
    EXPECT_EQ("0 Loading AnimatedModelsServerMISSING!", host.progress[0]);
    EXPECT_EQ("50 Loading AnimatedModelsServerMISSING!", host.progress[1]);
    EXPECT_EQ("0 Loading decals", host.progress[9]);
    EXPECT_TRUE(host.device.Log().Calls().empty());
}

TEST_F(DataServerTest, OwnProgressDrawsOneLoadingBarFramePerReference)
{
    // Passing true makes DataServer draw the bar itself instead of calling the host's Progress.
    // One reference is read from this file, so the log holds exactly one frame.
    EXPECT_TRUE(data.LoadServers(test::DataFile("duplicate.xml").c_str(), true));
    const std::vector<std::string> frame = {
        "BeginScene",      "Clear",           "SetDeviceStateB", "SetBlendMode",     "SetAlphaTestRef",
        "SetSamplerState", "SetSamplerState", "SetDeviceModeI",  "VirtualToScreen",  "VirtualToScreen",
        "DrawScreenRectUV", "RestoreDeviceStateB", "EndScene",   "Present",
    };
    EXPECT_EQ(frame, host.device.Log().Names());
    EXPECT_TRUE(host.progress.empty());
    ASSERT_EQ(1u, host.rects.size());
}

TEST_F(DataServerTest, TheLoadingBarGrowsWithThePercentage)
{
    host.device.Log().Clear();
    DataServer::DrawLoadingBar(50, nullptr);
    const std::vector<std::string> corners = host.device.Log().Texts("VirtualToScreen");
    ASSERT_EQ(2u, corners.size());
    // The bar starts at x = 3 and at 50 percent reaches 513.5, a width of 510.5; its top and
    // bottom are 750 and 765.
    EXPECT_EQ("VirtualToScreen(3, 750)", corners[0]);
    EXPECT_EQ("VirtualToScreen(513.5, 765)", corners[1]);
    host.deviceOn = false;
    host.device.Log().Clear();
    DataServer::DrawLoadingBar(10, nullptr);
    EXPECT_TRUE(host.device.Log().Calls().empty());
}

TEST_F(DataServerTest, SaveServersWritesEveryItemInTableOrder)
{
    ASSERT_TRUE(data.LoadServers(test::DataFile("all_nine.xml").c_str(), false));
    test::TempDir dir;
    std::string target = dir.file("servers.xml");
    EXPECT_TRUE(data.SaveServers(target.c_str()));
    // The files are compared as whole text, so element order and formatting count as well as the
    // items.
    EXPECT_EQ(test::ReadFile(test::DataFile("saved_all.xml")), test::ReadFile(target));
}

TEST_F(DataServerTest, AnEmptySceneSavesNineEmptyElements)
{
    test::TempDir dir;
    std::string target = dir.file("used.xml");
    // GetWorld answers null in this host, so the save has to manage without any scene nodes.
    EXPECT_TRUE(data.SaveUsedServers(target.c_str(), DataServer::IdSet()));
    EXPECT_EQ(test::ReadFile(test::DataFile("empty_scene.xml")), test::ReadFile(target));
}

TEST_F(DataServerTest, AFailedSaveAnswersFalseAndKeepsTheOldFile)
{
    test::TempDir dir;
    // The folder missing_dir is not created, so the target cannot be opened for writing.
    std::string target = dir.file("missing_dir/servers.xml");
    test::KernelLog log;
    EXPECT_FALSE(data.SaveServers(target.c_str()));
    EXPECT_TRUE(log.Contains("Save servers: could not save servers into file " + target));
    EXPECT_FALSE(data.SaveUsedServers(target.c_str(), DataServer::IdSet()));

    std::string existing = dir.file("kept.xml");
    test::WriteFile(existing, "old");
    {
        // The fault ends with this block, before the file is read back. Although the disk is full
        // during the save, the old content must survive.
        test::FileFault fault(FILECALL_WRITE, "~pv", ERROR_DISK_FULL);
        EXPECT_FALSE(data.SaveServers(existing.c_str()));
    }
    EXPECT_EQ("old", test::ReadFile(existing));
}

TEST_F(DataServerTest, PostLoadReachesTheNineServersInTableOrder)
{
    data.PostLoadServers();
    ASSERT_EQ(9u, journal.size());
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(std::string(kNames[i]) + " PostLoad", journal[i]);
}

}  // namespace
