#include "codec/codecnil.h"

#include "codec/codecexception.h"

namespace {

// Built when the library loads.
const CCodecInfo g_nilInfo(L"invalid codec", L"0.0", false, CGUID(), CCodecInfo::CAPABILITY_STANDARD, false);

} // namespace

CCodecNil::CCodecNil(CGUID requested) : CCodec(g_nilInfo), m_requested(std::move(requested)) {}

std::unique_ptr<CCodec> CCodecNil::Clone() const { return std::make_unique<CCodecNil>(m_requested); }

bool CCodecNil::CanEncodePixelData(const CCodecMetaData&) const { return false; }

bool CCodecNil::CanEncodeImage(const CCodecMetaData&) const { return false; }

CFileStore CCodecNil::EncodeImpl(const CFileStore&, const CCodecMetaData&, CPixelPadding, CString) const { Refuse(); }

void CCodecNil::DecodeImpl(CFileStore*, const CFileStore&, const CCodecMetaData&, CCodecState*) const { Refuse(); }

void CCodecNil::Refuse() const {
    throw CCodecException(this, L"no codec for transfer syntax " + m_requested.ToString());
}
