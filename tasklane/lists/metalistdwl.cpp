#include "tasklane/lists/metalistdwl.h"

#include "basecraft/gkey.h"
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

// The DICOM Modality Worklist list is not part of this library yet: every
// type answers "not supported", as any type but 12 always does.
RISRESULT CMetaListItemDWL::CreateList(ref_ptr<IRisList>*) const { return RefuseList(*this); }
