#pragma once
// VideoSource: a video file decoded on a thread of its own into 32-bit
// BGRA frames, each handed to a sink.
//
// Use, all on one thread but the sink's DoRenderSample:
//   Open(path)      the file; failures answer a negative result and leave
//                   the reason in GetErrorText()
//   OpenVideo()     finds the video stream and opens its decoder; the
//                   format (GetFormat) is known afterwards
//   Start(sink)     runs the decoding thread: every frame goes to
//                   sink->DoRenderSample at its time stamp on the steady
//                   clock (or at once when unpaced); after the last frame
//                   the end-of-stream event is posted
//   PollEvent()     takes one event without waiting
//   Stop()          ends and joins the thread; the sink is not called after
// The decoding thread neither logs nor takes memory from the kernel's pool.
// Derived classes call Stop() in their destructors.

#include "win32/Error.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

enum VideoMajorType
{
    VIDEO_MAJOR_VIDEO,
    VIDEO_MAJOR_AUDIO,
    VIDEO_MAJOR_OTHER,
};

enum VideoSubtype
{
    VIDEO_SUBTYPE_RGB32,  // 32-bit pixels, bytes B, G, R, A
    VIDEO_SUBTYPE_OTHER,
};

enum VideoFormatType
{
    VIDEO_FORMAT_NONE,
    VIDEO_FORMAT_VIDEOINFO,  // width and height below are valid
};

// A stream's media type. height follows the bitmap rule: positive for rows
// stored bottom-up, negative for rows stored top-down.
struct VideoMediaType
{
    VideoMajorType major = VIDEO_MAJOR_OTHER;
    VideoSubtype subtype = VIDEO_SUBTYPE_OTHER;
    VideoFormatType formatType = VIDEO_FORMAT_NONE;
    int width = 0;
    int height = 0;
};

// One frame of the connected format: rows in the format's order, stride
// bytes apart; length bytes are readable from data.
struct VideoSample
{
    const uint8_t* data = nullptr;
    int stride = 0;
    size_t length = 0;
};

class VideoSink
{
public:
    virtual ~VideoSink() {}
    virtual HRESULT CheckMediaType(const VideoMediaType* type) = 0;
    virtual HRESULT SetMediaType(const VideoMediaType* type) = 0;
    // On the decoding thread.
    virtual HRESULT DoRenderSample(const VideoSample* sample) = 0;
};

enum VideoEvent
{
    VIDEO_EVENT_NONE = 0,
    VIDEO_EVENT_END_OF_STREAM = 1,
    VIDEO_EVENT_OTHER = 2,  // a notice that changes nothing (a frame that could not be decoded)
};

class VideoSource
{
public:
    VideoSource() = default;
    VideoSource(const VideoSource&) = delete;
    VideoSource& operator=(const VideoSource&) = delete;
    virtual ~VideoSource();

    // path is code page 1251 text.
    virtual HRESULT Open(const char* path) = 0;
    virtual HRESULT OpenVideo() = 0;
    const VideoMediaType& GetFormat() const { return m_format; }
    // VFW_E_NOT_CONNECTED before OpenVideo succeeded, E_FAIL while running.
    HRESULT Start(VideoSink* sink);
    void Stop();
    bool IsRunning() const { return m_running; }
    VideoEvent PollEvent();

    // The volume in hundredths of a decibel (0 full, -10000 silence). The
    // sources decode no audio: the value is stored for a file with an audio
    // stream, and both answer E_NOTIMPL for a file without one.
    HRESULT GetVolume(long* volume) const;
    HRESULT SetVolume(long volume);

    // Pacing by the time stamps (on by default); off delivers every frame
    // as soon as it is decoded.
    void SetPaced(bool paced) { m_paced = paced; }
    // The reason of the last failure, "" when there was none.
    const std::string& GetErrorText() const { return m_errorText; }

protected:
    // The decoding thread's body: decodes and Delivers every frame, returns
    // at the end of the stream or as soon as Deliver answers false.
    virtual void Decode() = 0;
    // Starting to decode without a thread of its own (a test source's
    // stepping); true when Start should run no thread.
    virtual bool StartsStepped() { return false; }
    // Waits until the frame's time (seconds from the start) and hands it to
    // the sink; false once Stop was asked.
    bool Deliver(const VideoSample& sample, double seconds);
    bool IsStopping() const { return m_stopping.load(std::memory_order_acquire); }
    void PostEvent(VideoEvent event);
    HRESULT Fail(HRESULT result, const std::string& reason);
    void ClearError() { m_errorText.clear(); }

    VideoMediaType m_format;
    bool m_videoOpen = false;  // OpenVideo succeeded
    bool m_hasAudio = false;
    VideoSink* m_sink = nullptr;

private:
    void Run();

    std::string m_errorText;
    long m_volume = 0;
    bool m_paced = true;
    bool m_running = false;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::chrono::steady_clock::time_point m_startTime;
    // Events: counted, so the thread never allocates to post one.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_otherEvents = 0;
    bool m_endOfStream = false;
};

// A code page 1251 file name as the file system's UTF-8.
std::string VideoPathToUtf8(const char* path);
// Whether the name starts with a URL scheme ("http:", "concat:", "file:"):
// two or more letters, digits, '+', '-' or '.' from a letter up to a ':'.
// A video is a file of the data; a name that a library would take as
// another kind of input is refused. (One letter and a colon is a drive.)
bool VideoNameHasScheme(const char* path);
// The file name of a video as the file calls find it: UTF-8, "/" for "\",
// letter case matched against the disk.
std::string ResolveVideoPath(const char* path);
