// CDPixelData: the pixel data of one frame of an image on its way through
// a codec: the encoded bytes with their codec, decoded to a resolution
// level, then normalised to the form the display reads (grey samples with
// the stored bits at the bottom of 8- or 16-bit words, sign-extended;
// colour as interleaved 8-bit RGB).
#pragma once

#include "basecraft/filestore.h"
#include "basecraft/pixelpadding.h"
#include "basecraft/refobject.h"
#include "codec/codecmetadata.h"

#include <memory>

class CCodec;
class CCodecState;
class CDImage;
class CDPaletteColorLUT;

class CDPixelData {
public:
    // The frame's encoded bytes with the image's description, padding,
    // codec and the frame's decoding state; with an invalid description
    // no codec, and decoding fails.
    CDPixelData(const CDImage* image, int frame);
    // The codec is taken over.
    CDPixelData(const CCodecMetaData& meta, const CFileStore& data, CPixelPadding padding,
                std::unique_ptr<CCodec> codec);
    CDPixelData(const CDPixelData& other);
    CDPixelData& operator=(const CDPixelData&) = delete;
    ~CDPixelData();

    // The codec of Explicit VR Little Endian: data that are decoded.
    static std::unique_ptr<CCodec> CreateIdentityCodec();
    // CT images of the two makers whose scanners write a wrong padding value.
    static bool NeedToRepairPixelPadding(const CDImage* image);

    // Decodes to the level; false (logged) on an invalid description, short
    // data or a codec failure, the data then as they were.
    bool Decode(int level);
    // Decoded data encoded by a copy of the codec with its options; throws
    // the codec's CCodecException, the data then as they were.
    void EncodeX(const CCodec* codec, const CString& options);
    // Decoded data into the normalised form; false while still encoded or
    // when the form cannot be reached (the data then as they were).
    bool Normalize();
    bool IsNormalized() const;
    // The description that normalising yields; invalid where there is none.
    static void NormalizeMetaData(CCodecMetaData* meta);
    // Stored bits moved to the bottom of their words, sign-extended for
    // signed data; in place.
    static void ShiftAndMaskData(CFileStore* data, const CCodecMetaData& meta);

    // Decoded data encoded with a clone of the codec, which then becomes
    // this object's codec; false, nothing changed, while still encoded. The
    // codec's exceptions reach the caller.
    bool Encode(const CCodec* codec, const CString& params);

    CFileStore GetFileStore() const { return m_data; }
    const CCodecMetaData& GetCodecMetaData() const { return m_meta; }
    // Worked out from the decoded samples first when asked to (a padding
    // value that the first pixels contradict is repaired, logged).
    CPixelPadding GetPixelPadding() const;
    // The padding samples take the value just below the smallest other
    // sample, which compresses better than a far-off padding value.
    void ChangePixelPaddingForLossyCompression();
    void SetCalculatePixelpadding(bool calculate) { m_calculatePadding = calculate; }
    int GetLevel() const { return m_level; }
    // The bytes are never swapped: still encoded, or 8 bits allocated.
    bool IsByteTBR() const;
    bool IsDecoded() const;
    // Native samples fewer than the description needs: no decoding ever
    // gives such data their missing bytes.
    bool IsShortOfSamples() const;

private:
    bool DecodeX(int level);

    CFileStore m_data;
    std::unique_ptr<CCodec> m_codec;
    ref_ptr<CCodecState> m_state;
    ref_ptr<const CDPaletteColorLUT> m_palette;
    CCodecMetaData m_meta;
    int m_level = 0;
    mutable bool m_calculatePadding = false;
    mutable CPixelPadding m_padding;
};
