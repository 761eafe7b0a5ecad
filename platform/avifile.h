// The AVI file layer's interface: one file of one video stream, written as
// a file interface of video files expects it (open, create the stream, make
// it compressed, give the frame format, write frames, release). The layer is
// a module of its own (libLvPlatformAviFile.so) that the viewer loads at its
// first export; it alone talks to the video libraries. Results are the file
// interface's error codes; 0 is success.
#pragma once

#include "platform/geometry.h"
#include "platform/printing_gdi.h"
#include "platform/types.h"

namespace NAviFile {

// The module's file name, beside the library that loads it.
constexpr const wchar_t* kModuleFileName = L"libLvPlatformAviFile.so";

// Four-character codes as little-endian 32-bit values, the first character
// in the lowest byte.
constexpr DWORD FourCC(char a, char b, char c, char d) {
    return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}
constexpr DWORD streamtypeVIDEO = FourCC('v', 'i', 'd', 's');
// The compressors the layer has: full frames (the code of an empty name,
// four blanks, or 0) stored as uncompressed BGR, and each code that the AVI
// tables of the video libraries give a codec they can encode, motion JPEG
// among them (the one every build of the libraries has).
constexpr DWORD kMotionJpeg = FourCC('M', 'J', 'P', 'G');
constexpr DWORD kFullFrames = FourCC(' ', ' ', ' ', ' ');

constexpr DWORD AVICOMPRESSF_VALID = 8;

// Error codes.
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = static_cast<HRESULT>(0x80044065);
constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066);
constexpr HRESULT AVIERR_MEMORY = static_cast<HRESULT>(0x80044067);
constexpr HRESULT AVIERR_INTERNAL = static_cast<HRESULT>(0x80044068);
constexpr HRESULT AVIERR_BADFLAGS = static_cast<HRESULT>(0x80044069);
constexpr HRESULT AVIERR_BADPARAM = static_cast<HRESULT>(0x8004406A);
constexpr HRESULT AVIERR_BADSIZE = static_cast<HRESULT>(0x8004406B);
constexpr HRESULT AVIERR_BADHANDLE = static_cast<HRESULT>(0x8004406C);
constexpr HRESULT AVIERR_FILEREAD = static_cast<HRESULT>(0x8004406D);
constexpr HRESULT AVIERR_FILEWRITE = static_cast<HRESULT>(0x8004406E);
constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x8004406F);
constexpr HRESULT AVIERR_COMPRESSOR = static_cast<HRESULT>(0x80044070);
constexpr HRESULT AVIERR_NOCOMPRESSOR = static_cast<HRESULT>(0x80044071);
constexpr HRESULT AVIERR_READONLY = static_cast<HRESULT>(0x80044072);
constexpr HRESULT AVIERR_NODATA = static_cast<HRESULT>(0x80044073);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = static_cast<HRESULT>(0x80044074);
constexpr HRESULT AVIERR_CANTCOMPRESS = static_cast<HRESULT>(0x80044075);
constexpr HRESULT AVIERR_USERABORT = static_cast<HRESULT>(0x800440C6);
constexpr HRESULT AVIERR_ERROR = static_cast<HRESULT>(0x800440C7);

// The header of a stream.
struct AVISTREAMINFO {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwScale; // time unit: dwRate / dwScale samples per second
    DWORD dwRate;
    DWORD dwSuggestedBufferSize;
    RECT rcFrame;
    wchar_t szName[64];
};

// How a stream is compressed; dwQuality 0 to 10000.
struct AVICOMPRESSOPTIONS {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwQuality;
    DWORD dwFlags;
};

// Opaque objects of the layer.
struct AVIFILE;
struct AVISTREAM;

} // namespace NAviFile

// The layer's entry points, looked up by these names.
extern "C" {
// 0 when the layer has a compressor for the code, AVIERR_NOCOMPRESSOR when
// it has none, AVIERR_COMPRESSOR when the one it has does not start.
typedef HRESULT (*PFNAviFindCompressor)(DWORD handler);
// Creates (or truncates) the file at the path (UTF-8) for writing.
typedef HRESULT (*PFNAviFileOpen)(NAviFile::AVIFILE** file, const char* path);
typedef HRESULT (*PFNAviFileCreateStream)(NAviFile::AVIFILE* file, NAviFile::AVISTREAM** stream,
                                          const NAviFile::AVISTREAMINFO* info);
// The compressor is chosen here; that the layer has it is found when the
// format is set.
typedef HRESULT (*PFNAviMakeCompressedStream)(NAviFile::AVISTREAM** compressed, NAviFile::AVISTREAM* stream,
                                              const NAviFile::AVICOMPRESSOPTIONS* options);
// The frame format: a BITMAPINFOHEADER of 24-bit frames (colour entries
// after it are ignored); only position 0.
typedef HRESULT (*PFNAviStreamSetFormat)(NAviFile::AVISTREAM* stream, LONG position, const void* format,
                                         LONG length);
// One frame of the format's rows, bottom row first, packed, B, G, R.
typedef HRESULT (*PFNAviStreamWrite)(NAviFile::AVISTREAM* stream, LONG start, LONG samples, const void* buffer,
                                     LONG length, DWORD flags);
// A compressed stream gives its delayed frames to the file when released.
typedef HRESULT (*PFNAviStreamRelease)(NAviFile::AVISTREAM* stream);
// Finishes the file (its index) and closes it; what failed since the file
// was opened, so that the file is known complete only on 0.
typedef HRESULT (*PFNAviFileRelease)(NAviFile::AVIFILE* file);
}
