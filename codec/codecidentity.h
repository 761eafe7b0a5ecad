// CCodecIdentity: the codec of the uncompressed transfer syntaxes (Explicit
// and Implicit VR Little Endian, Explicit VR Big Endian). Encoding and
// decoding hand the bytes over unchanged, sharing them; byte order is the
// business of whoever reads the pixel data from its stream. The codec
// library's own GetCodecType offers the three as the type "Identity".
#pragma once

#include "codec/codec.h"

class CCodecIdentity : public CCodec {
public:
    explicit CCodecIdentity(const CCodecInfo& info) : CCodec(info) {}

    std::unique_ptr<CCodec> Clone() const override;
    bool CanEncodePixelData(const CCodecMetaData& meta) const override;
    bool CanEncodeImage(const CCodecMetaData& meta) const override;

protected:
    CFileStore EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                          CString params) const override;
    void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                    CCodecState* state) const override;
};
