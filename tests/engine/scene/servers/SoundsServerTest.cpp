/*
 * Checks how the sounds server turns the ids of a level into items and device sounds. The ids come
 * from a level file or from XML built in the test, their models from the sounds file named by a
 * console variable, and the recording device answers each load with a number counting up from 1.
 * Tests compare the item names, the device's log and the query answers. An item's id is its
 * position in the list, so it can change with the next load.
 */
#include "SoundTestSupport.h"
#include "scene/servers/DataServer.h"
#include "scene/servers/SoundsServer.h"

#include <algorithm>
#include <memory>

namespace {

// The built-in item's name. It is in the list after each load that could read the sounds file,
// whether or not the level named it.
const char* const kFake = "Fake_Sound_Do_Not_Use_It";

class SoundsServerTest : public test::SoundServerTest
{
protected:
    // The slot points at a member of this fixture, so the server must not be deleted through the
    // host.
    SoundsServerTest() { host.servers.sounds = &sounds; }

    bool Load(const char* servers) { return data.LoadServers(SoundFile(servers).c_str(), false); }
    // A "SoundsServer" element naming ids, loaded as the data server would.
    void LoadIds(const std::vector<std::string>& ids)
    {
        std::string text = "<SoundsServer>";
        for (const std::string& id : ids)
            text += "<Item id=\"" + id + "\" />";
        text += "</SoundsServer>";
        ref_ptr<XmlDocument> doc = test::ParseXml(text);
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // failure noted.
        ASSERT_TRUE(doc->FirstChild(element.get(), "SoundsServer"));
        sounds.LoadFromXml(doc.get(), element.get());
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < sounds.GetItemCount(); ++i)
            out.push_back(sounds.GetItemName(i).c_str());
        return out;
    }
    // Builds the text the recording device logs for one load. The id is the device's answer, -1
    // for a refused file. This overload makes expectations; the one with a single argument loads a
    // level.
    static std::string Load(const char* file, const char* group, int id)
    {
        return "LoadSound(\"data/sounds/" + std::string(file) + "\", 1, \"" + group + "\", 8, 128) -> " +
               std::to_string(id);
    }
    int32_t Query(int id, int code)
    {
        // No test expects -99, so a query that answers true without writing a value is noticed.
        int32_t out = -99;
        EXPECT_TRUE(sounds.QueryItem(id, code, &out)) << id << " " << code;
        return out;
    }

    // Members of this class are destroyed before those of the base, so the host and its sound
    // device still exist while the server goes.
    SoundsServer sounds;
    DataServer data{host};
};

TEST_F(SoundsServerTest, EachKindLoadsItsFilesIntoItsGroup)
{
    ASSERT_TRUE(Load("sounds_level1.xml"));
    EXPECT_EQ((std::vector<std::string>{"shot", "wind", "door", "engine", kFake}), Names());
    EXPECT_EQ((std::vector<std::string>{Load("shot.wav", "WEAPONS", 1), Load("wind.wav", "SOUND3D", 2),
                                        Load("door_open.wav", "SOUND3D", 3), Load("door_close.wav", "SOUND3D", 4),
                                        Load("eng_start.wav", "ENGINES", 5), Load("eng_loop.wav", "ENGINES", 6),
                                        Load("eng_stop.wav", "ENGINES", 7)}),
              calls().Texts("LoadSound"));
    struct Case
    {
        int id;
        int first, single, twoParts, threeParts;
    };
    // Each row is an id, its first sound and three flags of which exactly one is set. Door takes
    // sounds 3 and 4, so engine starts at 5. The built-in item counts as single but has no sound,
    // hence -1.
    const Case cases[] = {{0, 1, 1, 0, 0}, {1, 2, 1, 0, 0}, {2, 3, 0, 1, 0}, {3, 5, 0, 0, 1}, {4, -1, 1, 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.first, Query(c.id, SOUND_QUERY_FIRST_SOUND)) << c.id;
        EXPECT_EQ(c.single, Query(c.id, SOUND_QUERY_IS_SINGLE)) << c.id;
        EXPECT_EQ(c.twoParts, Query(c.id, SOUND_QUERY_IS_DOUBLE)) << c.id;
        EXPECT_EQ(c.threeParts, Query(c.id, SOUND_QUERY_IS_TRIPLE)) << c.id;
    }
    const SoundItem* engine = sounds.GetSoundItem(3);
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(5, engine->sounds[0]);
    EXPECT_EQ(6, engine->sounds[1]);
    EXPECT_EQ(7, engine->sounds[2]);
    const SoundItem* door = sounds.GetSoundItem(2);
    EXPECT_EQ(4, door->sounds[1]);
    // Parts an item does not use hold -1.
    EXPECT_EQ(-1, door->sounds[2]);
    // An item of several files gives its first file as source.
    EXPECT_TRUE(sounds.GetItemSource(2) == "data/sounds/door_open.wav");
    // The stored name is "engine", so this lookup disregards case.
    EXPECT_EQ(3, sounds.GetItemByName("ENGINE", true));
}

