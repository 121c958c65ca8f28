#pragma once
// FfmpegVideoSource: a video source over FFmpeg's libraries. Any container
// and codec they read plays: the best video stream is decoded and every
// frame converted to top-down BGRA of the stream's size; a frame that cannot
// be decoded or converted is left out with an "other" event. The reasons of
// failures are FFmpeg's own texts. FFmpeg's logging is switched off, so the
// decoding thread writes nothing.

#include "video/VideoSource.h"

#include <memory>

class FfmpegVideoSource : public VideoSource
{
public:
    FfmpegVideoSource();
    ~FfmpegVideoSource() override;

    HRESULT Open(const char* path) override;
    HRESULT OpenVideo() override;

protected:
    void Decode() override;

private:
    struct State;
    bool DecodePacket(bool drain);
    bool DeliverFrame();
    HRESULT FailAv(int error, const char* what);

    std::unique_ptr<State> m_state;
};
