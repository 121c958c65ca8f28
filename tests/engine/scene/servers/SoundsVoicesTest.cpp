/*
 * Plays sounds through a SoundsServer and compares, as text, the calls that reach a recording
 * sound device. The fixture loads two items and then clears the log, so the expected lists hold
 * play, move, stop and listener calls alone. State passes from one play to the next through the
 * node: a start writes the device's voice number into it, and the following plays of that node
 * move the voice, stop it or leave it alone. For this reason most tests play the same node two or
 * three times and change one property or the position in between.
 */
#include "SoundTestSupport.h"
#include "scene/servers/SoundsServer.h"

namespace {

using test::VoiceNode;

// Items loaded straight through the add operations: 0 a single sound
// (device id 1), 1 a triple (ids 2, 3, 4).
class SoundsVoicesTest : public test::SoundServerTest
{
protected:
    SoundsVoicesTest()
    {
        // The ids are checked with EXPECT because the ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(0, sounds.AddSingleSound("shot.wav", "shot", "SOUND3D"));
        EXPECT_EQ(1, sounds.AddTripleSound("start.wav", "loop.wav", "stop.wav", "ENGINES", "engine"));
        node.m_worldPosition = CVector(1, 2, 3);
        host.sound.Log().Clear();
    }
    // The record is made anew for each call, so whatever carries over between plays sits in the
    // node or the server.
    void Play(int id, int part)
    {
        SoundPlayRecord params;
        params.node = &node;
        params.part = part;
        sounds.RenderItem(id, &params);
    }
    std::vector<std::string> Calls() const { return calls().Texts(); }

