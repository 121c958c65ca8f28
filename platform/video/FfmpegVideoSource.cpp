/*
 * Plays the picture of a local video file by decoding it with FFmpeg and handing out converted
 * 32-bit frames with their times. Open must succeed before OpenVideo, which sets up the decoder
 * and the output format, and Decode needs both. Decode then reads packets, DecodePacket feeds them
 * to the decoder, and DeliverFrame converts each picture into one reused buffer and passes it on.
 * The FFmpeg objects, the buffer and the clock live in State, which Open replaces. A stop request
 * is passed back up through the bool results.
 */
#include "video/FfmpegVideoSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <mutex>
#include <vector>

// Owns everything that belongs to one opened file. The pointers start as null and are filled in
// step by step by Open and OpenVideo.
struct FfmpegVideoSource::State
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 0.0;
    // No stamp seen yet. DeliverFrame sets it once, and later times are counted from it.
    int64_t firstStamp = AV_NOPTS_VALUE;
    double lastSeconds = 0.0;
    std::vector<uint8_t> pixels;  // one converted frame, top-down
    int stride = 0;

    // FFmpeg's free functions accept null, so this also cleans up after an Open or OpenVideo that
    // gave up halfway.
    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

FfmpegVideoSource::FfmpegVideoSource() : m_state(new State)
{
    static std::once_flag quiet;
    // The log level belongs to the whole process, so it is set once, however many sources are
    // made.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

FfmpegVideoSource::~FfmpegVideoSource()
{
    // Must run before m_state is destroyed, because decoding works on the objects it owns.
    Stop();
}

HRESULT FfmpegVideoSource::FailAv(int error, const char* what)
{
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, reason, sizeof reason);
    return Fail(E_FAIL, std::string(what) + ": " + reason);
}

HRESULT FfmpegVideoSource::Open(const char* path)
{
    // Decoding has to end before the next line frees the old state. The fresh State also resets
    // the stream index and the clock.
    Stop();
    m_state.reset(new State);
    m_videoOpen = false;
    ClearError();
    if (VideoNameHasScheme(path))
        return Fail(E_FAIL, std::string("cannot open the file: the name is not a file's: ") + path);
    // Through the file protocol alone, also for what a container names
    // inside it (a playlist or a concatenation would reach further).
    const std::string url = "file:" + ResolveVideoPath(path);
    AVDictionary* options = nullptr;
    // FFmpeg takes the whitelist as an option, so it applies while the container is being opened.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int error = avformat_open_input(&m_state->format, url.c_str(), nullptr, &options);
    // avformat_open_input leaves options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (error < 0)
        return FailAv(error, "cannot open the file");
    error = avformat_find_stream_info(m_state->format, nullptr);
    if (error < 0)
        return FailAv(error, "cannot read the streams");
    // Just notes whether there is an audio stream; its packets are skipped in Decode.
    m_hasAudio = av_find_best_stream(m_state->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    return S_OK;
}

HRESULT FfmpegVideoSource::OpenVideo()
{
    State& s = *m_state;
    if (!s.format)
        return Fail(E_FAIL, "no file is open");
    const AVCodec* decoder = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream == AVERROR_STREAM_NOT_FOUND)
        return Fail(E_FAIL, "the file has no video stream");
    // The error code is used if there is one. A valid index without a decoder gets FFmpeg's
    // "decoder not found" instead, since a positive index is not an error code.
    if (s.stream < 0 || !decoder)
        return FailAv(s.stream < 0 ? s.stream : AVERROR_DECODER_NOT_FOUND, "no decoder for the video stream");
    AVStream* stream = s.format->streams[s.stream];
    s.codec = avcodec_alloc_context3(decoder);
    if (!s.codec)
        return FailAv(AVERROR(ENOMEM), "cannot make the decoder");
    // The decoder needs the stream's parameters before it is opened, so avcodec_open2 runs only if
    // the copy worked.
    int error = avcodec_parameters_to_context(s.codec, stream->codecpar);
    if (error >= 0)
        error = avcodec_open2(s.codec, decoder, nullptr);
    if (error < 0)
        return FailAv(error, "cannot open the video decoder");
    // The size is used below for the stride and buffer, so zero, negative or oversized values are
    // turned away first.
    if (s.codec->width <= 0 || s.codec->height <= 0 ||
        av_image_check_size(s.codec->width, s.codec->height, 0, nullptr) < 0)
        return Fail(E_FAIL, "the video stream has no usable frame size");
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.packet || !s.frame)
        return FailAv(AVERROR(ENOMEM), "cannot make the decoding buffers");
    s.timeBase = av_q2d(stream->time_base);
    // Four bytes per pixel: a width of 640 gives 2560 bytes a row, and 480 rows give 1228800
    // bytes.
    s.stride = s.codec->width * 4;
    s.pixels.assign(size_t(s.stride) * s.codec->height, 0);
    m_format.major = VIDEO_MAJOR_VIDEO;
    m_format.subtype = VIDEO_SUBTYPE_RGB32;
    m_format.formatType = VIDEO_FORMAT_VIDEOINFO;
    m_format.width = s.codec->width;
    // A negative height marks rows stored from the top down, as s.pixels holds them. DeliverFrame
    // negates it again to get the row count.
    m_format.height = -s.codec->height;
    m_videoOpen = true;
    return S_OK;
}

