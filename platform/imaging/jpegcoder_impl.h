// The body of the JPEG coders, included once per JPEG library after that
// library's headers and compiled inside its namespace (LV_IJG_NAMESPACE).
// The library leaves an error through longjmp: the work runs in functions
// that hold no object with a destructor, and setjmp sits in a small frame
// of its own that only tears the library's state down.
#include "platform/imaging.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>

namespace NImagingJpeg::LV_IJG_NAMESPACE {

namespace {

// A progressive stream with more scans than any coder writes is made to
// keep the decoder busy.
constexpr int kMaxScans = 1000;
// Rows handed to the library per call.
constexpr JDIMENSION kRows = 16;
constexpr unsigned kMaxSample = 4095;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit output samples are written as the host's words");

struct SError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    LONG status; // what a library error means in this run
    bool atEnd; // the data ran out and an end marker stands in
};

SError* ErrorOf(j_common_ptr c) { return reinterpret_cast<SError*>(c->err); }

[[noreturn]] void Fail(j_common_ptr c, LONG status) {
    ErrorOf(c)->status = status;
    std::longjmp(ErrorOf(c)->jump, 1);
}

void OnErrorExit(j_common_ptr c) {
    Fail(c, c->err->msg_code == JERR_OUT_OF_MEMORY ? LONG(NImaging::ERR_CODER) : ErrorOf(c)->status);
}

// Warnings leave the image as the library repairs it, except a scan whose
// data ran out: a truncated stream is an error, not an image with a grey end.
void OnMessage(j_common_ptr c, int level) {
    if (level < 0 && ErrorOf(c)->atEnd && c->err->msg_code == JWRN_HIT_MARKER) Fail(c, NImaging::ERR_TRUNCATED);
}

void OnProgress(j_common_ptr c) {
    if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans)
        Fail(c, NImaging::ERR_BAD_DATA);
}

const JOCTET kEndMarker[2] = {0xFF, 0xD9};

void SourceNop(j_decompress_ptr) {}

// Past the data an end marker stands in, as the library's own sources do.
boolean FillInput(j_decompress_ptr c) {
    ErrorOf(reinterpret_cast<j_common_ptr>(c))->atEnd = true;
    c->src->next_input_byte = kEndMarker;
    c->src->bytes_in_buffer = sizeof kEndMarker;
    return TRUE;
}

