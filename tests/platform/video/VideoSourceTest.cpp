/*
 * Plays video from a synthetic source and from FFmpeg into a recording sink and compares what
 * arrives, pixel by pixel, with a computed pattern. A playing test opens the file, opens its video
 * stream, gives the resulting format to the sink and only then starts, because the sink reads
 * samples by that format. Synthetic sources are either stepped on the test's own thread or left to
 * deliver from a thread, in which case the test polls under a deadline. Other tests check volume,
 * failure codes and texts, and which names a source accepts.
 */
#include "TestClip.h"
#include "VideoPattern.h"
#include "TestSupport.h"
#include "video/FfmpegVideoSource.h"
#include "video/SyntheticVideoSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using test::IsPattern;
using Clock = std::chrono::steady_clock;

// Keeps every sample as an image of top-down rows, with its arrival time.
class RecordingSink : public VideoSink
{
public:
    struct Frame
    {
        std::vector<uint32_t> pixels;  // empty: the sample was too short to read
        int stride = 0;
        size_t length = 0;
        Clock::time_point arrival;
    };

    HRESULT CheckMediaType(const VideoMediaType*) override { return S_OK; }
    HRESULT SetMediaType(const VideoMediaType* type) override
    {
        // Copied before Start, because DoRenderSample takes the image size and row order from it.
        // The lock covers the frame list and not this field, so it must not change while a source
        // is delivering.
        m_type = *type;
        return S_OK;
    }
    // Rebuilds the image in top-down order whatever the stored order, so the tests can compare
    // both kinds with one pattern. The lock is taken only to append, so Frames() is not held up
    // while pixels are copied.
    HRESULT DoRenderSample(const VideoSample* sample) override
    {
        Frame frame;
        frame.stride = sample->stride;
        frame.length = sample->length;
        frame.arrival = Clock::now();
        // The sign of the height tells the row order, so the number of rows is its absolute value.
        int width = m_type.width, height = std::abs(m_type.height);
        // A sample with fewer bytes than its rows need is still recorded, with its length but
        // without pixels. For 64 x 48 with a stride of 256, 48 rows need 12288 bytes, and a sample
        // of 12032 is not read.
        if (sample->length >= size_t(height) * sample->stride)
            for (int y = 0; y < height; ++y)
            {
                // A positive height means the bottom row is stored first: with height 5, image row
                // 0 is stored row 4. A negative height is stored in image order.
                int stored = m_type.height < 0 ? y : height - 1 - y;
                // Rows are stepped by the stride and not by width * 4, so padding at the end of a
                // row never gets into the image.
                const uint8_t* row = sample->data + size_t(stored) * sample->stride;
                for (int x = 0; x < width; ++x)
                {
                    uint32_t pixel;
                    memcpy(&pixel, row + x * 4, 4);
                    frame.pixels.push_back(pixel);
                }
            }
        std::lock_guard<std::mutex> guard(m_mutex);
        m_frames.push_back(frame);
        return S_OK;
    }
    // Returns a copy made under the lock, so a test can examine the frames while the source's
    // thread goes on adding more.
    std::vector<Frame> Frames()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_frames;
    }

    VideoMediaType m_type;

private:
    std::mutex m_mutex;
    std::vector<Frame> m_frames;
};