// Runs until the file ends, reading fails or the source is stopping.
void FfmpegVideoSource::Decode()
{
    State& s = *m_state;
    while (!IsStopping())
    {
        if (av_read_frame(s.format, s.packet) < 0)
            break;  // the end, or a file that cannot be read further
        // Packets of other streams count as handled and never reach the decoder.
        bool more = s.packet->stream_index != s.stream || DecodePacket(false);
        // Released before the result is tested, so the packet's data is freed on the way out too.
        av_packet_unref(s.packet);
        if (!more)
            return;
    }
    // The decoder may still hold back frames at the end of the file; draining delivers them,
    // unless the source was stopped.
    if (!IsStopping())
        DecodePacket(true);
}

// Sends the packet (none: the end, to drain the decoder) and delivers every
// frame the decoder has; false once the source is stopping.
bool FfmpegVideoSource::DecodePacket(bool drain)
{
    State& s = *m_state;
    int error = avcodec_send_packet(s.codec, drain ? nullptr : s.packet);
    // A packet the decoder rejects is reported as an event, and decoding carries on with whatever
    // frames are ready.
    if (error < 0 && error != AVERROR(EAGAIN) && error != AVERROR_EOF)
        PostEvent(VIDEO_EVENT_OTHER);
    for (;;)
    {
        error = avcodec_receive_frame(s.codec, s.frame);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
        {
            PostEvent(VIDEO_EVENT_OTHER);
            return true;
        }
        bool more = DeliverFrame();
        // The frame is released before leaving, whether or not more are wanted.
        av_frame_unref(s.frame);
        if (!more)
            return false;
    }
}

bool FfmpegVideoSource::DeliverFrame()
{
    State& s = *m_state;
    AVFrame* f = s.frame;
    const int width = m_format.width;
    const int height = -m_format.height;
    // A frame of another size (the stream changed it) is scaled to the
    // connected one.
    bool usable = f->width > 0 && f->height > 0 && f->format >= 0;
    // Reuses the scaler while size and pixel format stay the same, and replaces it when they
    // change. The output size stays that of the connected format.
    if (usable)
        s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, AVPixelFormat(f->format), width, height,
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    uint8_t* planes[4] = {s.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {s.stride, 0, 0, 0};
    // sws_scale returns the number of rows written; fewer than the full height means the picture
    // is incomplete. Such a frame is reported and skipped, and decoding continues unless the
    // source is stopping.
    if (!usable || !s.scaler || sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides) != height)
    {
        PostEvent(VIDEO_EVENT_OTHER);
        return !IsStopping();
    }
    int64_t stamp = f->best_effort_timestamp;
    // A frame without a stamp repeats the time of the one before it.
    double seconds = s.lastSeconds;
    if (stamp != AV_NOPTS_VALUE)
    {
        if (s.firstStamp == AV_NOPTS_VALUE)
            s.firstStamp = stamp;
        // Times start at zero with the first stamped frame. With a time base of 0.04, a first
        // stamp of 50 and a stamp of 75, this gives 3.0 - 2.0 = 1.0 seconds.
        seconds = double(stamp) * s.timeBase - double(s.firstStamp) * s.timeBase;
    }
    s.lastSeconds = seconds;
    VideoSample sample;
    // Points into the shared buffer, which the next frame overwrites, so the picture is good only
    // until then.
    sample.data = s.pixels.data();
    sample.stride = s.stride;
    sample.length = s.pixels.size();
    return Deliver(sample, seconds);
}
