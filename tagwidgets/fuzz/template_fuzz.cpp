// libFuzzer target: any template, formatted over a data set with texts,
// numbers, several values and a sequence, with and without display
// conversion and with a table of names.
#include "tagwidgets/taghandler.h"

#include "basecraft/logstream.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

struct CFixture {
    NDcm::CSet set;
    NVevavAzo::CMapStrLookup names;

    CFixture() {
        set.InsertValue(NDcm::CTag(0x00100010), L"Doe^John^^^");
        set.InsertValue(NDcm::CTag(0x00080023), L"20240307");
        set.InsertValue(NDcm::CTag(0x00080033), L"153045");
        set.InsertValue(NDcm::CTag(0x00200013), L"12");
        set.InsertValue(NDcm::CTag(0x00281050), L"40\\400");
        set.InsertValue(NDcm::CTag(0x00181510), L"-30");
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(NDcm::CTag(0x00080104), L"Breast");
        auto sequence = std::make_unique<NDcm::CSequence>();
        sequence->InsertSet(0, std::move(item));
        set.InsertValue(NDcm::CTag(0x0040A043), std::move(sequence));
        names.SetAt(L"A", 2);
        names.SetAt(L"SeriesIndex", L"7");
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Log lines about broken templates would only slow the fuzzer down.
    g_logstrm.SetType(CBitMaskT<CGLogStream::EType>());
    g_logstrm.SetLevel(CGLogStream::NONE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CFixture* fixture = new CFixture;
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const bool display : {false, true}) {
        NVevavAzo::CTagHandler handler(display);
        handler.AddSet(fixture->set);
        if (size & 1) handler.SetMap(fixture->names);
        handler.Format(text);
        RG<CString> lines;
        lines.Add(text);
        lines.Add(L"@00100010@");
        handler.Format(lines, display);
    }
    return 0;
}