// The id "nothing" gets no item under its own name and no load of its own; the built-in item is
// all that stands beside rain.
TEST_F(SoundsServerTest, AnEmptyTypeIsSingleAndAFakeModelGivesTheBuiltInItem)
{
    LoadIds({"rain", "nothing"});
    EXPECT_EQ((std::vector<std::string>{"rain", kFake}), Names());
    EXPECT_EQ((std::vector<std::string>{Load("rain.wav", "AMBIENT", 1)}), calls().Texts("LoadSound"));
    EXPECT_EQ(-1, Query(1, SOUND_QUERY_FIRST_SOUND));
}

TEST_F(SoundsServerTest, AnUnknownTypeMakesNoItemAndNoMessage)
{
    test::KernelLog log;
    LoadIds({"odd"});
    EXPECT_EQ((std::vector<std::string>{kFake}), Names());
    EXPECT_EQ(0u, calls().Count("LoadSound"));
    for (const std::string& line : log.Since())
        EXPECT_EQ(std::string::npos, line.find("odd")) << line;
}

TEST_F(SoundsServerTest, ARefusedEndFileLeavesNoItemAndTheStartSoundLoaded)
{
    test::KernelLog log;
    // Makes the device answer -1 for this path. The start file is loaded first and gets 1, then
    // the end file is refused and no item is made.
    host.sound.FailLoad("data/sounds/gate_broken.wav");
    LoadIds({"gate"});
    EXPECT_EQ((std::vector<std::string>{kFake}), Names());
    EXPECT_EQ((std::vector<std::string>{Load("gate_open.wav", "SOUND3D", 1), Load("gate_broken.wav", "SOUND3D", -1)}),
              calls().Texts("LoadSound"));
    EXPECT_EQ(1u, host.sound.GetLiveSoundCount());
    EXPECT_EQ("I ", test::LevelOf(log, "SoundServer: cannot add sound data/sounds/gate_broken.wav"));
    EXPECT_EQ("I ", test::LevelOf(log, "DataServer: cannot read data/sounds/gate_open.wav id = gate"));
    // This error belongs to an id the sounds file lacks. Here the model was found and its file
    // refused, which gives the two "I " lines above instead.
    EXPECT_FALSE(log.Contains("cannot read file:")) << "the reference was read";
}

