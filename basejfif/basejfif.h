// BaseJfif: the lossy JPEG codecs. CBaseJfif8 and CBaseJfif12 serve the
// DICOM baseline (8-bit) and extended (12-bit) syntaxes; CBaseJfifOstrel8
// and CBaseJfifOstrel12 serve two private syntaxes for grey data that the
// standard ones refuse, mapped into the coder's range with the mapping in an
// 8-byte header before the JPEG stream. All coding runs through the imaging
// layer (CCodecPegasus).
#pragma once

#include "codec/codec.h"

class CBaseJfif : public CCodec {
public:
    // Encoder available, and at least 32 x 32; the classes add their checks.
    bool CanEncodePixelData(const CCodecMetaData& meta) const override;
    // Decoder available.
    bool CanEncodeImage(const CCodecMetaData& meta) const override;
    // YBR_FULL and YBR_FULL_422 decode to RGB, per pixel.
    CCodecMetaData GetDecodedMetaData(const CCodecMetaData& encoded) const override;
    // Colour is stored as YBR_FULL_422.
    CCodecMetaData GetEncodedMetaData(const CCodecMetaData& plain) const override;
    // "Q=75"; empty for parameters that do not parse.
    CString GetQualityString(CString params) const override;
    // From a table per quality, colour or grey; 1 for bad parameters.
    double GetEstimatedCompressionRatio(const CCodecMetaData& meta, CString params) const override;
    // "ISO_10918_1", the private syntaxes' streams included.
    CString GetLossyMethod() const override;
    // Width and height of a JPEG stream; 0 x 0 when the layer does not see
    // JPEG in it. Throws CCodecException when the layer cannot read it.
    virtual CSize QueryImageSize(const CFileStore& encoded) const;

    // The parameters: a quality of 1 to 100, optionally followed by P
    // (progressive, which the codecs refuse).
    struct SParams {
        int quality = 0;
        bool progressive = false;
    };
    // False, with the reason, for parameters that do not parse.
    bool ParseParams(const CString& params, SParams* parsed, CString* reason) const;

protected:
    // Asks the imaging layer once whether it can encode and decode.
    explicit CBaseJfif(const CCodecInfo& info);
    CBaseJfif(const CBaseJfif&) = default;

    CFileStore EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                          CString params) const override;
    void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                    CCodecState* state) const override;

    // CCodecArgumentException for bad parameters; CCodecException without
    // the layer's encoder or for progressive coding.
    SParams ParseEncodingParamsX(const CString& params) const;
    // Throws CCodecException without the layer's decoder.
    void VerifyDecoderX() const;
    // Throws CCodecException for a description whose samples the layer
    // cannot code faithfully in a stream of this syntax.
    void VerifyCodableX(const CCodecMetaData& meta) const;
    // Whether the syntax holds 12-bit streams, which 16-bit samples need.
    virtual bool TakesTwelveBitStreams() const { return false; }
    // The JPEG stream of the pixels (monochrome of 8 or 16 bits, or RGB).
    CFileStore Compress(const CFileStore& plain, const CCodecMetaData& meta, int quality) const;
    // Decodes a JPEG stream of the description into *plain.
    void Expand(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta) const;
    // Logs one refusal of CanEncodePixelData (information) and answers false.
    bool Refuse(int id, const wchar_t* text) const;

private:
    bool m_bEncoder;
    bool m_bDecoder;
};

class CBaseJfif8 : public CBaseJfif {
public:
    explicit CBaseJfif8(const CCodecInfo& info) : CBaseJfif(info) {}
    std::unique_ptr<CCodec> Clone() const override { return std::make_unique<CBaseJfif8>(*this); }
    bool DecodeToRegion(const CFileStore& encoded, const CCodecMetaData& encodedMeta, BYTE* dst, int stride,
                        const CRect& source, int centre, int width) const override;
    bool CanEncodePixelData(const CCodecMetaData& meta) const override;
};

class CBaseJfif12 : public CBaseJfif {
public:
    explicit CBaseJfif12(const CCodecInfo& info) : CBaseJfif(info) {}
    std::unique_ptr<CCodec> Clone() const override { return std::make_unique<CBaseJfif12>(*this); }
    bool CanEncodePixelData(const CCodecMetaData& meta) const override;

protected:
    bool TakesTwelveBitStreams() const override { return true; }
};

// The private syntaxes: header (0, shift, offset, 0 as 16-bit words), then
// the JPEG stream of the mapped samples.
class CBaseJfifOstrel : public CBaseJfif {
protected:
    using CBaseJfif::CBaseJfif;
    CFileStore EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                          CString params) const override;
    void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                    CCodecState* state) const override;
};

class CBaseJfifOstrel8 : public CBaseJfifOstrel {
public:
    explicit CBaseJfifOstrel8(const CCodecInfo& info) : CBaseJfifOstrel(info) {}
    std::unique_ptr<CCodec> Clone() const override { return std::make_unique<CBaseJfifOstrel8>(*this); }
    bool CanEncodePixelData(const CCodecMetaData& meta) const override;
};

class CBaseJfifOstrel12 : public CBaseJfifOstrel {
public:
    explicit CBaseJfifOstrel12(const CCodecInfo& info) : CBaseJfifOstrel(info) {}
    std::unique_ptr<CCodec> Clone() const override { return std::make_unique<CBaseJfifOstrel12>(*this); }
    bool CanEncodePixelData(const CCodecMetaData& meta) const override;

protected:
    bool TakesTwelveBitStreams() const override { return true; }
};
