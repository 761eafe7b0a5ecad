// The imaging layer's interface: the parameter block through which one
// coding operation of the layer is driven, its operation codes, requests,
// results, statuses and query kinds, and the layer's three entry points.
// The layer is a module of its own (libLvPlatformImaging.so) that the codec
// library loads at run time; the codec library fills the block, the layer
// alone talks to the JPEG libraries.
#pragma once

#include "platform/printing_gdi.h"
#include "platform/types.h"

namespace NImaging {

// The module's file name, beside the codec library.
constexpr const wchar_t* kModuleFileName = L"libLvPlatformImaging.so";

// The block's version, which every entry point checks.
constexpr BYTE kVersion = 20;

// Operation codes.
enum EOperation : DWORD {
    OP_JPEG_LOSSLESS_COMPRESS = 62010,
    OP_JPEG_LOSSLESS_EXPAND = 63010,
    OP_JPEG_COMPRESS = 64010, // lossy: baseline and extended
    OP_JPEG_EXPAND = 65010,
    OP_JPEG2000_COMPRESS = 68010,
    OP_JPEG2000_EXPAND = 69010,
    OP_WAVELET_COMPRESS = 90010,
    OP_WAVELET_EXPAND = 91010,
};

// Requests to Pegasus.
enum ERequest : long { REQ_INIT = 1, REQ_EXEC = 2, REQ_TERM = 4 };

// Results of Pegasus.
enum EResult : long {
    RES_DONE = 1,
    RES_ERR = 2, // the block's status says why
    RES_PUT_NEED_SPACE = 7, // the output area is too small
};

// The block's status after RES_ERR.
enum EStatus : LONG {
    ERR_NONE = 0,
    ERR_BAD_BLOCK = -1, // null, wrong size or version
    ERR_NOT_AVAILABLE = -2, // the operation is not offered
    ERR_BAD_REQUEST = -3,
    ERR_BAD_PARAMETERS = -4, // the set-up describes no image the operation can code
    ERR_SHORT_INPUT = -5, // fewer input bytes than the image needs
    ERR_NOT_JPEG = -6, // the input is no JPEG stream
    ERR_UNSUPPORTED_JPEG = -7, // a JPEG process the operation does not decode
    ERR_HEADER_MISMATCH = -8, // the frame header contradicts the set-up
    ERR_TRUNCATED = -9, // the stream ends before its image does
    ERR_BAD_DATA = -10, // the coder found the stream broken
    ERR_CODER = -11, // any other failure of the coder
};

// Query kinds (the block's query kind before PegasusQuery).
enum EQueryKind : DWORD {
    QUERY_SIZE = 6, // width and height
    QUERY_HEADER = 54, // width, height, bit count and compression
};

// Four-character compression codes of the image header, as little-endian
// 32-bit values.
constexpr DWORD FourCC(char a, char b, char c, char d) {
    return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}
constexpr DWORD BI_JPEG_CODE = FourCC('J', 'P', 'E', 'G'); // what a JPEG input answers to a query
constexpr DWORD BI_GR12 = FourCC('G', 'R', '1', '2'); // 16-bit grey coded as 12-bit JPEG
constexpr DWORD BI_RGB12 = FourCC('R', 'G', '1', '2'); // 48-bit RGB (16-bit words) coded as 12-bit JPEG
constexpr DWORD BI_JPGL = FourCC('J', 'P', 'G', 'L'); // lossless JPEG
constexpr DWORD BI_WAVE = FourCC('W', 'A', 'V', 'E'); // wavelet

// General flags of the block.
constexpr DWORD PF_REGION_SET = 2;

// Region flag bits (REGION::flags).
constexpr BYTE RF_BASE = 1;
constexpr BYTE RF_SIGNED = 16;
constexpr BYTE RF_WIDE = 32; // more than 8 bits allocated
constexpr BYTE RF_COLOUR = 8; // kept by the adapter across the start request

// The image region of the operation groups that have one.
struct REGION {
    BYTE reserved[3];
    BYTE flags;
    BYTE colourKind; // 2 grey or palette, 4 RGB/ICT/RCT, 14 YBR_FULL, else 0
    BYTE bitsPerPixel;
    WORD width;
    WORD height;
    WORD rowBytes;
    DWORD reserved2;
};

// One end of the data: the input queue is read from front to rear, the
// output queue is written from rear on up to end.
struct PIC_QUEUE {
    BYTE* start;
    BYTE* front;
    BYTE* rear;
    BYTE* end;
    DWORD complete; // input: 1 when all the data is there
    DWORD extra; // output: 0
};

// Lossy JPEG compression (64010) and decompression (65010).
struct PIC_JPEG_PARMS {
    // Decompression: 24 for colour in bytes, 48 for colour in 16-bit words,
    // else bits allocated (8 or 16).
    DWORD outputDepth;
    DWORD quantisation; // compression: q, 0 (best) to 255
    DWORD quantisation2; // compression: the same q
    DWORD colour; // compression: 1 colour, 0 grey
    DWORD mode; // compression: 2
    // Decompression of colour: 1 when the stream's colours are YCbCr to be
    // turned into RGB, 0 when they are stored as they are; the data set's
    // photometric interpretation says which.
    DWORD ycc;
    // Decompression: 1 when only the rectangle that follows is decoded, its
    // rows packed one after the other in the output (8-bit streams only).
    DWORD part;
    DWORD regionLeft;
    DWORD regionTop;
    DWORD regionWidth;
    DWORD regionHeight;
};

// Lossless JPEG (62010, 63010).
struct PIC_JPEGLL_PARMS {
    REGION region;
    BYTE kind; // 83
    BYTE setting;
};

// JPEG 2000 (68010, 69010).
struct PIC_J2K_PARMS {
    REGION region;
    DWORD mode; // 1
    DWORD lossy; // 2 for lossy coding
    DWORD targetSize; // bytes
};

// One pass of the wavelet settings, kept three times.
struct PIC_WAVELET_PASS {
    WORD setting;
    BYTE detail; // 0 in the first pass; 1 or 2 in the copies
    BYTE levels; // 4 to 7
};

// Wavelet coding (90010, 91010).
struct PIC_WAVELET_PARMS {
    PIC_WAVELET_PASS pass[3];
    REGION region;
    BYTE chunkMode; // 3 when chunking is on
    WORD chunkWidth;
    WORD chunkHeight;
    BYTE progressiveSlices;
};

// The parameter block of one operation. Every field the caller does not set
// is zero.
struct PIC_PARM_TAG {
    DWORD size; // sizeof(PIC_PARM_TAG)
    BYTE version; // kVersion
    BYTE minorVersion; // 2; 3 for JPEG 2000
    LONG status; // EStatus after RES_ERR
    DWORD op; // EOperation
    BITMAPINFOHEADER head; // the image; a query answers in it
    DWORD picVer; // the layer's version of the operation, read only
    PIC_QUEUE get; // input
    PIC_QUEUE put; // output
    DWORD flags; // general flags
    // Decompression of grey data: 4096 entries, each the sample value
    // that a decoded value becomes; bytes for 8-bit output, 16-bit words
    // for 16-bit output. Null: values are taken as they are.
    const void* clipTable;
    DWORD opFlags; // per operation, passed through
    DWORD second; // the constructor's second argument
    DWORD queryKind; // EQueryKind before PegasusQuery
    PIC_JPEG_PARMS jpeg;
    PIC_JPEGLL_PARMS jpegll;
    PIC_J2K_PARMS j2k;
    PIC_WAVELET_PARMS wavelet;
};

} // namespace NImaging

// The layer's entry points, looked up by these names.
extern "C" {
// Runs one request of the block's operation; an EResult.
typedef long (*PFNPegasus)(NImaging::PIC_PARM_TAG* block, long request);
// Answers the block's query kind about its input; nonzero on success.
typedef BOOL (*PFNPegasusQuery)(NImaging::PIC_PARM_TAG* block);
// 0 when the operation can be used at this block version.
typedef long (*PFNPegasusLoad)(long operation, long version, char* data);
}