// The first level gives shot, wind, door, engine and the built-in item. The second omits shot and
// door, so engine moves from 3 to 1 and rain goes to the end.
TEST_F(SoundsServerTest, ALaterLevelDropsTheItemsItOmitsAndShiftsTheRest)
{
    ASSERT_TRUE(Load("sounds_level1.xml"));
    const SoundItem* engine = sounds.GetSoundItem(3);
    ASSERT_TRUE(Load("sounds_level2.xml"));
    EXPECT_EQ((std::vector<std::string>{"wind", "engine", kFake, "rain"}), Names());
    // The same pointer as before the load: the position changed, but the record was not rebuilt.
    EXPECT_EQ(engine, sounds.GetSoundItem(1)) << "a kept item keeps its record";
    EXPECT_EQ(1, sounds.GetItemByName("engine", true));
    EXPECT_EQ(-1, sounds.GetItemByName("shot", true));
    // Seven loads from the first level and one for rain.
    EXPECT_EQ(8u, calls().Count("LoadSound")) << "only rain is loaded";
    // The dropped items' sounds go back to the device.
    EXPECT_EQ((std::vector<std::string>{"ReleaseSound(1)", "ReleaseSound(3)", "ReleaseSound(4)"}),
              calls().Texts("ReleaseSound"));
    EXPECT_TRUE(calls().Errors().empty());
}

// Names need not be unique: references are not merged, and each one loads the file again.
TEST_F(SoundsServerTest, TwoReferencesOfOneSingleModelMakeTwoItems)
{
    LoadIds({"wind", "wind"});
    EXPECT_EQ((std::vector<std::string>{"wind", "wind", kFake}), Names());
    EXPECT_EQ(2u, calls().Count("LoadSound"));
}

TEST_F(SoundsServerTest, AnIdTheSoundsFileLacksIsLogged)
{
    test::KernelLog log;
    // The missing id comes first, to show that the one after it is still loaded.
    LoadIds({"nosuch", "wind"});
    EXPECT_EQ("E ", test::LevelOf(log, "MusicServer: cannot read file: " + SoundFile("sounds.xml") + " id = 'nosuch'"));
    EXPECT_EQ((std::vector<std::string>{"wind", kFake}), Names());
}

TEST_F(SoundsServerTest, AnUnreadableSoundsFileAddsNothing)
{
    test::KernelLog log;
    client().snd_pathToSounds.SetFromString(SoundFile("no_such_sounds.xml").c_str(), true);
    LoadIds({"wind"});
    // Not even the built-in item is added here, unlike a load with no ids from a readable file.
    EXPECT_EQ(0, sounds.GetItemCount());
    EXPECT_EQ("E ", test::LevelOf(log, "ServerMusic: ReadXmlFile: Cannot open file"));
}

TEST_F(SoundsServerTest, TheBuiltInItemSurvivesEveryLoad)
{
    LoadIds({});
    EXPECT_EQ((std::vector<std::string>{kFake}), Names());
    LoadIds({"wind"});
    // The built-in item was kept from the load before, so the new item goes behind it; on a fresh
    // server wind comes first.
    EXPECT_EQ((std::vector<std::string>{kFake, "wind"}), Names());
    LoadIds({});
    EXPECT_EQ((std::vector<std::string>{kFake}), Names());
}

TEST_F(SoundsServerTest, SoundOffLoadsNoSoundsButAnswersQueries)
{
    // Loaded while sound is on, so there is an item with a real sound to ask about once it is off.
    LoadIds({"wind"});
    SetSwitch(client().snd_Enable, false);
    LoadIds({"wind", "shot", "door"});
    // Wind is kept from before, while shot and door are not added.
    EXPECT_EQ((std::vector<std::string>{"wind", kFake}), Names());
    EXPECT_EQ(1u, calls().Count("LoadSound"));
    EXPECT_EQ(0, sounds.AddSingleSound("data/sounds/shot.wav", "shot", "SOUND3D"));
    EXPECT_EQ(0, sounds.AddDoubleSound("a", "b", "SOUND3D", "x"));
    EXPECT_EQ(0, sounds.AddTripleSound("a", "b", "c", "SOUND3D", "x"));
    EXPECT_EQ(1, Query(0, SOUND_QUERY_FIRST_SOUND));
    // The built-in item has no file to load, so this call does not answer 0 like the three above.
    EXPECT_EQ(1, sounds.AddFakeSound());
}

