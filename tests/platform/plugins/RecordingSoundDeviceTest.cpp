/*
 * Plays short scripts on a RecordingSoundDevice and checks its log, its voice records and its
 * errors. A load gives a sound id, playing that sound gives a voice id, and later voice calls take
 * the latter. Voices end by being stopped, by FinishVoice or by the release of their sound, and
 * can still be queried afterwards.
 */
#include "plugins/RecordingSoundDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

TEST(RecordingSoundDevice, RecordsAScriptedFrameWithItsValues)
{
    RecordingSoundDevice s;
    int click = s.LoadSound("data\\sounds\\click.wav", 0, nullptr, 4, 255);
    int engine = s.LoadSound("data\\sounds\\engine.wav", 1, "SOUND3D", 8, 128);
    ASSERT_GE(click, 0);
    ASSERT_NE(engine, click);

    int ui = s.PlaySound(click, 0);
    int motor = s.PlayVoice3D(engine, CVector(1, 2, 3), CVector(0, 0, 0), true);
    s.SetVoicePosition(motor, CVector(4, 5, 6), CVector(0, 0, 0));
    s.SetListener(CVector(0, 1, 0), CVector(0, 0, 0), CVector(0, 0, 1), CVector(0, 1, 0));
    // Queries are logged too, so both answers are taken here in script order and checked later
    // without another call.
    bool playing = s.IsVoicePlaying(motor);
    s.StopSound(motor);
    bool after = s.IsVoicePlaying(motor);
    s.ReleaseSound(engine);

    EXPECT_TRUE(playing);
    EXPECT_FALSE(after);
    std::string c = std::to_string(click), e = std::to_string(engine), u = std::to_string(ui),
                m = std::to_string(motor);
    EXPECT_THAT(s.Log().Texts(),
                ElementsAre("LoadSound(\"data\\sounds\\click.wav\", 0, \"\", 4, 255) -> " + c,
                            "LoadSound(\"data\\sounds\\engine.wav\", 1, \"SOUND3D\", 8, 128) -> " + e,
                            "PlaySound(" + c + ", 0) -> " + u,
                            "PlayVoice3D(" + e + ", 1, 2, 3, 0, 0, 0, 1) -> " + m,
                            "SetVoicePosition(" + m + ", 4, 5, 6, 0, 0, 0)", "SetListener(0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0)",
                            "IsVoicePlaying(" + m + ") -> 1", "StopSound(" + m + ")", "IsVoicePlaying(" + m + ") -> 0",
                            "ReleaseSound(" + e + ")"));
    // The voice record outlives StopSound and ReleaseSound; y is 5 from SetVoicePosition, not the
    // 2 it started with.
    ASSERT_NE(s.GetVoice(motor), nullptr);
    EXPECT_FLOAT_EQ(s.GetVoice(motor)->position.y, 5);
    EXPECT_TRUE(s.GetVoice(motor)->loop);
    EXPECT_EQ(s.GetVoice(ui)->volume, 255);
    EXPECT_TRUE(s.Log().Errors().empty());
}

TEST(RecordingSoundDevice, FailedLoadsAndFinishedVoices)
{
    RecordingSoundDevice s;
    s.FailLoad("bad.wav");
    EXPECT_EQ(s.LoadSound("bad.wav", 1, "SOUND3D", 8, 128), -1);
    EXPECT_EQ(s.LoadMusic("bad.wav", 2, 0, 1, 128), -1);
    // Playing -1, the result of a failed load, is allowed: it answers -1 and notes no error.
    EXPECT_EQ(s.PlaySound(-1, 0), -1);

    int id = s.LoadSound("ok.wav", 0, nullptr, 1, 255);
    int voice = s.PlaySound(id, 1);
    s.FinishVoice(voice);
    EXPECT_FALSE(s.IsVoicePlaying(voice));
    // Stopping a voice that ended is allowed.
    s.StopSound(voice);
    EXPECT_TRUE(s.Log().Errors().empty());

    // A voice id that was not handed out is an error, unlike the id of an ended voice.
    s.SetVoiceVolume(999, 10);
    ASSERT_EQ(s.Log().Errors().size(), 1u);
    EXPECT_THAT(s.Log().Errors()[0], HasSubstr("unknown voice 999"));
}

TEST(RecordingSoundDevice, ReleasingASoundEndsItsVoices)
{
    RecordingSoundDevice s;
    int id = s.LoadSound("loop.wav", 1, "SOUND3D", 8, 128);
    // The voice loops, so here the release has to end it.
    int voice = s.PlayVoice3D(id, CVector(0, 0, 0), CVector(0, 0, 0), true);
    EXPECT_EQ(s.GetPlayingVoiceCount(), 1u);
    s.ReleaseSound(id);
    EXPECT_EQ(s.GetPlayingVoiceCount(), 0u);
    EXPECT_FALSE(s.IsVoicePlaying(voice));
    EXPECT_EQ(s.GetLiveSoundCount(), 0u);
}

}  // namespace
