// A RIS implementation plug-in for the tests, built as its own shared object
// with hidden visibility. With the key path "lists" its QueryList makes
// worklists, patient lists and study lists derived from OrderLink's base
// classes; with any other it overrides nothing but what it must, so that
// every default of CRRisImplementation answers.
#include "testlists.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rislutils.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risplugin.h"

namespace {

class CTestImplementation : public CRRisImplementation {
public:
    explicit CTestImplementation(CString keyPath) : m_keyPath(std::move(keyPath)) {}
    CString GetShortName() override { return L"Test"; }
    // The key path it was made with, for the tests to see.
    CString GetDescription() override { return m_keyPath; }
    RISRESULT IsFunctionImplemented(ERisFunction function) override {
        return function == RIS_FUNC_LIST ? RIS_S_IMPLEMENTED : RIS_E_NOT_IMPLEMENTED;
    }
    CString GetErrorText(RISRESULT) override { return L"test error"; }
    RISRESULT QueryImageEx(ref_ptr<IRisSeries>, const NDcm::CSet&) override { return RIS_E_NOT_IMPLEMENTED; }

protected:
    CString m_keyPath;
};

class CListsImplementation : public CTestImplementation {
public:
    using CTestImplementation::CTestImplementation;
    RISRESULT QueryList(ref_ptr<IRisMetaListItem> which, ref_ptr<IRisList>* list) override {
        if (!which || !list) return RIS_E_NOT_IMPLEMENTED;
        const ERisListType type = which->GetType();
        switch (NRLUtils::GetItemType(type)) {
        case RIS_ITEM_PATIENT:
            *list = ref_ptr<IRisList>(new CTestPatientList(type));
            break;
        case RIS_ITEM_WORKLISTITEM:
            *list = ref_ptr<IRisList>(new CTestWorkList(type));
            break;
        default:
            *list = ref_ptr<IRisList>(new CTestStudyList(type));
            break;
        }
        return RIS_S_FOUND;
    }
};

} // namespace

IRisImplementation* PNewIRisImplementation(CString keyPath, IRisEventSink*) {
    if (keyPath == L"lists") return new CListsImplementation(keyPath);
    return new CTestImplementation(keyPath);
}
