// A RIS implementation plug-in ("Meta") for the view tests that offers the lists its
// machine key names: "Lists" holds one line per list, "<type>|<uid>|<name>";
// "Answer" (DWORD) replaces the answer of the meta-list query.
#include "basecraft/gkey.h"
#include "orderlink/risplugin.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risresult.h"

#include <cwchar>

namespace {

class CMetaLists : public CRRisImplementation {
public:
    explicit CMetaLists(const CString& keyPath) : m_keyPath(keyPath) {}
    CString GetShortName() override { return L"Meta"; }
    CString GetDescription() override { return L"meta lists of the view tests"; }
    RISRESULT IsFunctionImplemented(ERisFunction function) override {
        return function == RIS_FUNC_METALIST ? RIS_S_IMPLEMENTED : RIS_E_NOT_IMPLEMENTED;
    }
    CString GetErrorText(RISRESULT) override { return L"meta lists error"; }
    RISRESULT QueryImageEx(ref_ptr<IRisSeries>, const NDcm::CSet&) override { return RIS_E_NOT_IMPLEMENTED; }
    // Read at each query, so that a test may change the lists between queries.
    RISRESULT QueryMetaList(RGR<IRisMetaListItem>* lists) override {
        CGKey key;
        if (!key.OpenTBR(m_keyPath)) return RIS_E_NOT_AVAILABLE;
        const auto answer = static_cast<RISRESULT>(key.GetTagDWORD(L"Answer", static_cast<DWORD>(RIS_S_OK)));
        if (RIS_FAILED(answer)) return answer;
        RG<CString> lines;
        key.GetTagRGCString(&lines, L"Lists");
        for (const CString& line : lines) {
            const int first = line.Find(L'|');
            const int second = first < 0 ? -1 : line.Find(L'|', first + 1);
            if (second < 0) continue;
            const auto type = static_cast<ERisListType>(std::wcstol(line.Left(first).GetString(), nullptr, 10));
            lists->Add(new CRRisMetaListItem(line.Mid(second + 1), CGUID(line.Mid(first + 1, second - first - 1)), type));
        }
        return answer;
    }

private:
    CString m_keyPath;
};

} // namespace

IRisImplementation* PNewIRisImplementation(CString keyPath, IRisEventSink*) { return new CMetaLists(keyPath); }
