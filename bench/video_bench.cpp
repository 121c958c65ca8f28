// Video decoding: a generated 640 x 480 clip of 300 frames through the FFmpeg
// video source into the texture renderer's staging buffer (unpaced, on the
// source's decoding thread), against FFmpeg's own decode and swscale loop
// over the same file, and prints the ratio (target: within 1.2x).
#include "BenchTiming.h"
#include "TestClip.h"
#include "plugins/RecordingRenderDevice.h"
#include "video/FfmpegVideoSource.h"
#include "video/VideoPlayer.h"
#include "win32/File.h"
#include "win32/Sync.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Both paths open the clip, decode every frame and convert it, and both return how many frames
// they handled. In ThroughTheSource the source calls StagingSink on its own thread, the sink
// passes each sample to the TextureRenderer, and the calling thread only polls for the end of the
// stream. The two global events carry the handshake over the staging buffer, so they must exist
// before Start and last until after Stop. FfmpegLoop does the same work on one thread, and main
// prints a ratio only if both counts equal kFrames.
const int kWidth = 640;
const int kHeight = 480;
const int kFrames = 300;

class BenchHost : public VideoHost
{
public:
    // With recording off, the device's log of calls does not weigh on the measured time.
    BenchHost() { device.SetRecording(false); }
    RenderDevice* GetRenderDevice() override { return &device; }
    void DrawTexturedRect(float, float, float, float, float, float, float, float, uint32_t) override {}
    RecordingRenderDevice device;
};

// The renderer's copy, with the drawing side handing the buffer back at
// once, so every frame is staged.
class StagingSink : public VideoSink
{
public:
    explicit StagingSink(TextureRenderer& renderer) : m_renderer(renderer) {}
    HRESULT CheckMediaType(const VideoMediaType* type) override { return m_renderer.CheckMediaType(type); }
    HRESULT SetMediaType(const VideoMediaType* type) override { return m_renderer.SetMediaType(type); }
    HRESULT DoRenderSample(const VideoSample* sample) override
    {
        HRESULT hr = m_renderer.DoRenderSample(sample);
        // A wait with a zero timeout returns at once and, as the event is auto-reset, takes back
        // its signal if it was set. Setting g_textureFree then lets the next sample find the
        // buffer free.
        WaitForSingleObject(g_frameReady, 0);
        SetEvent(g_textureFree);
        frames.fetch_add(1);
        return hr;
    }
    // Counted on the source's thread and read by the thread that started it, hence atomic.
    std::atomic<int> frames{0};

private:
    TextureRenderer& m_renderer;
};

int ThroughTheSource(const std::string& path, BenchHost& host)
{
    TextureRenderer renderer(&host);
    StagingSink sink(renderer);
    FfmpegVideoSource source;
    source.SetPaced(false);
    // The checks run from left to right, so the format is asked for only after the video stream is
    // open. A failure returns -1, which main sees as a wrong frame count.
    if (FAILED(source.Open(path.c_str())) || FAILED(source.OpenVideo()) ||
        FAILED(sink.SetMediaType(&source.GetFormat())))
        return -1;
    // Both events are auto-reset. g_textureFree starts signalled because no frame is waiting yet;
    // otherwise the first one would find the buffer taken.
    g_frameReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_textureFree = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    source.Start(&sink);
    while (source.PollEvent() != VIDEO_EVENT_END_OF_STREAM)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Stopping comes before the handles are closed, since the sink uses them from the source's
    // thread.
    source.Stop();
    CloseHandle(g_frameReady);
    CloseHandle(g_textureFree);
    g_frameReady = g_textureFree = nullptr;
    return sink.frames.load();
}

// FFmpeg's own loop: demux, decode, convert to BGRA.
int FfmpegLoop(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* decoder = nullptr;
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    // Four bytes per BGRA pixel, 640 * 4 * 480 = 1,228,800 bytes, reused for every frame.
    std::vector<uint8_t> pixels(size_t(codec->width) * 4 * codec->height);
    int frames = 0;
    auto receive = [&] {
        // One packet can give no frame or several, so the decoder is emptied until it reports that
        // it has nothing more.
        while (avcodec_receive_frame(codec, frame) >= 0)
        {
            // Returns the same scaler while sizes and format stay unchanged, so it is set up once
            // and not per frame.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          codec->width, codec->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                          nullptr, nullptr);
            uint8_t* planes[4] = {pixels.data()};
            int strides[4] = {codec->width * 4};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            ++frames;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0)
    {
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
            receive();
        // Packets of other streams are released too, since av_read_frame filled them all the same.
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended. It then gives out the frames it
    // was still holding back, which would otherwise be missing from the count.
    avcodec_send_packet(codec, nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

}  // namespace

int main()
{
    std::string path = "/tmp/pv-video-bench-" + std::to_string(getpid()) + ".mkv";
    std::string error = test::WriteTestClip(path, kWidth, kHeight, kFrames, 25);
    if (!error.empty())
    {
        fprintf(stderr, "video_bench: %s\n", error.c_str());
        return 1;
    }
    BenchHost host;
    int ours = 0, theirs = 0;
    double source = bench::Best(3, [&] { ours = ThroughTheSource(path, host); });
    double loop = bench::Best(3, [&] { theirs = FfmpegLoop(path); });
    unlink(path.c_str());
    if (ours != kFrames || theirs != kFrames)
    {
        fprintf(stderr, "video_bench: %d and %d frames of %d\n", ours, theirs, kFrames);
        return 1;
    }
    printf("video source + staging copy: %.1f ms, FFmpeg decode + swscale: %.1f ms, ratio %.2f (%d frames %dx%d)\n",
           source, loop, source / loop, kFrames, kWidth, kHeight);
    return 0;
}
