/*
 * Runs one video from opening to release. Play makes a source and a renderer, connects them,
 * creates the two hand-over events and starts the source, whose decoding thread then feeds the
 * renderer. PollEvents watches for the end of the stream. Failure, end, stop and destruction all
 * go through Release, which can be called in any state.
 */
#include "video/VideoPlayer.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "video/FfmpegVideoSource.h"
#include "win32/File.h"
#include "win32/Sync.h"

HANDLE g_frameReady = nullptr;
HANDLE g_textureFree = nullptr;

namespace {

const int kSilence = -10000;

VideoPlayer::SourceFactory& Factory()
{
    // A local static is built on first use, so a factory can be set during start-up without
    // depending on the order in which globals are initialised.
    static VideoPlayer::SourceFactory factory;
    return factory;
}

std::unique_ptr<VideoSource> MakeSource()
{
    if (Factory())
        return Factory()();
    return std::unique_ptr<VideoSource>(new FfmpegVideoSource);
}

// Silence while sound is off, else the 2-D volume (0..100) as hundredths of
// a decibel below full.
int StartVolume()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (!client || !client->snd_Enable.GetBool())
        return kSilence;
    // A setting of 80 gives -2000, which is 20 dB below full; 0 gives -10000, the same as silence.
    return (client->snd_2dVolume.GetInt() - 100) * 100;
}

}  // namespace

VideoPlayer::VideoPlayer() {}

VideoPlayer::~VideoPlayer()
{
    Release();
}

void VideoPlayer::SetSourceFactory(SourceFactory factory)
{
    Factory() = std::move(factory);
}

// Logs the failed step and the reason that goes with it, releases all that
// Play made.
int VideoPlayer::FailPlay(const CStr& line, const std::string& reason)
{
    // Both lines are logged before Release, which destroys the source the reason came from.
    KLOG(LOG_LEVEL_INFO, line);
    if (!reason.empty())
        KLOG(LOG_LEVEL_INFO, reason.c_str());
    Release();
    return 0;
}

int VideoPlayer::Play(const char* fileName)
{
    Release();
    m_source = MakeSource();
    if (!m_source)
    {
        KLOGF(LOG_LEVEL_INFO, "Could not create the video source! hr = %x", unsigned(E_FAIL));
        // E_FAIL is not zero, so callers have to compare the answer with 1 and not just test it
        // for truth.
        return E_FAIL;
    }
    m_renderer.reset(new TextureRenderer(m_host));
    HRESULT hr = m_source->Open(fileName);
    if (FAILED(hr))
        return FailPlay(StrFormat("Could not load specified video file: %s (hr = %x)", fileName ? fileName : "",
                                  unsigned(hr)),
                        m_source->GetErrorText());
    std::string reason;
    if (FAILED(hr = ConnectRenderer(&reason)))
        return FailPlay(StrFormat("FAILED(hr=%x) in RenderOutputPins( g_pGB, g_pReader )", unsigned(hr)), reason);
    // Both events must exist before Start, because the decoding thread may deliver a frame at
    // once. The staging buffer begins free, with no frame ready.
    g_frameReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_textureFree = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    SetVolume(StartVolume());
    if (FAILED(hr = m_source->Start(m_renderer.get())))
        return FailPlay(StrFormat("Could not run the DirectShow graph! hr = %x", unsigned(hr)),
                        m_source->GetErrorText());
    return 1;
}

// The video stream's decoder, and the renderer taking its format.
HRESULT VideoPlayer::ConnectRenderer(std::string* reason)
{
    HRESULT hr = m_source->OpenVideo();
    *reason = m_source->GetErrorText();
    if (FAILED(hr))
        return hr;
    hr = m_renderer->CheckMediaType(&m_source->GetFormat());
    if (SUCCEEDED(hr))
        hr = m_renderer->SetMediaType(&m_source->GetFormat());
    // Of the two calls, only SetMediaType answers E_FAIL, when the device or the texture is
    // missing. Other failures mean the format was refused. Either text replaces the source's own.
    if (FAILED(hr))
        *reason = hr == E_FAIL ? "the video texture cannot be made"
                               : "the video's frames are not 32-bit RGB of at most 4096 x 4096";
    return hr;
}

int VideoPlayer::PollEvents()
{
    if (!m_source || !m_source->IsRunning())
        return 0;
    switch (m_source->PollEvent())
    {
    case VIDEO_EVENT_END_OF_STREAM:
        Release();
        return 0;
    default:
        return 1;
    }
}

int VideoPlayer::Stop()
{
    m_lastResult = S_OK;
    Release();
    return 1;
}

void VideoPlayer::StopIfPlaying()
{
    // PollEvents may itself release a video that has just ended; it then answers 0 and no Stop is
    // needed.
    if (PollEvents())
        Stop();
}

int VideoPlayer::Release()
{
    // The source stops first, because its decoding thread uses the renderer and the events that
    // are destroyed below.
    if (m_source)
        m_source->Stop();
    // The count lives in the renderer, so it is logged before the renderer goes.
    LogDroppedSamples();
    m_source.reset();
    m_renderer.reset();
    if (g_textureFree)
        CloseHandle(g_textureFree);
    if (g_frameReady)
        CloseHandle(g_frameReady);
    // Cleared handles let a second Release skip them and not close them twice.
    g_textureFree = nullptr;
    g_frameReady = nullptr;
    return 1;
}

void VideoPlayer::LogDroppedSamples()
{
    int dropped = m_renderer ? m_renderer->GetShortSamples() : 0;
    if (dropped > 0)
        KLOGF(LOG_LEVEL_INFO, "WARNING! VideoPlayer::Release -- %d video frames were shorter than their format and left out",
              dropped);
}

int VideoPlayer::SetVolume(int volume)
{
    if (!m_source)
        return 0;
    // The current volume is not used; the query only finds out whether there is audio. Failures
    // other than E_NOTIMPL do not prevent the attempt to set it.
    long current = 0;
    HRESULT hr = m_source->GetVolume(&current);
    if (hr == E_NOTIMPL)
        return hr;
    return m_source->SetVolume(volume);
}
