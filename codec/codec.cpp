#include "codec/codec.h"

#include "basecraft/guidts.h"
#include "codec/codecexception.h"
#include "codec/codecfactory.h"
#include "codec/codecstate.h"
#include "platform/exception.h"

#include <limits>
#include <new>
#include <ostream>

CCodec::~CCodec() = default;

ref_ptr<CCodecState> CCodec::CreateState(const CCodecMetaData&, const CFileStore&) const {
    return ref_ptr<CCodecState>(new CCodecState);
}

CCodecMetaData CCodec::GetDecodedMetaData(const CCodecMetaData& encoded) const { return encoded; }

CCodecMetaData CCodec::GetEncodedMetaData(const CCodecMetaData& plain) const { return plain; }

CString CCodec::GetQualityString(CString) const { return CString(); }

double CCodec::GetEstimatedCompressionRatio(const CCodecMetaData&, CString) const { return 1.0; }

CString CCodec::GetLossyMethod() const { return CString(); }

bool CCodec::DecodeToRegion(const CFileStore&, const CCodecMetaData&, BYTE*, int, const CRect&, int, int) const {
    return false;
}

std::unique_ptr<CCodec> CCodec::CreateInstance(CGUID transferSyntax) {
    return CCodecFactory::Instance()->CreateInstance(transferSyntax);
}

std::unique_ptr<CCodec> CCodec::CreateInstanceX(CGUID transferSyntax) {
    std::unique_ptr<CCodec> codec = CreateInstance(transferSyntax);
    if (!codec)
        throw CCodecException(nullptr, L"Failed to create codec for transfer syntax: " + transferSyntax.ToString());
    return codec;
}

std::unique_ptr<CCodec> CCodec::CreateDefault() { return CreateInstance(NDcm::uidTSExplicitLittleEndian); }

bool CCodec::IsLossyX(CGUID transferSyntax) { return CreateInstanceX(transferSyntax)->IsLossy(); }

CFileStore CCodec::EncodeX(const CFileStore& plain, const CCodecMetaData& meta, CPixelPadding padding,
                           CString params) const {
    try {
        return EncodeImpl(plain, meta, padding, params);
    } catch (CException* e) {
        throw CGExceptionWrapMFC(e);
    }
}

void CCodec::DecodeX(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData& encodedMeta,
                     CCodecState* state) const {
    try {
        // A state at a reduced level decodes a reduced image.
        const LONGLONG size =
            (state != nullptr ? state->GetDecodedMetaData(this, encodedMeta) : GetDecodedMetaData(encodedMeta))
                .GetByteSize();
        // A store holds at most 4 GiB - 1 bytes; a larger or negative size
        // comes from a description no image can have.
        if (size < 0 || size > std::numeric_limits<DWORD>::max())
            throw CCodecException(this, L"Decompression error: pixeldata size out of range.");
        const DWORD bytes = static_cast<DWORD>(size);
        // The identity codecs hand the encoded bytes over and the nil codec,
        // the one codec without a transfer syntax, refuses: neither writes
        // into a destination, so none is allocated for them from a size that
        // the data themselves need not back.
        const bool writesDestination = !IsIdentity() && GetTransferSyntax().IsValid();
        if (writesDestination && (!plain->IsMemory() || plain->IsShared() || plain->GetLength() != bytes))
            *plain = AllocX(bytes);
        DecodeImpl(plain, encoded, encodedMeta, state);
        if (plain->GetLength() < bytes) throw CCodecException(this, L"Decompression error: pixeldata too small.");
    } catch (CException* e) {
        throw CGExceptionWrapMFC(e);
    }
}

CFileStore CCodec::AllocX(DWORD size) const {
    try {
        return CFileStore::CreateMemory(size);
    } catch (const std::bad_alloc&) {
        throw CCodecException(this, L"out of memory");
    }
}

void CCodec::VerifyEmptyParamsX(const CString& params) const {
    if (!params.IsEmpty()) throw CCodecArgumentException(this, params, L"no arguments expected");
}

std::wostream& operator<<(std::wostream& os, const CCodec& codec) { return os << codec.GetInfo(); }