// Polls until the end of the stream, at most a few seconds.
bool WaitForEnd(VideoSource& source)
{
    Clock::time_point give_up = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < give_up)
    {
        // Events other than the end are taken and dropped here, so a test that expects a notice
        // must poll for it itself.
        if (source.PollEvent() == VIDEO_EVENT_END_OF_STREAM)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Stops at the first failure and returns its code; the sink then keeps its default format. The
// source is not started, so a test can take the time just before Start.
HRESULT Connect(VideoSource& source, RecordingSink& sink, const char* path)
{
    HRESULT hr = source.Open(path);
    if (SUCCEEDED(hr))
        hr = source.OpenVideo();
    if (SUCCEEDED(hr))
        sink.SetMediaType(&source.GetFormat());
    return hr;
}

// Opens and starts a stepped source and steps it to its end.
void PlayStepped(SyntheticVideoSource& source, RecordingSink& sink)
{
    // ASSERT macros return from the enclosing function, which therefore has to be void. A failure
    // here ends this helper and not the test that called it.
    ASSERT_EQ(Connect(source, sink, "any"), S_OK);
    ASSERT_EQ(source.Start(&sink), S_OK);
    // The call after the last frame returns false and raises the end event. A source of 3 frames
    // is therefore stepped 4 times.
    while (source.Step())
    {
    }
}

TEST(SyntheticVideoSource, FramesCarryThePatternInEitherRowOrder)
{
    for (bool bottomUp : {false, true})
    {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        SyntheticVideoSettings settings;
        settings.width = 8;
        settings.height = 5;
        settings.frames = 2;
        settings.bottomUp = bottomUp;
        // Makes the stride 8 * 4 + 12 = 44 bytes instead of 32, so rows read at the wrong distance
        // would break the pattern from the second row on.
        settings.rowPadding = 12;
        settings.stepped = true;
        SyntheticVideoSource source(settings);
        RecordingSink sink;
        ASSERT_EQ(Connect(source, sink, "any"), S_OK);
        EXPECT_EQ(source.GetFormat().width, 8);
        EXPECT_EQ(source.GetFormat().height, bottomUp ? 5 : -5);
        EXPECT_EQ(source.GetFormat().subtype, VIDEO_SUBTYPE_RGB32);
        ASSERT_EQ(source.Start(&sink), S_OK);
        EXPECT_TRUE(source.Step());
        EXPECT_TRUE(source.Step());
        // Delivering the last frame does not end the stream; it takes one more Step to raise the
        // end event.
        EXPECT_EQ(source.PollEvent(), VIDEO_EVENT_NONE);
        EXPECT_FALSE(source.Step());  // the end
        EXPECT_EQ(source.PollEvent(), VIDEO_EVENT_END_OF_STREAM);
        std::vector<RecordingSink::Frame> frames = sink.Frames();
        ASSERT_EQ(frames.size(), 2u);
        for (int f = 0; f < 2; ++f)
        {
            EXPECT_EQ(frames[f].stride, 8 * 4 + 12);
            EXPECT_TRUE(IsPattern(frames[f].pixels, 8, 5, f));
        }
    }
}

TEST(SyntheticVideoSource, TheShortFrameIsOneRowShort)
{
    SyntheticVideoSettings settings;
    // The size is left at its default, 64 x 48, so a full frame is 64 * 4 * 48 = 12288 bytes and
    // the short one, with 47 rows, is 12032.
    settings.frames = 3;
    settings.shortFrame = 1;
    settings.stepped = true;
    SyntheticVideoSource source(settings);
    RecordingSink sink;
    PlayStepped(source, sink);
    std::vector<RecordingSink::Frame> frames = sink.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].length, size_t(64 * 4 * 48));
    EXPECT_EQ(frames[1].length, size_t(64 * 4 * 47));
    // The sink had too few bytes for 48 rows and kept no pixels. The frame still counts, and the
    // one after it is whole again.
    EXPECT_TRUE(frames[1].pixels.empty());
    EXPECT_EQ(frames[2].length, size_t(64 * 4 * 48));
}

