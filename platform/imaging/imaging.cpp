// The imaging layer's entry points: the block is checked, then lossy JPEG
// compression and decompression run through the coder of the data's sample
// precision. Every other operation group answers that it is not available.
// Nothing is written outside the output area the block names.
#include "platform/imaging.h"
#include "platform/imaging/jpegcoder.h"
#include "platform/imaging/jpegheader.h"

#include <cstddef>
#include <cstdint>

using namespace NImaging;

namespace {

// The layer's version of the operations it offers.
constexpr DWORD kPicVer = 1;

// Pegasus and PegasusLoad both ask here, so an operation passes at load exactly when it passes at
// a request. Expand runs for an offered operation that is not OP_JPEG_COMPRESS, so adding one here
// also means changing the REQ_EXEC choice.
bool IsOffered(DWORD op) { return op == OP_JPEG_COMPRESS || op == OP_JPEG_EXPAND; }

// Size and version must both match before other fields are read: a caller built with another
// layout of the block would have them at other offsets.
bool IsBlock(const PIC_PARM_TAG* p) { return p && p->size == sizeof(PIC_PARM_TAG) && p->version == kVersion; }

// Stores the reason in the block and gives back RES_ERR, so a failing step can leave with a single
// return.
long Refuse(PIC_PARM_TAG* p, EStatus status) {
    p->status = status;
    return RES_ERR;
}

// The bytes of a queue from front to rear, or false when the queue is not
// ordered.
bool InputOf(const PIC_PARM_TAG* p, const BYTE** data, std::size_t* length) {
    const PIC_QUEUE& q = p->get;
    // Equal pointers pass and give a length of 0; the callers refuse that later as short input or
    // as no JPEG.
    if (!q.front || !q.rear || q.rear < q.front) return false;
    *data = q.front;
    *length = static_cast<std::size_t>(q.rear - q.front);
    return true;
}

// The room of the output queue from rear to end.
bool RoomOf(const PIC_PARM_TAG* p, std::size_t* room) {
    // The queue's front is not looked at: new output goes after what the queue already holds,
    // starting at rear.
    const PIC_QUEUE& q = p->put;
    if (!q.rear || !q.end || q.end < q.rear) return false;
    *room = static_cast<std::size_t>(q.end - q.rear);
    return true;
}

// Lossless, hierarchical and differential frames such as 0xC3 fall outside this list, and Expand
// refuses them before a coder sees them.
bool IsLossyFrame(unsigned char sof) {
    // Huffman baseline, extended and progressive; arithmetic extended and progressive.
    return sof == 0xC0 || sof == 0xC1 || sof == 0xC2 || sof == 0xC9 || sof == 0xCA;
}

long Compress(PIC_PARM_TAG* p) {
    const BITMAPINFOHEADER& head = p->head;
    NImagingJpeg::SEncodeJob job{};
    job.width = head.biWidth;
    job.height = head.biHeight;
    // Depth and compression code must agree: 16 bits without BI_GR12, or 48 without BI_RGB12, is
    // refused. The wide forms go to the 12-bit coder, two bytes per sample.
    if (head.biBitCount == 8 && head.biCompression == 0)
        job.components = 1;
    else if (head.biBitCount == 16 && head.biCompression == BI_GR12)
        job.components = 1, job.wide = true;
    else if (head.biBitCount == 24 && head.biCompression == 0)
        job.components = 3;
    else if (head.biBitCount == 48 && head.biCompression == BI_RGB12)
        job.components = 3, job.wide = true;
    else
        return Refuse(p, ERR_BAD_PARAMETERS);
    // JPEG frames are at most 65535 samples wide and high.
    if (job.width <= 0 || job.height <= 0 || job.width > 65535 || job.height > 65535 || p->jpeg.quantisation > 255)
        return Refuse(p, ERR_BAD_PARAMETERS);
    // q is 0.32 times the scaling in percent of the standard's tables.
    job.scale = static_cast<int>(p->jpeg.quantisation * 100 / 32);

    const BYTE* in = nullptr;
    std::size_t inLength = 0;
    std::size_t room = 0;
    if (!InputOf(p, &in, &inLength) || !RoomOf(p, &room)) return Refuse(p, ERR_BAD_PARAMETERS);
    // Rows are counted packed, without padding to four bytes: 512 x 512 grey samples in words need
    // 512 * 512 * 1 * 2 = 524288 bytes. The coder reads rows by this same arithmetic and checks no
    // input length itself, so the test below must come before it. Longer input is accepted and its
    // tail ignored.
    const std::size_t need = static_cast<std::size_t>(job.width) * static_cast<std::size_t>(job.height) *
                             static_cast<std::size_t>(job.components) * (job.wide ? 2 : 1);
    if (inLength < need) return Refuse(p, ERR_SHORT_INPUT);
    job.in = in;
    job.out = p->put.rear;
    job.capacity = room;
    std::size_t written = 0;
    const LONG status =
        job.wide ? NImagingJpeg::NIjg12::Encode(job, &written) : NImagingJpeg::NIjg8::Encode(job, &written);
    // Tested before the cast below because kOutputFull is no EStatus. Some bytes may already lie
    // in the room, but rear has not moved, so the queue still ends where it did and the caller can
    // repeat the request with more space. The block's status is left as it was.
    if (status == NImagingJpeg::kOutputFull) return RES_PUT_NEED_SPACE;
    if (status != ERR_NONE) return Refuse(p, static_cast<EStatus>(status));
    p->put.rear += written;
    return RES_DONE;
}

long Expand(PIC_PARM_TAG* p) {
    NImagingJpeg::SDecodeJob job{};
    // The output depth alone fixes the components and sample width; the stream is held against
    // them further down, not the other way round.
    switch (p->jpeg.outputDepth) {
    case 8: job.components = 1; break;
    case 16: job.components = 1, job.wide = true; break;
    case 24: job.components = 3; break;
    case 48: job.components = 3, job.wide = true; break;
    default: return Refuse(p, ERR_BAD_PARAMETERS);
    }
    job.ycc = p->jpeg.ycc != 0;
    // The clip table has one entry per grey value, so colour output is never mapped through it.
    job.clip = job.components == 1 ? p->clipTable : nullptr;

    const BYTE* in = nullptr;
    std::size_t inLength = 0;
    std::size_t room = 0;
    if (!InputOf(p, &in, &inLength) || !RoomOf(p, &room)) return Refuse(p, ERR_BAD_PARAMETERS);
    NImagingJpeg::SFrameHeader frame{};
    // The header is read without a JPEG library, so unsuitable streams are turned away before a
    // coder allocates anything.
    if (!NImagingJpeg::ReadFrameHeader(in, inLength, &frame)) return Refuse(p, ERR_NOT_JPEG);
    if (!IsLossyFrame(frame.sof)) return Refuse(p, ERR_UNSUPPORTED_JPEG);
    if (frame.precision != 8 && frame.precision != 12) return Refuse(p, ERR_UNSUPPORTED_JPEG);
    // The image the caller describes, when it describes one, is the only one
    // the output is made for.
    const bool described = p->head.biWidth != 0;
    // A negative height, as top-down bitmaps carry, counts by its size: -512 matches a frame of
    // 512 rows. The value is widened to long before it is negated.
    const long height = p->head.biHeight < 0 ? -long(p->head.biHeight) : long(p->head.biHeight);
    // A 12-bit frame needs 16-bit output since its samples do not fit bytes, while an 8-bit frame
    // may fill either width. A height of 0, left for a later DNL marker, is refused because the
    // output size could not be known.
    if (frame.width == 0 || frame.height == 0 || frame.components != job.components ||
        (frame.precision == 12 && !job.wide) ||
        (described && (frame.width != p->head.biWidth || frame.height != height)))
        return Refuse(p, ERR_HEADER_MISMATCH);
    job.width = frame.width;
    job.height = frame.height;
    job.cropWidth = job.width;
    job.cropHeight = job.height;
    if (p->jpeg.part) {
        // The region must be non-empty and lie wholly in the frame. With a width of 512, left 500
        // and regionWidth 12 just fit, and 13 is refused. Passing this also keeps the casts to int
        // below within range.
        const PIC_JPEG_PARMS& j = p->jpeg;
        // Unsigned sums of 32-bit values cannot wrap in 64 bits.
        if (j.regionWidth == 0 || j.regionHeight == 0 || std::uint64_t(j.regionLeft) + j.regionWidth > std::uint64_t(frame.width) ||
            std::uint64_t(j.regionTop) + j.regionHeight > std::uint64_t(frame.height))
            return Refuse(p, ERR_BAD_PARAMETERS);
        if (frame.precision != 8) return Refuse(p, ERR_UNSUPPORTED_JPEG);
        job.left = static_cast<int>(j.regionLeft);
        job.top = static_cast<int>(j.regionTop);
        job.cropWidth = static_cast<int>(j.regionWidth);
        job.cropHeight = static_cast<int>(j.regionHeight);
    }
    // The room is measured for the region, not the whole image: 100 x 50 grey samples in words
    // take 10000 bytes. Decode is not told the room, so this test is what keeps its writes inside
    // the queue.
    const std::size_t need = static_cast<std::size_t>(job.cropWidth) * static_cast<std::size_t>(job.cropHeight) *
                             static_cast<std::size_t>(job.components) * (job.wide ? 2 : 1);
    if (room < need) return RES_PUT_NEED_SPACE;
    job.in = in;
    job.inLength = inLength;
    job.out = p->put.rear;
    // The frame's precision picks the library, not the output width: an 8-bit stream with 16-bit
    // output still runs through NIjg8, which widens the samples as it stores them.
    const LONG status = frame.precision == 12 ? NImagingJpeg::NIjg12::Decode(job) : NImagingJpeg::NIjg8::Decode(job);
    if (status != ERR_NONE) return Refuse(p, static_cast<EStatus>(status));
    // Moved after success alone, so a failed decode adds nothing to the queue even if rows were
    // already written past rear.
    p->put.rear += need;
    return RES_DONE;
}

} // namespace