    SoundsServer sounds;
    VoiceNode node;
};

TEST_F(SoundsVoicesTest, ALoopedPositionedVoiceFollowsItsNode)
{
    // Part 1 of the triple is its loop sound: ids 2, 3, 4 for parts 0, 1, 2 give device id 3 in
    // the expected call.
    Play(1, 1);
    node.m_worldPosition = CVector(4, 5, 6);
    Play(1, 1);
    node.m_worldPosition = CVector(7, 8, 9);
    Play(1, 1);
    EXPECT_EQ((std::vector<std::string>{"PlayVoice3D(3, 1, 2, 3, 0, 0, 0, 1) -> 1", "GetVoiceVolume(1) -> 128",
                                        "SetVoicePosition(1, 4, 5, 6, 0, 0, 0)",
                                        "SetVoicePosition(1, 7, 8, 9, 0, 0, 0)"}),
              Calls());
    // Three plays give two writes, the voice and its volume at the start. Moving the voice writes
    // nothing back.
    EXPECT_EQ((std::vector<std::string>{"9729=1", "9731=128"}), node.writes);
    EXPECT_TRUE(calls().Errors().empty());
}

TEST_F(SoundsVoicesTest, AOneShotKeepsItsStartPosition)
{
    // This word becomes the last argument of PlayVoice3D, 0 instead of 1, and the second play then
    // sends no SetVoicePosition.
    node.Word(SOUND_PROP_LOOPED) = 0;
    Play(0, 0);
    node.m_worldPosition = CVector(4, 5, 6);
    Play(0, 0);
    EXPECT_EQ((std::vector<std::string>{"PlayVoice3D(1, 1, 2, 3, 0, 0, 0, 0) -> 1", "GetVoiceVolume(1) -> 128"}),
              Calls());
    const RecordingSoundDevice::Voice* voice = host.sound.GetVoice(1);
    ASSERT_NE(nullptr, voice);
    EXPECT_EQ(3.0f, voice->position.z);
}

TEST_F(SoundsVoicesTest, AVoiceWithoutPositionPlaysOnceWhileItsVoiceIsSet)
{
    struct Case
    {
        int32_t looped;
        const char* play;
    };
    const Case cases[] = {{1, "PlaySound(1, 1) -> "}, {0, "PlaySound(1, 0) -> "}};
    for (const Case& c : cases)
    {
        // A fresh node per case: one that still held the voice of the first case would start
        // nothing in the second.
        VoiceNode quiet;
        quiet.Word(SOUND_PROP_LOOPED) = c.looped;
        quiet.Word(SOUND_PROP_NO_POSITION) = 1;
        host.sound.Log().Clear();
        SoundPlayRecord params;
        params.node = &quiet;
        sounds.RenderItem(0, &params);
        sounds.RenderItem(0, &params);
        std::vector<std::string> texts = Calls();
        ASSERT_EQ(2u, texts.size()) << c.looped;
        // Both cases share one device, so the voice number is read from the node instead of being
        // fixed in the expected text.
        int voice = quiet.Word(SOUND_PROP_VOICE);
        EXPECT_EQ(c.play + std::to_string(voice), texts[0]);
        EXPECT_EQ("GetVoiceVolume(" + std::to_string(voice) + ") -> 128", texts[1]);
    }
}

TEST_F(SoundsVoicesTest, PlayRequestZeroStopsTheVoice)
{
    Play(1, 1);
    node.Word(SOUND_PROP_PLAY_REQUEST) = 0;
    Play(1, 1);
    // By now the node's voice is -1, so this play has nothing left to stop.
    Play(1, 1);
    EXPECT_EQ("StopSound(1)", Calls().back());
    EXPECT_EQ(1u, calls().Count("StopSound")) << "a stopped node is not stopped again";
    EXPECT_EQ(-1, node.Word(SOUND_PROP_VOICE));
    EXPECT_EQ("9729=-1", node.writes.back());
}

TEST_F(SoundsVoicesTest, RemovingANodeStopsItsLiveVoiceAndLeavesTheProperty)
{
    Play(0, 0);
    sounds.OnNodeRemoved(&node);
    EXPECT_EQ("StopSound(1)", Calls().back());
    // Removal tells the device but does not reset the node: the property keeps the stopped voice's
    // number, unlike a stop by play request, which writes -1.
    EXPECT_EQ(1, node.Word(SOUND_PROP_VOICE));
    VoiceNode silent;
    host.sound.Log().Clear();
    sounds.OnNodeRemoved(&silent);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(SoundsVoicesTest, TheListenerTakesTheCamera)
{
    // Rows of the view's rotation (0 1 0), (0 0 1), (1 0 0); translation
    // (-1, -2, -3): the eye is at (2, 3, 1), the up axis (1, 0, 0) and the
    // viewing axis (0, 1, 0).
    CMatrix view = CMatrix::Identity();
    // The eye is minus the translation times each row: row 0 gives 2, row 1 gives 3, row 2 gives
    // 1. The up and viewing axes are columns 1 and 2.
    const float rows[4][4] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {-1, -2, -3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            view.m[r][c] = rows[r][c];
    host.render.SetViewMatrix(view);
    sounds.RenderItem(-3, nullptr);
    // After the position come three zeros, then the viewing axis and last the up axis.
    EXPECT_EQ((std::vector<std::string>{"SetListener(2, 3, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0)"}), Calls());
    EXPECT_EQ(1u, host.render.Log().Count("GetCameraPosition"));
    EXPECT_EQ(1u, host.render.Log().Count("GetCameraAxes"));
    sounds.RenderItem(-2, nullptr);
    sounds.RenderItem(-4, nullptr);
    EXPECT_EQ(1u, Calls().size());
}

TEST_F(SoundsVoicesTest, SoundOffMakesNoDeviceCall)
{
    Play(0, 0);
    host.sound.Log().Clear();
    host.render.Log().Clear();
    // Switched off only after a play, so the node holds a live voice that the stop request and the
    // removal could act on.
    SetSwitch(client().snd_Enable, false);
    Play(0, 0);
    node.Word(SOUND_PROP_PLAY_REQUEST) = 0;
    Play(0, 0);
    sounds.OnNodeRemoved(&node);
    sounds.RenderItem(-3, nullptr);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(host.render.Log().Calls().empty());
    int32_t first = 0;
    // The switch silences the device only; the item's data is still answered, here the first id of
    // the triple.
    EXPECT_TRUE(sounds.QueryItem(1, SOUND_QUERY_FIRST_SOUND, &first));
    EXPECT_EQ(2, first);
}

TEST_F(SoundsVoicesTest, APartWithoutSoundStartsNothing)
{
    for (int part : {1, 2, 3, -1})
    {
        Play(0, part);
        // Parts 1 and 2 exist in the triple, so item 1 gets the invalid part 5 in their place;
        // item 0 has no sound for any of the four.
        Play(1, part == 1 || part == 2 ? 5 : part);
    }
    Play(7, 0);
    Play(-1, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(node.writes.empty());
}

TEST_F(SoundsVoicesTest, WithoutADeviceNothingPlays)
{
    // The items were loaded while the device was there, so it is the missing device and not a
    // missing item that keeps the plays quiet.
    host.soundOn = false;
    Play(0, 0);
    sounds.RenderItem(-3, nullptr);
    sounds.OnNodeRemoved(&node);
    EXPECT_TRUE(node.writes.empty());
    EXPECT_TRUE(host.render.Log().Calls().empty());
}

}  // namespace