TEST(SyntheticVideoSource, ThreadPacesFramesByTheirTimes)
{
    SyntheticVideoSettings settings;
    settings.frames = 4;
    settings.frameSeconds = 0.03;
    SyntheticVideoSource source(settings);
    RecordingSink sink;
    ASSERT_EQ(Connect(source, sink, "any"), S_OK);
    // Taken before Start, so that time spent starting can only make the measured arrivals later
    // and never too early.
    Clock::time_point start = Clock::now();
    ASSERT_EQ(source.Start(&sink), S_OK);
    Clock::time_point give_up = start + std::chrono::seconds(20);
    while (sink.Frames().size() < 4 && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(WaitForEnd(source));
    std::vector<RecordingSink::Frame> frames = sink.Frames();
    ASSERT_EQ(frames.size(), 4u);
    // Frame f is due f * 30 ms after the start, so frame 3 may not come before 90 ms. Only the
    // lower bound is checked, because a busy machine can delay any frame.
    for (int f = 0; f < 4; ++f)
        EXPECT_GE(frames[f].arrival - start, std::chrono::milliseconds(30 * f)) << "frame " << f;
    source.Stop();
    EXPECT_FALSE(source.IsRunning());
}

TEST(SyntheticVideoSource, NoticeComesFirstThenTheEnd)
{
    SyntheticVideoSettings settings;
    settings.frames = 2;
    settings.noticeFrame = 0;
    settings.stepped = true;
    SyntheticVideoSource source(settings);
    RecordingSink sink;
    PlayStepped(source, sink);
    // PlayStepped polls nothing, so both events are still waiting here and must come out in the
    // order they were raised.
    EXPECT_EQ(source.PollEvent(), VIDEO_EVENT_OTHER);
    EXPECT_EQ(source.PollEvent(), VIDEO_EVENT_END_OF_STREAM);
}

TEST(SyntheticVideoSource, StopEndsAWaitingThreadAtOnce)
{
    SyntheticVideoSettings settings;
    settings.frames = 3;
    // Puts frame 1 half a minute after frame 0, so the thread is certain to be waiting when Stop
    // is called.
    settings.frameSeconds = 30.0;
    SyntheticVideoSource source(settings);
    RecordingSink sink;
    ASSERT_EQ(Connect(source, sink, "any"), S_OK);
    ASSERT_EQ(source.Start(&sink), S_OK);
    Clock::time_point give_up = Clock::now() + std::chrono::seconds(20);
    // Stop must come after frame 0 has arrived; called earlier, it could end the thread before any
    // delivery and the count of one below would fail.
    while (sink.Frames().empty() && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Clock::time_point stop = Clock::now();
    source.Stop();
    // Far below the 30 seconds to the next frame, yet loose enough for a slow machine: it proves
    // that the wait was interrupted and not sat out.
    EXPECT_LT(Clock::now() - stop, std::chrono::seconds(5));
    EXPECT_EQ(sink.Frames().size(), 1u);
    // Being stopped is not the same as reaching the end, so no end event may be raised.
    EXPECT_NE(source.PollEvent(), VIDEO_EVENT_END_OF_STREAM);
}

TEST(SyntheticVideoSource, StartNeedsAnOpenVideoStream)
{
    SyntheticVideoSource source(SyntheticVideoSettings{});
    RecordingSink sink;
    // OpenVideo is left out on purpose: opening the file alone does not connect a video stream,
    // and Start has to refuse.
    ASSERT_EQ(source.Open("any"), S_OK);
    EXPECT_EQ(source.Start(&sink), VFW_E_NOT_CONNECTED);
    EXPECT_FALSE(source.IsRunning());
}

TEST(VideoSourceVolume, StoredOnlyForAFileWithAudio)
{
    SyntheticVideoSettings settings;
    SyntheticVideoSource silent(settings);
    ASSERT_EQ(silent.Open("a"), S_OK);
    long volume = 1;
    EXPECT_EQ(silent.GetVolume(&volume), E_NOTIMPL);
    EXPECT_EQ(silent.SetVolume(-500), E_NOTIMPL);
    settings.hasAudio = true;
    SyntheticVideoSource loud(settings);
    ASSERT_EQ(loud.Open("a"), S_OK);
    EXPECT_EQ(loud.SetVolume(-500), S_OK);
    EXPECT_EQ(loud.GetVolume(&volume), S_OK);
    EXPECT_EQ(volume, -500);
    // The accepted range is -10000 to 0, both inclusive as far as these two neighbours show: 1 and
    // -10001 lie just outside it.
    EXPECT_EQ(loud.SetVolume(1), E_INVALIDARG);
    EXPECT_EQ(loud.SetVolume(-10001), E_INVALIDARG);
}

TEST(FfmpegVideoSource, DecodesEveryFrameOfALosslessClipExactlyAtItsTimes)
{
    test::TempDir dir;
    std::string path = dir.file("clip.mkv");
    ASSERT_EQ(test::WriteTestClip(path, 64, 48, 10, 50), "");
    FfmpegVideoSource source;
    RecordingSink sink;
    ASSERT_EQ(Connect(source, sink, path.c_str()), S_OK) << source.GetErrorText();
    EXPECT_EQ(source.GetFormat().width, 64);
    EXPECT_EQ(source.GetFormat().height, -48);  // top-down
    EXPECT_EQ(source.GetFormat().subtype, VIDEO_SUBTYPE_RGB32);
    EXPECT_EQ(source.GetFormat().formatType, VIDEO_FORMAT_VIDEOINFO);
    // Taken before Start for the same reason as in the pacing test above: a slow start cannot make
    // frame 9 look early.
    Clock::time_point start = Clock::now();
    ASSERT_EQ(source.Start(&sink), S_OK);
    ASSERT_TRUE(WaitForEnd(source));
    std::vector<RecordingSink::Frame> frames = sink.Frames();
    ASSERT_EQ(frames.size(), 10u);
    // FFV1 is lossless, so exact equality is expected and no tolerance for colour error is needed.
    for (int f = 0; f < 10; ++f)
        EXPECT_TRUE(IsPattern(frames[f].pixels, 64, 48, f));
    // Frame 9 is due 9 / 50 s after the start.
    EXPECT_GE(frames[9].arrival - start, std::chrono::milliseconds(180));
    long volume = 0;
    EXPECT_EQ(source.GetVolume(&volume), E_NOTIMPL);
}

TEST(FfmpegVideoSource, UnpacedDeliversAtOnce)
{
    test::TempDir dir;
    std::string path = dir.file("slow.mkv");
    ASSERT_EQ(test::WriteTestClip(path, 16, 16, 4, 1), "");  // one frame a second
    FfmpegVideoSource source;
    // Has to be set before Start, so that delivery begins without waiting for frame times.
    source.SetPaced(false);
    RecordingSink sink;
    ASSERT_EQ(Connect(source, sink, path.c_str()), S_OK);
    Clock::time_point start = Clock::now();
    ASSERT_EQ(source.Start(&sink), S_OK);
    ASSERT_TRUE(WaitForEnd(source));
    // Paced, the fourth frame would be due after 3 seconds; ending within 2 shows that the frame
    // times were ignored.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(sink.Frames().size(), 4u);
}

TEST(FfmpegVideoSource, CodePage1251NamesReachTheFileSystemAsUtf8)
{
    test::TempDir dir;
    // The u8 literal gives the file a UTF-8 name on disk, while the name opened below is written
    // in the program's own narrow encoding.
    ASSERT_EQ(test::WriteTestClip(dir.path() + "/" + u8"ролик.mkv", 16, 16, 1, 25), "");
    FfmpegVideoSource source;
    std::string name = dir.path() + "/" + "ролик.mkv";  // this literal is 1251 bytes
    // Guards the test itself: a slash, five one-byte letters and the four bytes of the extension.
    // Had the literal been compiled as UTF-8, the letters would take ten bytes and the conversion
    // would not be tested.
    ASSERT_EQ(name.size(), dir.path().size() + 1 + 5 + 4);
    EXPECT_EQ(source.Open(name.c_str()), S_OK) << source.GetErrorText();
}

TEST(FfmpegVideoSource, FailuresSayWhyInFfmpegsWords)
{
    test::TempDir dir;
    test::WriteSilentWave(dir.file("sound.wav"));
    test::WriteJunk(dir.file("junk.mkv"));
    struct Case
    {
        const char* file;
        // Whether Open succeeds. If it does, the failure is expected from OpenVideo instead.
        bool opens;
        const char* reason;
    } cases[] = {
        {"missing.mkv", false, "No such file or directory"},
        {"sound.wav", true, "the file has no video stream"},
        {"junk.mkv", false, "Invalid data found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        FfmpegVideoSource source;
        HRESULT opened = source.Open(dir.file(c.file).c_str());
        EXPECT_EQ(SUCCEEDED(opened), c.opens);
        // A wave file is a valid file for FFmpeg and fails only when its video stream is asked
        // for; the other two already fail in Open.
        HRESULT hr = c.opens ? source.OpenVideo() : opened;
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_NE(source.GetErrorText().find(c.reason), std::string::npos) << source.GetErrorText();
        RecordingSink sink;
        // After either kind of failure the source must not count as connected.
        EXPECT_EQ(source.Start(&sink), VFW_E_NOT_CONNECTED);
    }
}

}  // namespace

namespace {

TEST(FfmpegVideoSource, ANameWrittenWithBackslashesOrAnotherCaseFindsItsFile)
{
    test::TempDir dir;
    ASSERT_EQ(mkdir((dir.path() + "/Video").c_str(), 0755), 0);
    ASSERT_EQ(test::WriteTestClip(dir.path() + "/Video/Intro.mkv", 16, 16, 1, 25), "");
    // The file on disk is Video/Intro.mkv. The names differ from it in separators, in case, and in
    // both at once, with the two separators mixed in one name.
    for (const std::string& name : {dir.path() + "\\Video\\Intro.mkv", dir.path() + "/video/intro.MKV",
                                    dir.path() + "\\VIDEO/intro.mkv"})
    {
        FfmpegVideoSource source;
        EXPECT_EQ(source.Open(name.c_str()), S_OK) << name << ": " << source.GetErrorText();
    }
}

TEST(FfmpegVideoSource, NamesThatAreNotFilesAreRefused)
{
    test::TempDir dir;
    // The file exists, so the names built on it below are refused for their form and not because a
    // file is missing.
    ASSERT_EQ(test::WriteTestClip(dir.file("a.mkv"), 16, 16, 1, 25), "");
    // Each would reach FFmpeg's other protocols: the concatenation of two
    // files, a network address, a sub-file, a data URL.
    for (const std::string& name : {"concat:" + dir.file("a.mkv") + "|" + dir.file("a.mkv"),
                                    std::string("http://127.0.0.1:9/a.mkv"), "subfile:" + dir.file("a.mkv"),
                                    std::string("data:video/x-matroska;base64,AAAA"), "file:" + dir.file("a.mkv")})
    {
        FfmpegVideoSource source;
        EXPECT_EQ(source.Open(name.c_str()), E_FAIL) << name;
        // The text tells a refusal of the name from an error of a protocol that was tried and
        // failed, since both would give E_FAIL.
        EXPECT_NE(source.GetErrorText().find("not a file"), std::string::npos) << source.GetErrorText();
    }
}

// A scheme starts with a letter and may go on with letters, digits, plus, dot and minus. A single
// letter before the colon is a drive, a slash before the colon makes it part of a path, and a
// leading digit rules a scheme out.
TEST(VideoNames, SchemesAreTwoOrMoreCharactersBeforeAColon)
{
    struct Case
    {
        const char* name;
        bool scheme;
    } cases[] = {
        {"http://x", true},       {"concat:a|b", true},     {"file:a.mkv", true},  {"a+b.c-d:x", true},
        {"data\\video\\a.mkv", false}, {"C:\\video\\a.mkv", false}, {"/tmp/a:b.mkv", false},
        {"1ab:c", false},         {"", false},              {"video.mkv", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoNameHasScheme(c.name), c.scheme) << c.name;
}

}  // namespace
