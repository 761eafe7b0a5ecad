// libFuzzer target: any text read as a layout definition, its text written
// and read again, a copy made, the tree checked and its miniature drawn (on
// a context without a window system, which measures but paints nothing).
#include "basecraft/logstream.h"
#include "layoutrules/layout.h"
#include "platform/ui/dc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Log lines about refused layouts would only slow the fuzzer down.
    g_logstrm.SetType(CBitMaskT<CGLogStream::EType>());
    g_logstrm.SetLevel(CGLogStream::NONE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CString text = CString::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    ref_ptr<CVLayout> layout(new CVLayout(text, CCtlMonitorConfig{1, 2}));
    const CString written = layout->GetStrDef(L"\t", false);
    CString reasons;
    layout->Check(&reasons);
    // What was accepted reads back into a layout that writes the same text.
    if (layout->IsValid()) {
        ref_ptr<CVLayout> again(new CVLayout(written, CCtlMonitorConfig{1, 2}));
        if (!again->IsValid() || again->GetStrDef(L"\t", false) != written) std::abort();
    }
    if (layout->Clone()->GetStrDef(L"", true) != layout->GetStrDef(L"", true)) std::abort();
    CDC dc;
    layout->Draw(&dc, CRect(0, 0, 160, 120), size % 2 ? INDICATORS_SQUARES : INDICATORS_AREA_INFO, 100, true);
    return 0;
}