void SkipInput(j_decompress_ptr c, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = c->src;
    if (static_cast<unsigned long>(count) >= src->bytes_in_buffer) {
        FillInput(c);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void DestNop(j_compress_ptr) {}

boolean OnOutputFull(j_compress_ptr c) { Fail(reinterpret_cast<j_common_ptr>(c), kOutputFull); }

struct SDecoder {
    jpeg_decompress_struct cinfo;
    SError err;
    jpeg_source_mgr src;
    jpeg_progress_mgr progress;
};

struct SEncoder {
    jpeg_compress_struct cinfo;
    SError err;
    jpeg_destination_mgr dest;
};

void StoreRow(const JSAMPLE* row, BYTE* out, std::size_t samples, const SDecodeJob& job) {
    for (std::size_t i = 0; i < samples; ++i) {
        const unsigned v = std::min<unsigned>(static_cast<unsigned>(GETJSAMPLE(row[i])), kMaxSample);
        if (job.wide) {
            const unsigned w = job.clip ? static_cast<const WORD*>(job.clip)[v] : v;
            out[2 * i] = static_cast<BYTE>(w);
            out[2 * i + 1] = static_cast<BYTE>(w >> 8);
        } else {
            out[i] = job.clip ? static_cast<const BYTE*>(job.clip)[v] : static_cast<BYTE>(v);
        }
    }
}

void LoadRow(const BYTE* in, JSAMPLE* row, std::size_t samples, bool wide) {
    for (std::size_t i = 0; i < samples; ++i) {
        const unsigned v = wide ? unsigned(in[2 * i]) | unsigned(in[2 * i + 1]) << 8 : in[i];
        // Bits above the coder's precision would make coefficients it cannot code.
        row[i] = static_cast<JSAMPLE>(std::min<unsigned>(v, MAXJSAMPLE));
    }
}

void RunDecode(SDecoder& d, const SDecodeJob& job) {
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&d.cinfo);
    jpeg_create_decompress(&d.cinfo);
    d.src.next_input_byte = job.in;
    d.src.bytes_in_buffer = job.inLength;
    d.src.init_source = SourceNop;
    d.src.fill_input_buffer = FillInput;
    d.src.skip_input_data = SkipInput;
    d.src.resync_to_restart = jpeg_resync_to_restart;
    d.src.term_source = SourceNop;
    d.cinfo.src = &d.src;
    d.progress.progress_monitor = OnProgress;
    d.cinfo.progress = &d.progress;
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) Fail(common, NImaging::ERR_BAD_DATA);
    if (static_cast<int>(d.cinfo.image_width) != job.width || static_cast<int>(d.cinfo.image_height) != job.height ||
        d.cinfo.num_components != job.components)
        Fail(common, NImaging::ERR_HEADER_MISMATCH);
    if (job.components == 3) {
        d.cinfo.jpeg_color_space = job.ycc ? JCS_YCbCr : JCS_RGB;
        d.cinfo.out_color_space = JCS_RGB;
    } else {
        d.cinfo.out_color_space = JCS_GRAYSCALE;
    }
    d.cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d.cinfo);
    if (static_cast<int>(d.cinfo.output_width) != job.width || static_cast<int>(d.cinfo.output_height) != job.height ||
        d.cinfo.output_components != job.components)
        Fail(common, NImaging::ERR_HEADER_MISMATCH);

    const bool whole = job.left == 0 && job.top == 0 && job.cropWidth == job.width && job.cropHeight == job.height;
    // The first column of the region in the rows the library hands out.
    std::size_t skipColumns = 0;
    if (!whole) {
#if defined(LIBJPEG_TURBO_VERSION_NUMBER) && LIBJPEG_TURBO_VERSION_NUMBER >= 1005000
        // The library starts the columns on an iMCU and upsamples chroma as
        // if the image ended at the columns' edges; a column more on either
        // side keeps those edges away from the region. What lies beside the
        // region is left out when the rows are stored.
        const JDIMENSION from = static_cast<JDIMENSION>(std::max(job.left - 1, 0));
        const JDIMENSION to = static_cast<JDIMENSION>(std::min(job.left + job.cropWidth + 1, job.width));
        JDIMENSION x = from, w = to - from;
        jpeg_crop_scanline(&d.cinfo, &x, &w);
        skipColumns = static_cast<std::size_t>(static_cast<JDIMENSION>(job.left) - x);
        const JDIMENSION top = static_cast<JDIMENSION>(job.top);
        if (top > 0 && jpeg_skip_scanlines(&d.cinfo, top) != top) Fail(common, NImaging::ERR_TRUNCATED);
#else
        Fail(common, NImaging::ERR_UNSUPPORTED_JPEG);
#endif
    }

    const std::size_t components = static_cast<std::size_t>(job.components);
    const std::size_t samples = static_cast<std::size_t>(job.cropWidth) * components;
    const std::size_t rowBytes = samples * (job.wide ? 2 : 1);
    const JDIMENSION end = static_cast<JDIMENSION>(job.top + job.cropHeight);
    JSAMPROW rows[kRows];
    // Samples of the output's width (bytes, or 12-bit values in 16-bit
    // words, which on this little-endian machine are the output's words)
    // go straight into the output rows when no clip table applies and the
    // rows are whole.
    const bool direct = whole && sizeof(JSAMPLE) == (job.wide ? 2 : 1) && !job.clip &&
                        reinterpret_cast<std::uintptr_t>(job.out) % alignof(JSAMPLE) == 0;
    JSAMPARRAY buffer =
        direct ? rows
               : (*d.cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(static_cast<std::size_t>(job.width) * components),
                                              kRows);
    while (d.cinfo.output_scanline < end) {
        const JDIMENSION first = d.cinfo.output_scanline;
        const JDIMENSION want = std::min(kRows, end - first);
        BYTE* out = job.out + (first - static_cast<JDIMENSION>(job.top)) * rowBytes;
        if (direct)
            for (JDIMENSION i = 0; i < want; ++i) rows[i] = reinterpret_cast<JSAMPROW>(out + i * rowBytes);
        const JDIMENSION got = jpeg_read_scanlines(&d.cinfo, buffer, want);
        if (got == 0) Fail(common, NImaging::ERR_TRUNCATED);
        if (!direct)
            for (JDIMENSION i = 0; i < got; ++i)
                StoreRow(buffer[i] + skipColumns * components, out + i * rowBytes, samples, job);
    }
    // The end marker is not read: a stream without one still gave its image.
}

