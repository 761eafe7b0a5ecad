// CCodec: the abstract codec. Each codec class serves one transfer syntax
// and turns pixel data of that syntax into plain pixels and back. Codecs
// are found by transfer syntax among the codec modules (CCodecFactory), are
// owned by the caller and keep no state apart from their description.
#pragma once

#include "basecraft/filestore.h"
#include "basecraft/guid.h"
#include "basecraft/pixelpadding.h"
#include "basecraft/refobject.h"
#include "codec/codecinfo.h"
#include "codec/codecmetadata.h"

#include <iosfwd>
#include <memory>

class CCodecState;

class CCodec {
public:
    CCodec& operator=(const CCodec&) = delete;
    virtual ~CCodec();

    // A new codec of the same class and description.
    virtual std::unique_ptr<CCodec> Clone() const = 0;
    // The progressive decoding state of one encoded image; the base gives a
    // plain state at level 0.
    virtual ref_ptr<CCodecState> CreateState(const CCodecMetaData& encoded, const CFileStore& encodedData) const;
    // Whether this codec can encode pixel data of the description.
    virtual bool CanEncodePixelData(const CCodecMetaData& meta) const = 0;
    // Whether this codec accepts an image of the description at all.
    virtual bool CanEncodeImage(const CCodecMetaData& meta) const = 0;
    // The description of what decoding yields; the base copies it.
    virtual CCodecMetaData GetDecodedMetaData(const CCodecMetaData& encoded) const;
    // The description to store with the encoded data; the base copies it.
    virtual CCodecMetaData GetEncodedMetaData(const CCodecMetaData& plain) const;
    // A short text for the parameters; empty without quality or for bad ones.
    virtual CString GetQualityString(CString params) const;
    // Plain size over encoded size; the base answers 1.
    virtual double GetEstimatedCompressionRatio(const CCodecMetaData& meta, CString params) const;
    // The defined term of Lossy Image Compression Method (0028,2114) for
    // what this codec writes; the base answers none (empty).
    virtual CString GetLossyMethod() const;

    // The codec for the transfer syntax. Never null: a syntax that no codec
    // module serves gets the nil codec, which refuses to code anything.
    static std::unique_ptr<CCodec> CreateInstance(CGUID transferSyntax);
    // As CreateInstance; throws CCodecException should no codec object result.
    static std::unique_ptr<CCodec> CreateInstanceX(CGUID transferSyntax);
    // The identity codec of Explicit VR Little Endian.
    static std::unique_ptr<CCodec> CreateDefault();
    // Whether the syntax's codec loses information; true for a syntax
    // without a codec.
    static bool IsLossyX(CGUID transferSyntax);

    const CCodecInfo& GetInfo() const { return *m_pInfo; }
    bool IsLossless() const { return m_pInfo->IsLossless(); }
    bool IsLossy() const { return !m_pInfo->IsLossless(); }
    bool IsIdentity() const { return m_pInfo->IsIdentity(); }
    CGUID GetTransferSyntax() const { return m_pInfo->GetTransferSyntax(); }

    // Encodes plain pixels of the description; the parameters are the
    // codec's (see GetQualityString). Throws CCodecException on failure; a
    // framework exception from inside the codec comes out as
    // CGExceptionWrapMFC.
    CFileStore EncodeX(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                       CString params) const;
    // Decodes into *plain, which is reused when it is a memory store of the
    // decoded size that nobody else holds and replaced otherwise; the state,
    // when given, selects the resolution level and its decoded description
    // the size. Throws CCodecException when
    // the result is shorter than the decoded description needs, and
    // exceptions as EncodeX.
    void DecodeX(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                 CCodecState* state) const;

    // A JPEG frame decoded straight into 32-bit B, G, R, X pixels: the
    // source rectangle of the image to dst (rows stride bytes apart) through
    // a linear window of integer centre and width. False, nothing written,
    // when the codec has no such decoding, the data is no JPEG image of 8-bit
    // samples, the rectangle leaves the image or decoding fails.
    virtual bool DecodeToRegion(const CFileStore& encoded, const CCodecMetaData& encodedMeta, BYTE* dst, int stride,
                                const CRect& source, int centre, int width) const;

protected:
    explicit CCodec(const CCodecInfo& info) : m_pInfo(&info) {}
    CCodec(const CCodec&) = default;

    // Returns a new store of the encoded bytes.
    virtual CFileStore EncodeImpl(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                                  CString params) const = 0;
    // Decodes into the destination that DecodeX prepared, or replaces it.
    virtual void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                            CCodecState* state) const = 0;

    // A new memory store of size bytes; CCodecException "out of memory" when
    // none can be had.
    CFileStore AllocX(DWORD size) const;
    // CCodecArgumentException "no arguments expected" for non-empty parameters.
    void VerifyEmptyParamsX(const CString& params) const;

private:
    const CCodecInfo* m_pInfo;
};

// The description's text: "Identity v1.0 (lossless)".
std::wostream& operator<<(std::wostream& os, const CCodec& codec);
