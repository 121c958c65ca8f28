/*
 * Checks the music server against a recording sound device. Pieces enter through a servers file
 * read by the DataServer, through LoadItemRefs or through AddItem, and the tests then compare item
 * names, handles and the recorded LoadMusic, PlayMusic and ControlMusic calls. Names() reads the
 * server's items while Loaded() reads the device's call log, so together they tell a piece that
 * was kept from one that was opened again.
 */
#include "SoundTestSupport.h"
#include "scene/servers/DataServer.h"
#include "scene/servers/MusicServer.h"

#include <memory>

namespace {

class MusicServerTest : public test::SoundServerTest
{
protected:
    // The data member takes the host before this body runs, so the music server is entered in the
    // host's server table afterwards, but still ahead of the first Load.
    MusicServerTest()
    {
        host.servers.music = &music;
        music.Init();
    }

    bool Load(const char* servers) { return data.LoadServers(SoundFile(servers).c_str(), false); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < music.GetItemCount(); ++i)
            out.push_back(music.GetItemName(i).c_str());
        return out;
    }
    std::vector<std::string> Loaded() const { return calls().Texts("LoadMusic"); }
    // The text of a recorded LoadMusic call up to its result. Tests append the handle the device
    // answered, so Piece("a") + "1" is the load of a.ogg that got handle 1.
    std::string Piece(const char* name) const
    {
        return "LoadMusic(\"data/music/" + std::string(name) + ".ogg\", 2, 0, 1, 128) -> ";
    }

    MusicServer music;
    DataServer data{host};
};

// The second list drops C, so D moves from id 2 to id 1 and B is appended at id 2 with the fourth
// handle. Ids are therefore not stable across loads.
TEST_F(MusicServerTest, ALoadKeepsOnlyTheNamedPiecesAndShiftsTheLaterIds)
{
    ASSERT_TRUE(Load("music_AC.xml"));
    EXPECT_EQ((std::vector<std::string>{"A", "C", "D"}), Names());
    EXPECT_EQ((std::vector<std::string>{Piece("a") + "1", Piece("c") + "2", Piece("d") + "3"}), Loaded());
    // Handles are taken before the second load because they identify an opened piece while its id
    // changes: the one read here at id 2 is expected at id 1 afterwards.
    int handleA = music.GetHandle(0), handleD = music.GetHandle(2);

    ASSERT_TRUE(Load("music_AB.xml"));
    EXPECT_EQ((std::vector<std::string>{"A", "D", "B"}), Names());
    EXPECT_EQ(handleA, music.GetHandle(0)) << "A keeps its handle";
    EXPECT_EQ(handleD, music.GetHandle(1)) << "D moved down by one";
    EXPECT_EQ(4u, calls().Count("LoadMusic")) << "only B is opened again";
    EXPECT_EQ(Piece("b") + "4", Loaded().back());
    EXPECT_EQ(1, music.GetItemByName("d", true)) << "the index follows the shift";
    EXPECT_EQ(-1, music.GetItemByName("C", true));
    EXPECT_TRUE(music.GetItemSource(2) == "data/music/b.ogg");
    EXPECT_TRUE(calls().Errors().empty());
}

TEST_F(MusicServerTest, AnElementWithoutItemsChangesNothing)
{
    ASSERT_TRUE(Load("music_AC.xml"));
    ASSERT_TRUE(Load("music_no_items.xml"));
    EXPECT_EQ((std::vector<std::string>{"A", "C", "D"}), Names());
    // The same names alone would not show that the pieces were left open, so the number of loads
    // is checked too.
    EXPECT_EQ(3u, calls().Count("LoadMusic"));
}

TEST_F(MusicServerTest, TwoReferencesOfOneIdMakeTwoItems)
{
    ASSERT_TRUE(Load("music_twice.xml"));
    EXPECT_EQ((std::vector<std::string>{"B", "B"}), Names());
    EXPECT_EQ((std::vector<std::string>{Piece("b") + "1", Piece("b") + "2"}), Loaded());
    // Loaded again, both are matched and kept.
    ASSERT_TRUE(Load("music_twice.xml"));
    // Both counts are needed: an item dropped and opened again would leave two items but raise the
    // loads to 3.
    EXPECT_EQ(2, music.GetItemCount());
    EXPECT_EQ(2u, calls().Count("LoadMusic"));
}