extern "C" __attribute__((visibility("default"))) long Pegasus(PIC_PARM_TAG* p, long request) {
    if (!IsBlock(p)) {
        if (p) p->status = ERR_BAD_BLOCK;
        return RES_ERR;
    }
    if (!IsOffered(p->op)) return Refuse(p, ERR_NOT_AVAILABLE);
    switch (request) {
    // No state is kept between requests outside the block, so REQ_EXEC does not depend on this
    // having run and REQ_TERM has nothing to release.
    case REQ_INIT:
        p->status = ERR_NONE;
        p->picVer = kPicVer;
        return RES_DONE;
    case REQ_EXEC: return p->op == OP_JPEG_COMPRESS ? Compress(p) : Expand(p);
    case REQ_TERM: return RES_DONE;
    default: return Refuse(p, ERR_BAD_REQUEST);
    }
}

// Describes the stream in the block's head without decoding it. All checks come before the first
// write, so on a 0 the head is unchanged; the status is not set either way.
extern "C" __attribute__((visibility("default"))) BOOL PegasusQuery(PIC_PARM_TAG* p) {
    if (!IsBlock(p) || (p->queryKind != QUERY_SIZE && p->queryKind != QUERY_HEADER)) return 0;
    const BYTE* in = nullptr;
    std::size_t inLength = 0;
    NImagingJpeg::SFrameHeader frame{};
    if (!InputOf(p, &in, &inLength) || !NImagingJpeg::ReadFrameHeader(in, inLength, &frame)) return 0;
    p->head = BITMAPINFOHEADER{};
    p->head.biSize = sizeof(BITMAPINFOHEADER);
    // A later Expand on the same block takes a non-zero width here as the caller's description and
    // refuses a stream of another size.
    p->head.biWidth = frame.width;
    p->head.biHeight = frame.height;
    p->head.biPlanes = 1;
    // The stream's own bits per pixel: 3 components of 8 bits give 24, one of 12 bits gives 12.
    p->head.biBitCount = static_cast<WORD>(frame.components * frame.precision);
    p->head.biCompression = BI_JPEG_CODE;
    return 1;
}

// There is no block to hold a status here, so the reason itself is the return value, with 0 for an
// operation that can be used.
extern "C" __attribute__((visibility("default"))) long PegasusLoad(long operation, long version, char*) {
    if (version != kVersion) return ERR_BAD_BLOCK;
    return IsOffered(static_cast<DWORD>(operation)) ? 0 : ERR_NOT_AVAILABLE;
}
