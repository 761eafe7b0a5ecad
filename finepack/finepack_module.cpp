// The module's entry point: the Clarivo codec and the five Pressivo codecs
// as the codec type "Clarivo/Pressivo".
#include "basecraft/guidts.h"
#include "codec/codectype.h"
#include "finepack/finepackcodec.h"
#include "finepack/pressivo.h"

namespace {

// Built when the library loads.
const CCodecInfo g_clarivo(L"Clarivo", L"1.0", true, NDcm::uidTSOstrelClarivo, CCodecInfo::CAPABILITY_STANDARD, false);
// The info objects differ only in name and uid; the other arguments are the same for all six
// codecs.
const CCodecInfo g_pressivo20(L"Pressivo20", L"1.0", true, NDcm::uidTSOstrelPressivo20, CCodecInfo::CAPABILITY_STANDARD,
                              false);
const CCodecInfo g_pressivo21(L"Pressivo21", L"1.0", true, NDcm::uidTSOstrelPressivo21, CCodecInfo::CAPABILITY_STANDARD,
                              false);
const CCodecInfo g_pressivo22(L"Pressivo22", L"1.0", true, NDcm::uidTSOstrelPressivo22, CCodecInfo::CAPABILITY_STANDARD,
                              false);
const CCodecInfo g_pressivo23(L"Pressivo23", L"1.0", true, NDcm::uidTSOstrelPressivo23, CCodecInfo::CAPABILITY_STANDARD,
                              false);
const CCodecInfo g_pressivo29(L"Pressivo29", L"1.0", true, NDcm::uidTSOstrelPressivo29, CCodecInfo::CAPABILITY_STANDARD,
                              false);

} // namespace

// C linkage keeps the exported name free of C++ mangling, so it can be looked up by that name.
extern "C" const CCodecType* GetCodecType() {
    // The lambda runs once, on the first call, even when several threads arrive together; later
    // calls return the same object. It reads the info objects above, so it must not be called from
    // a static initialiser of another source file, which may run before they are built.
    static const CCodecType type = [] {
        // The last entry is null; a further codec goes before it. Prototypes that the constructor
        // does not take over are destroyed with this array.
        std::unique_ptr<CCodec> prototypes[] = {std::make_unique<CFinePack>(g_clarivo),
                                                std::make_unique<CCodecPressivo20>(g_pressivo20),
                                                std::make_unique<CCodecPressivo21>(g_pressivo21),
                                                std::make_unique<CCodecPressivo22>(g_pressivo22),
                                                std::make_unique<CCodecPressivo23>(g_pressivo23),
                                                std::make_unique<CCodecPressivo29>(g_pressivo29),
                                                nullptr};
        return CCodecType(L"Clarivo/Pressivo", prototypes);
    }();
    return &type;
}