TEST_F(SoundsServerTest, AddItemIsObsolete)
{
    test::HookRecorder hook;
    EXPECT_EQ(-1, sounds.AddItem("file:data/sounds/shot.wav", "shot"));
    // Stops here if the hook saw nothing, because the next lines read the first entry.
    ASSERT_EQ(1u, test::HookRecorder::s_seen.size());
    EXPECT_EQ("!\"obsolete\"", test::HookRecorder::s_seen[0].second);
    // Compares the file name and colon alone, so the check does not depend on what follows them.
    EXPECT_NE(std::string::npos, test::HookRecorder::s_seen[0].first.find("SoundsServer.cpp:"));
    EXPECT_EQ(0, sounds.GetItemCount());
}

TEST_F(SoundsServerTest, QueriesCheckTheIdAndTheCode)
{
    LoadIds({"wind"});
    int32_t out = 42;
    // The list holds wind at 0 and the built-in item at 1, so 2 is the first id past the end.
    for (int bad : {-1, -5, 2})
        EXPECT_FALSE(sounds.QueryItem(bad, SOUND_QUERY_FIRST_SOUND, &out)) << bad;
    EXPECT_FALSE(sounds.QueryItem(0, 0x3024, &out));
    EXPECT_FALSE(sounds.QueryItem(0, 7, &out));
    // Refused queries must leave the caller's variable untouched.
    EXPECT_EQ(42, out);
    int32_t value = 9;
    EXPECT_TRUE(sounds.SetItemParam(0, 6, &value));
    // A value stored with SetItemParam is read back by a query with the same number.
    EXPECT_EQ(9, Query(0, 6));
    EXPECT_FALSE(sounds.SetItemParam(5, 6, &value));
}

TEST_F(SoundsServerTest, ReleaseReleasesEveryLoadedSoundOnce)
{
    ASSERT_TRUE(Load("sounds_level1.xml"));
    EXPECT_TRUE(sounds.Release());
    std::vector<std::string> released = calls().Texts("ReleaseSound");
    // The order of release is left open. Sorting as text works because the numbers have one digit.
    std::sort(released.begin(), released.end());
    EXPECT_EQ((std::vector<std::string>{"ReleaseSound(1)", "ReleaseSound(2)", "ReleaseSound(3)", "ReleaseSound(4)",
                                        "ReleaseSound(5)", "ReleaseSound(6)", "ReleaseSound(7)"}),
              released);
    EXPECT_EQ(0u, host.sound.GetLiveSoundCount());
    EXPECT_EQ(0, sounds.GetItemCount());
    EXPECT_TRUE(sounds.Release());
    // Still seven: the second Release finds an empty list and hands nothing back twice.
    EXPECT_EQ(7u, calls().Count("ReleaseSound"));
    EXPECT_TRUE(calls().Errors().empty());
}

TEST_F(SoundsServerTest, ProgressRunsOverTheModelsOfTheFile)
{
    std::vector<int> percents;
    // The lambda captures nothing, so the list to fill has to travel through the user pointer.
    sounds.SetProgress([](int percent, void* user) { static_cast<std::vector<int>*>(user)->push_back(percent); },
                       &percents);
    LoadIds({"wind"});
    // Two references (the built-in one and wind), eight models: wind's
    // reading counts one done.
    EXPECT_EQ((std::vector<int>{0, 0, 50, 50, 50, 50, 50, 50}), percents);
    percents.clear();
    // Both references are met by items already held, so no model is walked and a single 100 is
    // reported.
    LoadIds({"wind"});
    EXPECT_EQ((std::vector<int>{100}), percents) << "nothing left to read";
}

// Runs without the fixture, so creating the server must not depend on a host installed by it. The
// caller owns the result, which the unique_ptr deletes.
TEST(SoundsServerFactory, CreatesAnEmptyServer)
{
    std::unique_ptr<ResourceServer> server(CreateSoundsServer());
    ASSERT_NE(nullptr, server);
    EXPECT_NE(nullptr, dynamic_cast<SoundsServer*>(server.get()));
    EXPECT_EQ(0, server->GetItemCount());
}

}  // namespace