// The order of the AddItem calls matters. "a" answers -1 while the server is empty, since the list
// holds only "A", and answers 0 once "A" is an item, because the duplicate check then finds it
// before a new piece is opened.
TEST_F(MusicServerTest, ListIdsMatchWithCaseWhileAddItemIgnoresIt)
{
    test::KernelLog log;
    ASSERT_TRUE(Load("music_case.xml"));
    EXPECT_EQ(0, music.GetItemCount());
    std::string line = "MusicServer: cannot read file: " + SoundFile("music.xml") + " id = 'a'";
    EXPECT_EQ("E ", test::LevelOf(log, line));
    EXPECT_EQ(0u, calls().Count("LoadMusic"));

    EXPECT_EQ(-1, music.AddItem("file:", "a")) << "no list entry";
    int id = music.AddItem("file:", "A");
    EXPECT_EQ(0, id);
    EXPECT_EQ(id, music.AddItem("file:", "a")) << "the duplicate check ignores case";
    EXPECT_EQ(1u, calls().Count("LoadMusic"));
    EXPECT_EQ(0, music.GetItemByName("a", true)) << "AddItem rebuilds the index";
}

TEST_F(MusicServerTest, OnlyTheFileProtocolIsTaken)
{
    test::KernelLog log;
    EXPECT_EQ(-1, music.AddItem("new:data/music/a.ogg", "A"));
    EXPECT_EQ("I ", test::LevelOf(log, "protocol is not supported 2"));

    // The references go straight to LoadItemRefs, with no servers file involved. The refusal is
    // logged as an error on this path, while AddItem logs it at the information level.
    ResourceServer::ItemRefs refs(1);
    refs[0].id = "A";
    refs[0].fileRef = "new:";
    music.LoadItemRefs(refs);
    EXPECT_EQ("E ", test::LevelOf(log, "Error: protocol is not supported 2"));
    EXPECT_EQ(0, music.GetItemCount());
    EXPECT_EQ(0u, calls().Count("LoadMusic"));
}

TEST_F(MusicServerTest, AnUnreadableListIsLogged)
{
    test::KernelLog log;
    // The path has to change before the load. Load still succeeds, because the servers file itself
    // can be read and only the music list behind it is absent.
    client().snd_pathToMusic.SetFromString(SoundFile("no_such_music.xml").c_str(), true);
    ASSERT_TRUE(Load("music_AC.xml"));
    EXPECT_EQ(0, music.GetItemCount());
    EXPECT_EQ("E ", test::LevelOf(log, "ServerMusic: ReadXmlFile: Cannot open file"));
    EXPECT_EQ(-1, music.AddItem("file:", "A"));
}

TEST_F(MusicServerTest, ARefusedPieceStaysWithoutItem)
{
    test::KernelLog log;
    host.sound.FailLoad("data/music/c.ogg");
    ASSERT_TRUE(Load("music_AC.xml"));
    // A refused piece leaves no gap: D takes id 1, where C would have been.
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Names());
    EXPECT_TRUE(log.Contains("MusicServer: cannot read file: " + SoundFile("music.xml") + " id = 'C'"));
}

TEST_F(MusicServerTest, MusicOffAddsAndPlaysNothing)
{
    SetSwitch(client().mus_Enable, false);
    ASSERT_TRUE(Load("music_AC.xml"));
    EXPECT_EQ(0, music.GetItemCount());
    EXPECT_EQ(-1, music.AddItem("file:", "A"));
    SetSwitch(client().mus_Enable, true);
    // The item is added with the switch on, so id 0 is valid below and the missing PlayMusic and
    // ControlMusic calls are due to the switch alone.
    ASSERT_EQ(0, music.AddItem("file:", "A"));
    SetSwitch(client().mus_Enable, false);
    MusicPlayParams play;
    music.RenderItem(0, &play);
    int32_t value = 7;
    EXPECT_FALSE(music.SetItemParam(0, MUSIC_PARAM_CONTROL, &value));
    EXPECT_EQ(-1, play.result);
    EXPECT_EQ(0u, calls().Count("PlayMusic"));
    EXPECT_EQ(0u, calls().Count("ControlMusic"));
}

