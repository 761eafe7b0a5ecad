// The AVI file layer's entry points over libavformat and libavcodec. A file
// holds the muxer; a stream the header it was made with; a compressed stream
// the coder, opened when the frame format is known (that is when a code
// without an encoder is found). A code stands for the codec that the AVI
// tables of libavformat give it, coded by libavcodec's encoder of that
// codec. Any failure after the file was opened is kept, so that releasing
// the file tells whether it is complete.
#include "platform/avifile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <new>

using namespace NAviFile;

struct NAviFile::AVIFILE {
    AVFormatContext* format = nullptr;
    bool headerWritten = false;
    bool hasStream = false;
    HRESULT failure = AVIERR_OK;
};

struct NAviFile::AVISTREAM {
    AVIFILE* file = nullptr;
    AVISTREAMINFO info{};
    bool compressed = false;
    DWORD handler = 0;
    DWORD quality = 0;
    // Set once the format is given.
    int width = 0;
    int height = 0;
    bool fullFrames = false;
    AVStream* stream = nullptr;
    AVCodecContext* coder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
};

namespace {

HRESULT Fail(AVIFILE* file, HRESULT error) {
    if (file && file->failure == AVIERR_OK) file->failure = error;
    return error;
}

// The coder's packets so far (all of them after a null frame) to the file.
HRESULT Drain(AVISTREAM* s, const AVFrame* frame) {
    if (avcodec_send_frame(s->coder, frame) < 0) return Fail(s->file, AVIERR_COMPRESSOR);
    for (;;) {
        const int got = avcodec_receive_packet(s->coder, s->packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return AVIERR_OK;
        if (got < 0) return Fail(s->file, AVIERR_COMPRESSOR);
        av_packet_rescale_ts(s->packet, s->coder->time_base, s->stream->time_base);
        s->packet->stream_index = s->stream->index;
        if (av_write_frame(s->file->format, s->packet) < 0) return Fail(s->file, AVIERR_FILEWRITE);
        av_packet_unref(s->packet);
    }
}

// The codec that the AVI tables give the code; none for an unknown code.
AVCodecID CodecOf(DWORD handler) {
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    return av_codec_get_id(tables, handler);
}

// Full frames: the code of an empty name (four blanks), 0, or a code of
// uncompressed pictures.
bool IsFullFrames(DWORD handler) {
    return handler == kFullFrames || handler == 0 || CodecOf(handler) == AV_CODEC_ID_RAWVIDEO;
}

// The encoder of the code's codec, when this libavcodec has one; null otherwise.
const AVCodec* EncoderOf(DWORD handler) {
    const AVCodecID id = CodecOf(handler);
    return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

// The coder of the code set up for frames of the size at the rate: its
// first picture format, the quality (0 to 10000) as the coder's scale, 31
// (coarsest) to 2 (finest), where it takes one, and no reordered frames,
// which an AVI file cannot tell.
AVCodecContext* OpenCoder(const AVCodec* codec, int width, int height, AVRational timeBase, DWORD quality) {
    AVCodecContext* coder = avcodec_alloc_context3(codec);
    if (!coder) return nullptr;
    coder->width = width;
    coder->height = height;
    coder->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    coder->time_base = timeBase;
    coder->max_b_frames = 0;
    const int q = 31 - static_cast<int>(quality > 10000 ? 10000 : quality) * 29 / 10000;
    coder->flags |= AV_CODEC_FLAG_QSCALE;
    coder->global_quality = FF_QP2LAMBDA * q;
    coder->qmin = coder->qmax = q;
    if (avcodec_open2(coder, codec, nullptr) < 0) avcodec_free_context(&coder);
    return coder;
}

HRESULT OpenCompressor(AVISTREAM* s) {
    const AVCodec* codec = EncoderOf(s->handler);
    if (!codec) return AVIERR_NOCOMPRESSOR;
    s->frame = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (!s->frame || !s->packet) return AVIERR_MEMORY;
    s->coder = OpenCoder(codec, s->width, s->height,
                         AVRational{static_cast<int>(s->info.dwScale), static_cast<int>(s->info.dwRate)}, s->quality);
    if (!s->coder) return AVIERR_COMPRESSOR;
    s->frame->format = s->coder->pix_fmt;
    s->frame->width = s->width;
    s->frame->height = s->height;
    if (av_frame_get_buffer(s->frame, 0) < 0) return AVIERR_MEMORY;
    s->scaler = sws_getContext(s->width, s->height, AV_PIX_FMT_BGR24, s->width, s->height, s->coder->pix_fmt,
                               SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!s->scaler) return AVIERR_MEMORY;
    if (avcodec_parameters_from_context(s->stream->codecpar, s->coder) < 0) return AVIERR_INTERNAL;
    // The file names the code asked for, as its readers know the codec by it.
    s->stream->codecpar->codec_tag = s->handler;
    return AVIERR_OK;
}

void FreeCoder(AVISTREAM* s) {
    sws_freeContext(s->scaler);
    s->scaler = nullptr;
    av_frame_free(&s->frame);
    av_packet_free(&s->packet);
    avcodec_free_context(&s->coder);
}

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT AviFindCompressor(DWORD handler) {
    if (IsFullFrames(handler)) return AVIERR_OK;
    const AVCodec* codec = EncoderOf(handler);
    if (!codec) return AVIERR_NOCOMPRESSOR;
    // An encoder that cannot start (a device's that is missing) is none.
    av_log_set_level(AV_LOG_ERROR);
    AVCodecContext* coder = OpenCoder(codec, 64, 64, AVRational{1, 25}, 8000);
    if (!coder) return AVIERR_COMPRESSOR;
    avcodec_free_context(&coder);
    return AVIERR_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT AviFileOpen(AVIFILE** out, const char* path) {
    if (!out || !path || !*path) return AVIERR_BADPARAM;
    *out = nullptr;
    av_log_set_level(AV_LOG_ERROR);
    auto* file = new (std::nothrow) AVIFILE;
    if (!file) return AVIERR_MEMORY;
    if (avformat_alloc_output_context2(&file->format, nullptr, "avi", path) < 0 || !file->format) {
        delete file;
        return AVIERR_INTERNAL;
    }
    if (avio_open(&file->format->pb, path, AVIO_FLAG_WRITE) < 0) {
        avformat_free_context(file->format);
        delete file;
        return AVIERR_FILEOPEN;
    }
    *out = file;
    return AVIERR_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT AviFileCreateStream(AVIFILE* file, AVISTREAM** out,
                                                                             const AVISTREAMINFO* info) {
    if (!file || !out || !info) return AVIERR_BADPARAM;
    *out = nullptr;
    if (info->fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
    if (info->dwScale == 0 || info->dwRate == 0) return AVIERR_BADPARAM;
    // One video stream a file.
    if (file->hasStream) return AVIERR_UNSUPPORTED;
    auto* stream = new (std::nothrow) AVISTREAM;
    if (!stream) return AVIERR_MEMORY;
    stream->file = file;
    stream->info = *info;
    file->hasStream = true;
    *out = stream;
    return AVIERR_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT AviMakeCompressedStream(AVISTREAM** out, AVISTREAM* source,
                                                                                 const AVICOMPRESSOPTIONS* options) {
    if (!out || !source || !options || source->compressed) return AVIERR_BADPARAM;
    *out = nullptr;
    if (!(options->dwFlags & AVICOMPRESSF_VALID) || options->fccType != streamtypeVIDEO) return AVIERR_BADFLAGS;
    auto* stream = new (std::nothrow) AVISTREAM;
    if (!stream) return AVIERR_MEMORY;
    stream->file = source->file;
    stream->info = source->info;
    stream->compressed = true;
    stream->handler = options->fccHandler;
    stream->quality = options->dwQuality;
    *out = stream;
    return AVIERR_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT AviStreamSetFormat(AVISTREAM* s, LONG position,
                                                                            const void* format, LONG length) {
    if (!s || !format || !s->compressed) return AVIERR_BADPARAM;
    if (position != 0 || s->stream) return AVIERR_UNSUPPORTED;
    if (length < static_cast<LONG>(sizeof(BITMAPINFOHEADER))) return AVIERR_BADSIZE;
    BITMAPINFOHEADER head;
    std::memcpy(&head, format, sizeof head);
    if (head.biBitCount != 24 || head.biCompression != BI_RGB || head.biWidth <= 0 || head.biHeight <= 0 ||
        head.biWidth % 2 != 0 || head.biHeight % 2 != 0)
        return Fail(s->file, AVIERR_BADFORMAT);
    s->fullFrames = IsFullFrames(s->handler);
    if (!s->fullFrames && !EncoderOf(s->handler)) return Fail(s->file, AVIERR_NOCOMPRESSOR);
    s->width = head.biWidth;
    s->height = head.biHeight;
    AVFormatContext* muxer = s->file->format;
    s->stream = avformat_new_stream(muxer, nullptr);
    if (!s->stream) return Fail(s->file, AVIERR_MEMORY);
    s->stream->time_base = AVRational{static_cast<int>(s->info.dwScale), static_cast<int>(s->info.dwRate)};
    s->stream->avg_frame_rate = AVRational{static_cast<int>(s->info.dwRate), static_cast<int>(s->info.dwScale)};
    AVDictionary* options = nullptr;
    if (s->fullFrames) {
        AVCodecParameters* par = s->stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->codec_tag = 0;
        par->format = AV_PIX_FMT_BGR24;
        par->bits_per_coded_sample = 24;
        par->width = s->width;
        par->height = s->height;
        // The rows come bottom row first, as a bitmap's do: stored so.
        av_dict_set(&options, "flipped_raw_rgb", "1", 0);
        s->packet = av_packet_alloc();
        if (!s->packet) return Fail(s->file, AVIERR_MEMORY);
    } else if (const HRESULT opened = OpenCompressor(s); opened != AVIERR_OK) {
        av_dict_free(&options);
        return Fail(s->file, opened);
    }
    const int written = avformat_write_header(muxer, &options);
    av_dict_free(&options);
    if (written < 0) return Fail(s->file, AVIERR_FILEWRITE);
    s->file->headerWritten = true;
    return AVIERR_OK;
}

extern "C" __attribute__((visibility("default"))) HRESULT AviStreamWrite(AVISTREAM* s, LONG start, LONG samples,
                                                                        const void* buffer, LONG length, DWORD) {
    if (!s || !buffer || samples != 1 || start < 0) return AVIERR_BADPARAM;
    if (!s->stream || !s->file->headerWritten) return AVIERR_BADFORMAT;
    const int rowBytes = s->width * 3;
    if (length != rowBytes * s->height) return AVIERR_BADSIZE;
    if (s->fullFrames) {
        if (av_new_packet(s->packet, length) < 0) return Fail(s->file, AVIERR_MEMORY);
        std::memcpy(s->packet->data, buffer, static_cast<size_t>(length));
        s->packet->pts = s->packet->dts = start;
        s->packet->duration = 1;
        s->packet->flags |= AV_PKT_FLAG_KEY;
        s->packet->stream_index = s->stream->index;
        av_packet_rescale_ts(s->packet, AVRational{static_cast<int>(s->info.dwScale), static_cast<int>(s->info.dwRate)},
                             s->stream->time_base);
        const int wrote = av_write_frame(s->file->format, s->packet);
        av_packet_unref(s->packet);
        return wrote < 0 ? Fail(s->file, AVIERR_FILEWRITE) : AVIERR_OK;
    }
    if (av_frame_make_writable(s->frame) < 0) return Fail(s->file, AVIERR_MEMORY);
    // The bottom row first: read from the last row upwards.
    const auto* rows = static_cast<const uint8_t*>(buffer);
    const uint8_t* source[1] = {rows + static_cast<size_t>(rowBytes) * static_cast<size_t>(s->height - 1)};
    const int strides[1] = {-rowBytes};
    if (sws_scale(s->scaler, source, strides, 0, s->height, s->frame->data, s->frame->linesize) != s->height)
        return Fail(s->file, AVIERR_INTERNAL);
    s->frame->pts = start;
    return Drain(s, s->frame);
}

extern "C" __attribute__((visibility("default"))) HRESULT AviStreamRelease(AVISTREAM* s) {
    if (!s) return AVIERR_BADHANDLE;
    HRESULT result = AVIERR_OK;
    if (s->coder && s->stream && s->file->headerWritten) result = Drain(s, nullptr);
    FreeCoder(s);
    delete s;
    return result;
}

extern "C" __attribute__((visibility("default"))) HRESULT AviFileRelease(AVIFILE* file) {
    if (!file) return AVIERR_BADHANDLE;
    HRESULT result = file->failure;
    if (file->headerWritten) {
        if (av_write_trailer(file->format) < 0 && result == AVIERR_OK) result = AVIERR_FILEWRITE;
    } else if (result == AVIERR_OK) {
        result = AVIERR_NODATA;
    }
    if (file->format->pb && file->format->pb->error < 0 && result == AVIERR_OK) result = AVIERR_FILEWRITE;
    if (avio_closep(&file->format->pb) < 0 && result == AVIERR_OK) result = AVIERR_FILEWRITE;
    avformat_free_context(file->format);
    delete file;
    return result;
}
