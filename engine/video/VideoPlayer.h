#pragma once
// VideoPlayer: plays one video file at a time full screen in place of the
// game's frame.
//
// The application creates the player at start-up, sets its host, calls
// PollEvents every frame (non-zero: a video plays, and Draw draws the whole
// frame instead of the game), stops it when the user skips it, and at
// shut-down calls StopIfPlaying and deletes it. Everything here runs on the
// main thread; only the renderer's DoRenderSample runs on the source's
// decoding thread.
//
// States: idle (construction, Release) and playing (a Play that answered
// 1). A failed Play releases all it made and leaves the player idle. The
// end of the stream, taken by PollEvents, releases the player at once.

#include "video/TextureRenderer.h"
#include "video/VideoHost.h"
#include "core/stringqel.h"
#include "win32/Types.h"

#include <functional>
#include <memory>
#include <string>

class VideoSource;

// The hand-over events of the playing video, null while none plays.
extern HANDLE g_frameReady;   // auto-reset, not signalled at first: a new frame is staged
extern HANDLE g_textureFree;  // auto-reset, signalled at first: the staging buffer may be written

class VideoPlayer
{
public:
    // Makes the source each Play plays through; null when none can be made.
    typedef std::function<std::unique_ptr<VideoSource>()> SourceFactory;

    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    void SetHost(VideoHost* host) { m_host = host; }
    // The factory of every player made afterwards and of its Plays; an empty
    // one restores the FFmpeg source.
    static void SetSourceFactory(SourceFactory factory);

    int Init() { return 1; }
    // 1 when the video runs; 0 on a failure (logged, everything released);
    // E_FAIL when no source can be made. A Play while a video plays first
    // releases that one. fileName is code page 1251.
    int Play(const char* fileName);
    // 0 when no video plays (the end of the stream releases the player and
    // answers 0); 1 while one plays.
    int PollEvents();
    // Draws and presents the newest frame; 0 without a new one within 30 ms
    // (nothing drawn or presented).
    int Draw();
    // 1 when stopped (and released), 0 when the source would not stop.
    int Stop();
    void StopIfPlaying();
    int Release();
    bool IsActive() const { return m_source != nullptr; }
    // Hundredths of a decibel: 0 without a video, E_NOTIMPL for a file
    // without audio, else the source's answer.
    int SetVolume(int volume);

    int GetLastResult() const { return m_lastResult; }
    // The renderer of the playing video; null while idle.
    TextureRenderer* GetRenderer() const { return m_renderer.get(); }
    VideoSource* GetSource() const { return m_source.get(); }

private:
    int FailPlay(const CStr& line, const std::string& reason);
    HRESULT ConnectRenderer(std::string* reason);
    void LogDroppedSamples();

    VideoHost* m_host = nullptr;
    int m_lastResult = 0;
    std::unique_ptr<VideoSource> m_source;
    std::unique_ptr<TextureRenderer> m_renderer;
};
