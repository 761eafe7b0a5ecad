// CCodecNil: the codec the factory hands out for a transfer syntax that no
// codec module serves. It refuses everything: it cannot encode, and coding
// with it throws CCodecException "no codec for transfer syntax X" rather
// than yielding bytes it does not have.
#pragma once

#include "codec/codec.h"

class CCodecNil : public CCodec {
public:
    // The syntax that was asked for, named in the refusals.
    explicit CCodecNil(CGUID requested);

    std::unique_ptr<CCodec> Clone() const override;
    bool CanEncodePixelData(const CCodecMetaData& meta) const override;
    bool CanEncodeImage(const CCodecMetaData& meta) const override;
    const CGUID& GetRequestedTransferSyntax() const { return m_requested; }

protected:
    CFileStore EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                          CString params) const override;
    void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                    CCodecState* state) const override;

private:
    [[noreturn]] void Refuse() const;

    CGUID m_requested;
};
