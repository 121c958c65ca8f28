/*
 * Paints a numbered test pattern into one reused buffer and pushes it through the base class's
 * Deliver. OpenVideo sizes the buffer and must succeed before Start accepts the source. Frames
 * then come from Decode on the base's thread or, when stepped, from the caller's Step; both go
 * through DeliverNext and share its frame counter.
 */
#include "video/SyntheticVideoSource.h"

#include <cstring>

SyntheticVideoSource::SyntheticVideoSource(const SyntheticVideoSettings& settings) : m_settings(settings) {}

SyntheticVideoSource::~SyntheticVideoSource()
{
    // The thread runs this class's Decode and writes m_pixels, so it is joined before they are
    // torn down; the base destructor's Stop would come too late.
    Stop();
}

HRESULT SyntheticVideoSource::Open(const char* path)
{
    m_path = path ? path : "";
    m_hasAudio = m_settings.hasAudio;
    if (FAILED(m_settings.openResult))
        return Fail(m_settings.openResult, "the synthetic file cannot be opened");
    return S_OK;
}

HRESULT SyntheticVideoSource::OpenVideo()
{
    if (FAILED(m_settings.openVideoResult))
        return Fail(m_settings.openVideoResult, "the synthetic file has no video stream");
    m_format.major = VIDEO_MAJOR_VIDEO;
    m_format.subtype = m_settings.subtype;
    m_format.formatType = VIDEO_FORMAT_VIDEOINFO;
    m_format.width = m_settings.width;
    m_format.height = m_settings.bottomUp ? m_settings.height : -m_settings.height;
    m_pixels.assign(size_t(m_settings.width * 4 + m_settings.rowPadding) * m_settings.height, 0);
    m_next = 0;
    m_ended = false;
    m_videoOpen = true;
    return S_OK;
}

void SyntheticVideoSource::Paint(int frame)
{
    const int stride = m_settings.width * 4 + m_settings.rowPadding;
    for (int y = 0; y < m_settings.height; ++y)
    {
        // y counts image rows from the top: with 48 rows stored bottom-up, row 0 goes to stored
        // row 47.
        int stored = m_settings.bottomUp ? m_settings.height - 1 - y : y;
        uint8_t* row = m_pixels.data() + size_t(stored) * stride;
        for (int x = 0; x < m_settings.width; ++x)
        {
            uint32_t pixel = SyntheticPixel(frame, x, y);
            memcpy(row + x * 4, &pixel, 4);
        }
    }
}

bool SyntheticVideoSource::DeliverNext()
{
    int frame = m_next++;
    Paint(frame);
    VideoSample sample;
    // The next Paint overwrites this buffer, so the pointer serves the sink only during the call.
    sample.data = m_pixels.data();
    sample.stride = m_settings.width * 4 + m_settings.rowPadding;
    sample.length = m_pixels.size();
    if (frame == m_settings.shortFrame)
        sample.length -= size_t(sample.stride);
    if (frame == m_settings.noticeFrame)
        PostEvent(VIDEO_EVENT_OTHER);
    // A time of 0.0 makes Deliver skip its wait, so Step does not block on the clock.
    return Deliver(sample, m_settings.stepped ? 0.0 : frame * m_settings.frameSeconds);
}

void SyntheticVideoSource::Decode()
{
    while (m_next < m_settings.frames)
        if (!DeliverNext())
            return;
}

bool SyntheticVideoSource::Step()
{
    if (!IsRunning() || m_ended)
        return false;
    if (m_next < m_settings.frames)
        return DeliverNext();
    // Later steps return early on this flag, so the end is posted once.
    m_ended = true;
    PostEvent(VIDEO_EVENT_END_OF_STREAM);
    return false;
}
