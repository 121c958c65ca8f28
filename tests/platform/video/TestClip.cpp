/*
 * Writes input files for tests: a video of computed frames, a silent wave and a block of junk.
 * WriteTestClip returns an empty string on success and otherwise the reason. It opens the encoder,
 * copies its parameters to the stream, creates the file and writes the header, then encodes frame
 * by frame, drains the encoder and writes the trailer; FFmpeg depends on that order.
 */
#include "TestClip.h"

#include "video/SyntheticVideoSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstring>

namespace test {

namespace {

// Owns the FFmpeg objects, so an early return frees what exists so far. The file is closed before
// the format context that holds its handle is freed.
struct Writer
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool opened = false;

    ~Writer()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format && opened)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }

    // Sends the frame (null: the end) and writes every packet it yields.
    bool Encode(AVFrame* f, AVStream* stream)
    {
        if (avcodec_send_frame(codec, f) < 0)
            return false;
        for (;;)
        {
            // One frame can yield no packet or several. EAGAIN means the encoder wants more input,
            // EOF that it is drained.
            int error = avcodec_receive_packet(codec, packet);
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
                return true;
            if (error < 0)
                return false;
            // Times go from codec ticks to the stream's base, which writing the header may have
            // changed.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }
};

void Paint(AVFrame* frame, int index)
{
    for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x)
        {
            uint32_t pixel = SyntheticPixel(index, x, y);
            // Rows start linesize bytes apart, which can be more than width * 4.
            memcpy(frame->data[0] + y * frame->linesize[0] + x * 4, &pixel, 4);
        }
}

}  // namespace

std::string WriteTestClip(const std::string& path, int width, int height, int frames, int framesPerSecond)
{
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, "matroska", path.c_str()) < 0)
        return "no Matroska muxer";
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (!encoder)
        return "no FFV1 encoder";
    AVStream* stream = avformat_new_stream(w.format, nullptr);
    w.codec = avcodec_alloc_context3(encoder);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!stream || !w.codec || !w.frame || !w.packet)
        return "out of memory";
    w.codec->width = width;
    w.codec->height = height;
    w.codec->pix_fmt = AV_PIX_FMT_BGRA;
    w.codec->time_base = AVRational{1, framesPerSecond};
    stream->time_base = w.codec->time_base;
    // The flag has to be set before the encoder is opened.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.codec, encoder, nullptr) < 0)
        return "the FFV1 encoder does not open";
    if (avcodec_parameters_from_context(stream->codecpar, w.codec) < 0)
        return "no stream parameters";
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return "cannot create " + path;
    w.opened = true;
    if (avformat_write_header(w.format, nullptr) < 0)
        return "cannot write the header";
    w.frame->format = AV_PIX_FMT_BGRA;
    w.frame->width = width;
    w.frame->height = height;
    if (av_frame_get_buffer(w.frame, 0) < 0)
        return "no frame buffer";
    for (int i = 0; i < frames; ++i)
    {
        // The encoder may still hold the last frame's buffer; if so, this makes a private copy.
        if (av_frame_make_writable(w.frame) < 0)
            return "frame not writable";
        Paint(w.frame, i);
        w.frame->pts = i;
        if (!w.Encode(w.frame, stream))
            return "encoding failed";
    }
    if (!w.Encode(nullptr, stream) || av_write_trailer(w.format) < 0)
        return "cannot finish the file";
    return "";
}

namespace {

void Write(const std::string& path, const std::string& bytes)
{
    if (FILE* f = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

}  // namespace

// The length 44 is passed because the header contains zero bytes. Its sizes are 128 * 2 = 256 for
// the data and 36 + 256 = 292 = 0x124 for RIFF.
void WriteSilentWave(const std::string& path)
{
    // 128 16-bit mono samples at 8000 Hz.
    std::string wave("RIFF\x24\x01\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00"
                     "\x02\x00\x10\x00"
                     "data\x00\x01\x00\x00",
                     44);
    wave.append(256, '\0');
    Write(path, wave);
}

// The bytes are the same on every run: 0x00, 0xDD, 0xBB and so on.
void WriteJunk(const std::string& path)
{
    std::string junk;
    for (int i = 0; i < 4096; ++i)
        junk += char((i * 7919) >> 3);
    Write(path, junk);
}

}  // namespace test
