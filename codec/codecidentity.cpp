#include "codec/codecidentity.h"

#include "basecraft/guidts.h"
#include "codec/codectype.h"

std::unique_ptr<CCodec> CCodecIdentity::Clone() const { return std::make_unique<CCodecIdentity>(*this); }

bool CCodecIdentity::CanEncodePixelData(const CCodecMetaData&) const { return true; }

bool CCodecIdentity::CanEncodeImage(const CCodecMetaData&) const { return true; }

CFileStore CCodecIdentity::EncodeImpl(const CFileStore& plain, const CCodecMetaData&, CPixelPadding,
                                      CString params) const {
    VerifyEmptyParamsX(params);
    return plain;
}

void CCodecIdentity::DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData&,
                                CCodecState*) const {
    *plain = encoded;
}

// The codec library answers the codec modules' entry point itself: the
// factory finds it by its file name like any module.
extern "C" const CCodecType* GetCodecType() {
    static const CCodecInfo explicitLittle(L"Identity", L"1.0", true, NDcm::uidTSExplicitLittleEndian,
                                           CCodecInfo::CAPABILITY_STANDARD, true);
    static const CCodecInfo implicitLittle(L"Identity", L"1.0", true, NDcm::uidTSImplicitLittleEndian,
                                           CCodecInfo::CAPABILITY_STANDARD, true);
    static const CCodecInfo explicitBig(L"Identity", L"1.0", true, NDcm::uidTSExplicitBigEndian,
                                        CCodecInfo::CAPABILITY_STANDARD, true);
    static const CCodecType type = [] {
        std::unique_ptr<CCodec> prototypes[] = {std::make_unique<CCodecIdentity>(explicitLittle),
                                                std::make_unique<CCodecIdentity>(implicitLittle),
                                                std::make_unique<CCodecIdentity>(explicitBig), nullptr};
        return CCodecType(L"Identity", prototypes);
    }();
    return &type;
}