void RunEncode(SEncoder& e, const SEncodeJob& job, std::size_t* written) {
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&e.cinfo);
    jpeg_create_compress(&e.cinfo);
    e.dest.next_output_byte = job.out;
    e.dest.free_in_buffer = job.capacity;
    e.dest.init_destination = DestNop;
    e.dest.empty_output_buffer = OnOutputFull;
    e.dest.term_destination = DestNop;
    e.cinfo.dest = &e.dest;
    e.cinfo.image_width = static_cast<JDIMENSION>(job.width);
    e.cinfo.image_height = static_cast<JDIMENSION>(job.height);
    e.cinfo.input_components = job.components;
    e.cinfo.in_color_space = job.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&e.cinfo);
    if (job.components == 3) {
        // YCbCr 4:2:2, as the stored interpretation YBR_FULL_422 says.
        jpeg_set_colorspace(&e.cinfo, JCS_YCbCr);
        e.cinfo.comp_info[0].h_samp_factor = 2;
        e.cinfo.comp_info[0].v_samp_factor = 1;
        for (int c = 1; c < 3; ++c) e.cinfo.comp_info[c].h_samp_factor = e.cinfo.comp_info[c].v_samp_factor = 1;
    }
    // 8-bit streams stay baseline: tables of 8-bit entries at any quality.
    jpeg_set_linear_quality(&e.cinfo, job.scale, sizeof(JSAMPLE) == 1 ? TRUE : FALSE);
    e.cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&e.cinfo, TRUE);

    const std::size_t samples = static_cast<std::size_t>(job.width) * static_cast<std::size_t>(job.components);
    const std::size_t rowBytes = samples * (job.wide ? 2 : 1);
    JSAMPROW rows[kRows];
    const bool direct = sizeof(JSAMPLE) == 1 && !job.wide;
    JSAMPARRAY buffer =
        direct ? rows : (*e.cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, static_cast<JDIMENSION>(samples), kRows);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        const JDIMENSION first = e.cinfo.next_scanline;
        const JDIMENSION want = std::min(kRows, e.cinfo.image_height - first);
        for (JDIMENSION i = 0; i < want; ++i) {
            const BYTE* in = job.in + (first + i) * rowBytes;
            // The library only reads the rows it is given.
            if (direct)
                rows[i] = reinterpret_cast<JSAMPROW>(const_cast<BYTE*>(in));
            else
                LoadRow(in, buffer[i], samples, job.wide);
        }
        jpeg_write_scanlines(&e.cinfo, buffer, want);
    }
    jpeg_finish_compress(&e.cinfo);
    *written = job.capacity - e.dest.free_in_buffer;
}

void PrepareError(SError& err, j_common_ptr c, LONG status) {
    c->err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnErrorExit;
    err.pub.emit_message = OnMessage;
    err.status = status;
    err.atEnd = false;
}

} // namespace

LONG Decode(const SDecodeJob& job) {
    SDecoder d;
    std::memset(&d, 0, sizeof d);
    PrepareError(d.err, reinterpret_cast<j_common_ptr>(&d.cinfo), NImaging::ERR_BAD_DATA);
    if (setjmp(d.err.jump)) {
        jpeg_destroy_decompress(&d.cinfo);
        return d.err.status;
    }
    RunDecode(d, job);
    jpeg_destroy_decompress(&d.cinfo);
    return NImaging::ERR_NONE;
}

LONG Encode(const SEncodeJob& job, std::size_t* written) {
    SEncoder e;
    std::memset(&e, 0, sizeof e);
    PrepareError(e.err, reinterpret_cast<j_common_ptr>(&e.cinfo), NImaging::ERR_CODER);
    if (setjmp(e.err.jump)) {
        jpeg_destroy_compress(&e.cinfo);
        return e.err.status;
    }
    RunEncode(e, job, written);
    jpeg_destroy_compress(&e.cinfo);
    return NImaging::ERR_NONE;
}

} // namespace NImagingJpeg::LV_IJG_NAMESPACE
