#pragma once
// SyntheticVideoSource: a video source that decodes nothing. Its frames are
// a pattern every pixel of which names its frame, row and column
// (SyntheticPixel), stored in either row order, for the tests of what
// consumes frames.
//
// Stepped, it runs no thread: Step() delivers the next frame on the calling
// thread, and the step after the last frame posts the end of the stream, so
// a test decides when each frame arrives.

#include "video/VideoSource.h"

#include <vector>

struct SyntheticVideoSettings
{
    int width = 64;
    int height = 48;
    int frames = 3;
    bool bottomUp = false;
    // Bytes after each row of a sample, beyond width x 4.
    int rowPadding = 0;
    // This frame's sample is one row short; -1 none.
    int shortFrame = -1;
    // The time from frame to frame when paced.
    double frameSeconds = 0.04;
    bool hasAudio = false;
    // What Open and OpenVideo answer; a failure carries a reason.
    HRESULT openResult = S_OK;
    HRESULT openVideoResult = S_OK;
    // The pixel format offered; anything but RGB32 a renderer refuses.
    VideoSubtype subtype = VIDEO_SUBTYPE_RGB32;
    // An "other" event is posted with this frame; -1 none.
    int noticeFrame = -1;
    bool stepped = false;
};

// The pattern's pixel (ARGB, stored as the bytes B, G, R, A) of column x
// and image row y (0 the top row) in frame f.
inline uint32_t SyntheticPixel(int frame, int x, int y)
{
    return 0xFF000000u | (uint32_t(frame & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) |
           uint32_t((x * 7 + (y >> 8) * 131) & 0xFF);
}

class SyntheticVideoSource : public VideoSource
{
public:
    explicit SyntheticVideoSource(const SyntheticVideoSettings& settings);
    ~SyntheticVideoSource() override;

    HRESULT Open(const char* path) override;
    HRESULT OpenVideo() override;
    // Stepped sources: delivers the next frame, or after the last one posts
    // the end of the stream; false once the stream has ended or when the
    // source is not running.
    bool Step();
    int GetDeliveredFrames() const { return m_next; }
    const std::string& GetOpenedPath() const { return m_path; }

protected:
    void Decode() override;
    bool StartsStepped() override { return m_settings.stepped; }

private:
    void Paint(int frame);
    bool DeliverNext();

    SyntheticVideoSettings m_settings;
    std::string m_path;
    std::vector<uint8_t> m_pixels;
    int m_next = 0;
    bool m_ended = false;
};
