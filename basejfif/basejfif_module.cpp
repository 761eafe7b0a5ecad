// The module's entry point: the four JPEG codecs as the codec type "JPEG".
#include "basecraft/guidts.h"
#include "basejfif/basejfif.h"
#include "codec/codectype.h"

namespace {

// Built when the module loads.
const CCodecInfo g_jpeg8(L"JPEG8", L"1.2", false, NDcm::uidTSJPEG8BitDefault, CCodecInfo::CAPABILITY_STANDARD, false);
const CCodecInfo g_jpeg12(L"JPEG12", L"1.2", false, NDcm::uidTSJPEG12BitDefault, CCodecInfo::CAPABILITY_STANDARD,
                          false);
const CCodecInfo g_ostrel8(L"JPEG8 Ostrel", L"1.2", false, NDcm::uidTSOstrelJpeg8, CCodecInfo::CAPABILITY_STANDARD,
                           false);
const CCodecInfo g_ostrel12(L"JPEG12 Ostrel", L"1.2", false, NDcm::uidTSOstrelJpeg12, CCodecInfo::CAPABILITY_STANDARD,
                            false);

} // namespace

extern "C" __attribute__((visibility("default"))) const CCodecType* GetCodecType() {
    // The prototypes ask the imaging layer once what it can do; clones keep
    // the answer.
    static const CCodecType type = [] {
        std::unique_ptr<CCodec> prototypes[] = {
            std::make_unique<CBaseJfif8>(g_jpeg8), std::make_unique<CBaseJfif12>(g_jpeg12),
            std::make_unique<CBaseJfifOstrel8>(g_ostrel8), std::make_unique<CBaseJfifOstrel12>(g_ostrel12), nullptr};
        return CCodecType(L"JPEG", prototypes);
    }();
    return &type;
}
