/*
 * Runs a derived class's Decode on a thread, holds each frame back until it is due, and passes it
 * to the sink. Events travel the other way through a counter and a flag under m_mutex, which the
 * owner empties with PollEvent. Stop raises m_stopping, which Deliver checks before and after the
 * sink call, and then joins. The functions at the end turn code page 1251 names into UTF-8 paths
 * and recognise URL schemes.
 */
#include "video/VideoSource.h"

#include "win32/CodePage.h"
#include "win32/File.h"

#include <algorithm>

namespace {
const double kLongestWaitSeconds = 1.0e6;
// Notices beyond these are one: a stream of broken frames must not hold
// back its end for as many application frames.
const int kMostPendingNotices = 8;
}  // namespace

VideoSource::~VideoSource()
{
    Stop();
}

HRESULT VideoSource::Start(VideoSink* sink)
{
    if (!m_videoOpen || !sink)
        return Fail(VFW_E_NOT_CONNECTED, "no video stream is open");
    // m_running stays set after the last frame, so a source that played to its end needs Stop
    // before it can start again.
    if (m_running)
        return Fail(E_FAIL, "the video is already running");
    m_sink = sink;
    m_stopping.store(false, std::memory_order_release);
    {
        // Events left over from an earlier run must not be polled as this run's.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_otherEvents = 0;
        m_endOfStream = false;
    }
    m_startTime = std::chrono::steady_clock::now();
    m_running = true;
    if (!StartsStepped())
        m_thread = std::thread(&VideoSource::Run, this);
    return S_OK;
}

// Joins the decoding thread, so it must not be called from the sink's DoRenderSample there. A
// second call does nothing.
void VideoSource::Stop()
{
    if (!m_running)
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Set under the mutex: otherwise Deliver could test the flag, miss the notification and
        // then sleep until the frame is due.
        m_stopping.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    // A stepped source has no thread to join.
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

void VideoSource::Run()
{
    Decode();
    // A stream that was stopped did not end.
    if (!IsStopping())
        PostEvent(VIDEO_EVENT_END_OF_STREAM);
}

bool VideoSource::Deliver(const VideoSample& sample, double seconds)
{
    if (m_paced && seconds > 0.0)
    {
        // A time stamp beyond any real clip's length is taken as that length
        // rather than overflowing the clock.
        seconds = std::min(seconds, kLongestWaitSeconds);
        auto due = m_startTime + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(seconds));
        std::unique_lock<std::mutex> lock(m_mutex);
        // Ends at the due time or on Stop; the predicate sends a spurious wake-up back to waiting.
        // A frame already late passes straight through.
        m_wake.wait_until(lock, due, [this] { return IsStopping(); });
    }
    if (IsStopping())
        return false;
    m_sink->DoRenderSample(&sample);
    return !IsStopping();
}

void VideoSource::PostEvent(VideoEvent event)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (event == VIDEO_EVENT_END_OF_STREAM)
        m_endOfStream = true;
    else if (event == VIDEO_EVENT_OTHER && m_otherEvents < kMostPendingNotices)
        ++m_otherEvents;
}

VideoEvent VideoSource::PollEvent()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Notices go out before the end. The end flag is not cleared here, so each later poll answers
    // end of stream until the next Start.
    if (m_otherEvents > 0)
    {
        --m_otherEvents;
        return VIDEO_EVENT_OTHER;
    }
    return m_endOfStream ? VIDEO_EVENT_END_OF_STREAM : VIDEO_EVENT_NONE;
}

HRESULT VideoSource::GetVolume(long* volume) const
{
    if (!m_hasAudio)
        return E_NOTIMPL;
    if (!volume)
        return E_POINTER;
    *volume = m_volume;
    return S_OK;
}

HRESULT VideoSource::SetVolume(long volume)
{
    if (!m_hasAudio)
        return E_NOTIMPL;
    if (volume < -10000 || volume > 0)
        return E_INVALIDARG;
    m_volume = volume;
    return S_OK;
}

HRESULT VideoSource::Fail(HRESULT result, const std::string& reason)
{
    m_errorText = reason;
    return result;
}

std::string VideoPathToUtf8(const char* path)
{
    const char* text = path ? path : "";
    // With length -1 the count includes the terminator, so even an empty name gives 1 and only a
    // failure gives 0.
    int wide = MultiByteToWideChar(1251, 0, text, -1, nullptr, 0);
    if (wide <= 0)
        return std::string();
    std::wstring code(size_t(wide), L'\0');
    MultiByteToWideChar(1251, 0, text, -1, &code[0], wide);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, code.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, code.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    out.resize(size_t(bytes) - 1);  // the terminator
    return out;
}

bool VideoNameHasScheme(const char* path)
{
    if (!path)
        return false;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isSchemeChar = [&](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; };
    if (!isLetter(path[0]))
        return false;
    size_t length = 1;
    while (isSchemeChar(path[length]))
        ++length;
    // "http:" stops at length 4 and is a scheme; "C:" stops at length 1 and stays a drive.
    return path[length] == ':' && length >= 2;
}

std::string ResolveVideoPath(const char* path)
{
    return ResolveSystemPath(VideoPathToUtf8(path).c_str());
}
