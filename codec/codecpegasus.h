// CCodecPegasus: the parameter block of one operation of the imaging layer
// (CCodecLibPegasus) with the set-ups that fill it for one kind of coding,
// the call sequence that runs it on two stores and turns its results into
// CCodecException, and the checks codec modules share: whether pixel data
// can be encoded, and whether an encoded stream's header fits its
// description.
#pragma once

#include "basecraft/filestore.h"
#include "codec/codecmetadata.h"
#include "platform/imaging.h"

#include <vector>

class CCodec;
class CCodecInfo;

class CCodecPegasus {
public:
    // A zeroed block of the operation: version, minor version (3 for JPEG
    // 2000), operation flags and the second value as given.
    CCodecPegasus(DWORD operation, DWORD flags, DWORD second);
    CCodecPegasus(const CCodecPegasus&) = default;
    CCodecPegasus& operator=(const CCodecPegasus& other);

    // Lossy JPEG compression at quality 1 to 100.
    void SetJpegLossyCompression(int quality, const CCodecMetaData& meta);
    // Lossy JPEG decompression of data of the (encoded) description.
    void SetJpegLossyDecompression(const CCodecMetaData& meta);
    // After SetJpegLossyDecompression: only this rectangle of the image is
    // decoded, its rows packed (8-bit streams).
    void SetJpegLossyRegion(const CRect& region);
    // Runs the operation from input into *output; an output area that is
    // too small is doubled once (*output is replaced). Throws
    // CCodecException on any failure.
    void CallPegasusX(CFileStore* output, const CFileStore& input, const CCodec* codec);
    // Bytes written by the last run.
    DWORD GetDstLength() const;
    // The imaging layer's version text.
    static CString GetVersion();

    // Further operation groups, for codec modules to come.
    void SetJpegllCompression(int setting);
    void SetJpeg2000LosslessCompression(const CCodecMetaData& meta);
    void SetJpeg2000LossyCompression(double ratio, const CCodecMetaData& meta);
    void SetWaveletCompression(int setting, const CCodecMetaData& meta);
    // Describes the image in the region of the operation group; nothing for
    // an operation without region.
    void SetRegion(const CCodecMetaData& meta);
    // Chunked wavelet coding, when the chunk is at least 32 x 32 and smaller
    // than the image.
    void SetChunking(const CSize& chunk, int progressiveSlices, const CSize& image);
    // The region of the operation group; null for the lossy JPEG operations.
    const NImaging::REGION* GetRegion() const;
    DWORD GetPicVer() const { return m_block.picVer; }
    // "PicFlags" of the operation's key under "Compression\Pegasus" of the
    // machine layer, stored with the default when missing; 0 when the keys
    // cannot be opened.
    static DWORD ReadPicFlags(DWORD operation, DWORD defaultFlags);
    // Whether the layer can encode the pixel data; each refusal is one
    // information line (11639 to 11644, 13509) naming the codec.
    static bool CanEncode(const CCodecInfo& info, const CCodecMetaData& meta);
    static bool CanEncodeRGBBitConfiguration(const CCodecInfo& info, const CCodecMetaData& meta);
    // Throws CCodecException when the encoded stream is not of the expected
    // compression or its size and bit count do not fit the description.
    void CheckHeaderX(DWORD expectedType, const CFileStore& encoded, const CCodecMetaData& meta, const CCodec* codec);

    // The layer's answer to a query of the kind about an encoded stream;
    // CCodecException "PegasusQuery failed" when it has none.
    BITMAPINFOHEADER QueryHeaderX(DWORD kind, const CFileStore& encoded, const CCodec* codec);

    // q of a quality: the quantisation the layer scales its tables by.
    static DWORD QuantisationOf(int quality);
    const NImaging::PIC_PARM_TAG& GetBlock() const { return m_block; }

private:
    const BITMAPINFOHEADER& QueryX(DWORD kind, const CCodec* codec);
    long TryCallPegasus(CFileStore* output, const CFileStore& input, const CCodec* codec);
    void SetFilestores(CFileStore* output, const CFileStore& input);
    NImaging::REGION* GetRegionImpl();
    bool IsJpeg2000() const;
    bool IsJpegLL() const;
    bool IsWavelet() const;
    int GetBitsPerPixel(const CCodecMetaData& meta) const;

    NImaging::PIC_PARM_TAG m_block;
    // The bytes of an input that stays in a disk file, read for the run.
    std::vector<BYTE> m_staged;
};
