/*
 * Keeps, stores and opens the definition of a worklist queried from a single DICOM node. Load and
 * Save add the one source to the values of the base class, and CreateList builds the live list
 * from the finished definition.
 */
#include "tasklane/lists/metalistdwl.h"

#include "basecraft/gkey.h"
#include "tasklane/lists/dcmworklist.h"
#include "tasklane/lists/riscodes.h"
#include "tasklane/lists/unsupportedlist.h"
#include "tasklane/sources/source.h"

CMetaListItemDWL::CMetaListItemDWL() : m_source(std::make_unique<CSource>(CString(), CString(), 104u)) {}

CMetaListItemDWL::CMetaListItemDWL(const CMetaListItemDWL& other)
    : CMetaListItem(other, false), m_source(std::make_unique<CSource>(*other.m_source)) {}

CMetaListItemDWL::~CMetaListItemDWL() = default;

void CMetaListItemDWL::SetSource(const CSource& source) { *m_source = source; }

bool CMetaListItemDWL::Load(const CGKey& key) {
    if (!LoadBase(key)) return false;
    CString text;
    if (!key.GetTagCString(&text, L"Source", true)) return false;
    m_source->SetString(text);
    return m_source->IsValid();
}

bool CMetaListItemDWL::Save(CGKey* key) const {
    return SaveBase(key) && key->SetTagCString(L"Source", m_source->GetString());
}

CString CMetaListItemDWL::GetSourceStr() const { return m_source->GetHostname(); }

RISRESULT CMetaListItemDWL::CreateList(ref_ptr<IRisList>* list) const {
    // A new definition has no list type yet, so Load or SetType must come first. The list is
    // handed out without a Connect here.
    if (GetType() != RIS_LIST_DICOM_WORKLIST) return RefuseList(*this);
    ref_ptr<CDcmWorkList> created(new CDcmWorkList(*this));
    if (list) *list = ref_ptr<IRisList>(created.get());
    return RIS_S_FOUND;
}
