#pragma once
// VideoHost: what the video player needs of the application frame. The
// application implements it and hands it to its player (VideoPlayer::SetHost)
// before the first Play; tests use a recording host.

#include <cstdint>

class RenderDevice;

class VideoHost
{
public:
    virtual ~VideoHost() {}
    // The device the video is drawn with; null draws nothing.
    virtual RenderDevice* GetRenderDevice() = 0;
    // A rectangle in virtual units (the 1024 x 768 screen) with its corners'
    // texture coordinates, in the texture and states that are set.
    virtual void DrawTexturedRect(float left, float top, float uLeft, float vTop, float right, float bottom,
                                  float uRight, float vBottom, uint32_t colour) = 0;
};
