// A codec module of the factory tests: the "Invert" codec, whose coding
// inverts every byte, for a syntax of the tests' own; and a second
// prototype for Explicit VR Little Endian, which the codec library already
// serves and which must therefore never be handed out.
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "codec/codectype.h"
#include "codec_test_syntaxes.h"

#include <algorithm>

namespace {

class CCodecInvert : public CCodec {
public:
    explicit CCodecInvert(const CCodecInfo& info) : CCodec(info) {}
    std::unique_ptr<CCodec> Clone() const override { return std::make_unique<CCodecInvert>(*this); }
    bool CanEncodePixelData(const CCodecMetaData&) const override { return true; }
    bool CanEncodeImage(const CCodecMetaData&) const override { return true; }

protected:
    CFileStore EncodeImpl(const CFileStore& plain, const CCodecMetaData&, CPixelPadding,
                          CString params) const override {
        VerifyEmptyParamsX(params);
        CFileStore encoded = AllocX(plain.GetLength());
        Invert(encoded.GetData(), plain.GetData(), plain.GetLength());
        return encoded;
    }
    void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData&, CCodecState*) const override {
        Invert(plain->GetData(), encoded.GetData(), std::min(plain->GetLength(), encoded.GetLength()));
    }

private:
    static void Invert(BYTE* to, const BYTE* from, DWORD length) {
        for (DWORD i = 0; i < length; ++i) to[i] = static_cast<BYTE>(~from[i]);
    }
};

#ifdef LV_TEST_MISNAMED
const wchar_t kTypeName[] = L"Misnamed types";
const wchar_t kSyntax[] = LV_TEST_SYNTAX_MISNAMED;
#else
const wchar_t kTypeName[] = L"Invert types";
const wchar_t kSyntax[] = LV_TEST_SYNTAX_INVERT;
#endif

} // namespace

extern "C" const CCodecType* GetCodecType() {
    static const CCodecInfo invert(L"Invert", L"0.1", true, CGUID(kSyntax), CCodecInfo::CAPABILITY_STANDARD, false);
    static const CCodecInfo shadow(L"Shadow", L"0.1", true, NDcm::uidTSExplicitLittleEndian,
                                   CCodecInfo::CAPABILITY_STANDARD, false);
    static const CCodecType type = [] {
        std::unique_ptr<CCodec> prototypes[] = {std::make_unique<CCodecInvert>(invert),
                                                std::make_unique<CCodecInvert>(shadow), nullptr};
        return CCodecType(kTypeName, prototypes);
    }();
    return &type;
}