TEST_F(MusicServerTest, ControlHandsTheHandleAndTheValueToTheDevice)
{
    ASSERT_TRUE(Load("music_AC.xml"));
    int32_t value = 0x55;
    EXPECT_TRUE(music.SetItemParam(1, MUSIC_PARAM_CONTROL, &value));
    const RecordedCall* call = calls().Find("ControlMusic");
    ASSERT_NE(nullptr, call);
    EXPECT_EQ(music.GetHandle(1), call->Int(0));
    // The device gets the caller's own pointer, not a copy of the value.
    EXPECT_EQ(&value, host.sound.lastControlValue);
    // With three items, 3 is the first id past the end. The call count checked below stays at 1,
    // so no bad id reaches the device.
    for (int bad : {-1, -5, 3})
        EXPECT_FALSE(music.SetItemParam(bad, MUSIC_PARAM_CONTROL, &value)) << bad;
    EXPECT_FALSE(music.SetItemParam(1, 0x2681, &value));
    EXPECT_EQ(1u, calls().Count("ControlMusic"));
    // The generic parameters stay the base's; other queries answer false.
    EXPECT_TRUE(music.SetItemParam(1, 3, &value));
    int32_t out = 0;
    EXPECT_TRUE(music.QueryItem(1, 3, &out));
    EXPECT_EQ(0x55, out);
    EXPECT_FALSE(music.QueryItem(1, MUSIC_PARAM_CONTROL, &out));
    EXPECT_FALSE(music.QueryItem(-1, 3, &out));
}

TEST_F(MusicServerTest, PlayingTakesAValidIdOnly)
{
    ASSERT_TRUE(Load("music_AC.xml"));
    MusicPlayParams play;
    // The two flags differ so that passing them in the wrong order would show in the recorded
    // call.
    play.flagA = 1;
    play.flagB = 0;
    music.RenderItem(2, &play);
    const RecordedCall* call = calls().Find("PlayMusic");
    ASSERT_NE(nullptr, call);
    EXPECT_EQ("PlayMusic(" + std::to_string(music.GetHandle(2)) + ", 1, 0) -> 1", call->ToString());
    EXPECT_EQ(1, play.result);

    for (int bad : {-1, -5, 3})
    {
        test::KernelLog log;
        MusicPlayParams other;
        music.RenderItem(bad, &other);
        EXPECT_EQ("I ", test::LevelOf(log, "Error: invalid id for RenderItem: " + std::to_string(bad))) << bad;
        EXPECT_EQ(-1, other.result);
    }
    // The values -2, -3 and -4 are not treated as item ids: they take null parameters and play
    // nothing, whereas -1 and -5 above are logged as invalid ids.
    for (int pass : {-2, -3, -4})
        music.RenderItem(pass, nullptr);
    EXPECT_EQ(1u, calls().Count("PlayMusic"));
    EXPECT_TRUE(calls().Errors().empty());
}

TEST_F(MusicServerTest, MisuseIsReportedToTheAssertionHook)
{
    ASSERT_TRUE(Load("music_AC.xml"));
    test::HookRecorder asserts;
    music.RenderItem(0, nullptr);
    EXPECT_TRUE(asserts.Saw("params"));
    music.Release();
    EXPECT_FALSE(music.IsInitialised());
    EXPECT_EQ(0, music.GetItemCount());
    // Valid parameters are passed this time, so the assertion that fires is the one about the
    // released server and not the one about null parameters.
    MusicPlayParams play;
    music.RenderItem(0, &play);
    EXPECT_TRUE(asserts.Saw("IsValid()"));
    EXPECT_EQ(0u, calls().Count("PlayMusic"));
    EXPECT_EQ(0u, calls().Count("ReleaseSound")) << "the device is not told";
}

TEST(MusicServerFactory, CreatesAnEmptyServer)
{
    // The caller owns the server it gets and deletes it here through the base class.
    std::unique_ptr<ResourceServer> server(CreateMusicServer());
    ASSERT_NE(nullptr, server);
    EXPECT_EQ(0, server->GetItemCount());
    EXPECT_NE(nullptr, dynamic_cast<MusicServer*>(server.get()));
}

}  // namespace

namespace {

TEST_F(MusicServerTest, SavedItemsCarryOnlyTheirId)
{
    ASSERT_TRUE(Load("music_AC.xml"));
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Item"));
    ASSERT_TRUE(music.SaveItemToXml(1, doc.get(), element.get()));
    EXPECT_STREQ("C", element->GetAttribute("id"));
    // A null answer means the attribute is absent, not empty. The path is not lost with it, since
    // the music list supplies it for the id.
    EXPECT_EQ(nullptr, element->GetAttribute("file"));
}

}  // namespace
