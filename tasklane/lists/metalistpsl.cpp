/*
 * Keeps the definition of a patient or study list over several sources and turns it into a
 * connected live list. A definition comes from the registry through Load, from a list description
 * of the RIS layer, or from the defaults written here. The list type decides whether CreateList
 * builds a patient list or a study list. CreateWorkList skips the object and writes the values
 * straight into a new key, under the names Load reads.
 */
#include "tasklane/lists/metalistpsl.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/guidgen.h"
#include "orderlink/internalmetalistitem.h"
#include "orderlink/rislist.h"
#include "orderlink/rislutils.h"
#include "tasklane/lists/patientlist.h"
#include "tasklane/lists/riscodes.h"
#include "tasklane/lists/studylist.h"
#include "tasklane/lists/unsupportedlist.h"
#include "tasklane/sources/source.h"
#include "tasklane/sources/sourceutils.h"

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// Returns the error code after logging, so that a CreateList can refuse and return in one
// statement.
RISRESULT RefuseList(const CMetaListItem& definition) {
    LogIf(NGEventLog::Error, 12751, [&] {
        return CMessage(L"List not supported: %1 : Type(%2)") << definition.GetDescription()
                                                              << static_cast<int>(definition.GetType());
    });
    return RIS_E_NOT_SUPPORTED;
}

CMetaListItemPSL::CMetaListItemPSL() = default;

CMetaListItemPSL::CMetaListItemPSL(const CMetaListItemPSL& other) : CMetaListItem(other, false) {
    CopySources(other.m_source, &m_source);
}

// Takes over the item's UID in place of the fresh one from the base constructor, so both name the
// same list. The result has exactly one source: a DICOM node for a DICOM query, otherwise one
// built from system and pipe name.
CMetaListItemPSL::CMetaListItemPSL(const CRInternalRisMetaListItem& item) : CMetaListItem() {
    SetDescription(item.GetDescription());
    SetUID(item.GetUID());
    SetType(item.GetType());
    if (item.IsDICOMQuery()) {
        m_source.Add(std::make_unique<CSource>(item.GetAETitle(), item.GetSystem(), item.GetPortNumber()));
        return;
    }
    CString pipe = item.GetPipename();
    // One leading backslash is dropped: pipe "\queue" on system "HOST" gives "OSTREL_QR HOST
    // queue". The test for empty comes first so that there is a character to look at.
    if (!pipe.IsEmpty() && pipe[0] == L'\\') pipe = pipe.Mid(1);
    auto source = std::make_unique<CSource>(L"OSTREL_QR " + item.GetSystem() + L" " + pipe);
    // An empty ID is not passed on, which leaves the source with the one it was built with.
    if (!item.GetID().IsEmpty()) source->SetID(item.GetID());
    m_source.Add(std::move(source));
}

CMetaListItemPSL::~CMetaListItemPSL() = default;

void CMetaListItemPSL::SetSource(const RGQ<CSource>& sources) { CopySources(sources, &m_source); }

// Types 6 to 9 in the gap belong to the internal worklists, and -1, the type of a new definition,
// is refused as well.
bool CMetaListItemPSL::IsValidType(ERisListType type) { return (type >= 0 && type <= 5) || type == 10 || type == 11; }

bool CMetaListItemPSL::IsPatientList() const { return NRLUtils::GetItemType(GetType()) == RIS_ITEM_PATIENT; }

bool CMetaListItemPSL::Load(const CGKey& key) {
    if (!LoadBase(key)) return false;
    m_source.RemoveAll();
    return NSource::LoadSources(m_source, key, L"Source");
}

bool CMetaListItemPSL::Save(CGKey* key) const { return SaveBase(key) && NSource::SaveSources(*key, L"Source", m_source); }

CString CMetaListItemPSL::GetSourceStr() const { return NSource::GetStringDisplay(m_source); }

RISRESULT CMetaListItemPSL::CreateList(ref_ptr<IRisList>* list) const {
    if (IsPatientList()) {
        ref_ptr<CPatientList> created(new CPatientList(*this));
        // Connecting comes before handing out, so a caller never receives a list whose Connect
        // failed.
        if (!created->Connect(true)) return RIS_E_NOT_CONNECTED;
        if (list) *list = ref_ptr<IRisList>(created.get());
        return RIS_S_FOUND;
    }
    ref_ptr<CStudyList> created(new CStudyList(*this));
    if (!created->Connect(true)) return RIS_E_NOT_CONNECTED;
    if (list) *list = ref_ptr<IRisList>(created.get());
    return RIS_S_FOUND;
}

void CMetaListItemPSL::CreateDefault(const CGKey& worklists, bool studies, bool patients) {
    const struct {
        bool wanted;
        const wchar_t* description;
        const wchar_t* uid;
        ERisListType type;
        int error;
    } defaults[] = {
        {studies, L"Local Studies", L"1.2.999.31.4107.3.2", RIS_LIST_STUDIES_LOCAL, 12752},
        {patients, L"Local Patients", L"1.2.999.31.4107.3.1", RIS_LIST_PATIENTS_LOCAL, 12753},
    };
    for (const auto& d : defaults) {
        if (!d.wanted) continue;
        // The destructor is protected, so the item has to live on the heap under a counted
        // reference.
        ref_ptr<CMetaListItemPSL> item(new CMetaListItemPSL());
        item->SetDescription(d.description);
        item->SetUID(CGUID(d.uid));
        item->SetType(d.type);
        item->m_source.Add(std::make_unique<CSource>());
        CGKey key;
        // The key is named by the same fixed UID that is stored inside it, so a repeated run
        // writes to the same key. A failure is logged and does not stop the other default.
        if (!key.Open(worklists, d.uid, true) || !item->Save(&key)) {
            LogIf(NGEventLog::Error, d.error, [&] { return CMessage(L"Could not upgrade:%1") << d.description; });
        }
    }
}

bool CMetaListItemPSL::CreateWorkList(const CString& source, const CString& description, int type) {
    CGKey worklists;
    if (!worklists.OpenVestral(L"HIS_RIS\\Implementation\\Lumivue Default\\Worklists", true)) {
        LogIf(NGEventLog::Error, 32310, [] { return CMessage(L"Could not save new worklist settings"); });
        return false;
    }
    const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_WORKLIST);
    // The UID becomes the key name, so nothing is opened for an invalid one.
    if (!uid.IsValid()) return false;
    // The definition appears whole or not at all.
    CGKeyTransaction txn(worklists);
    CGKey key;
    RG<CString> lines;
    lines.Add(source);
    // The operands run in order and stop at the first failure, so nothing is written without an
    // active transaction. End receives the overall outcome, and its answer is the result.
    return txn.End(txn.IsActive() && key.Open(worklists, uid.ToString(), true) &&
                   key.SetTagCString(L"Description", description) && key.SetTagCString(L"ListUID", uid.ToString()) &&
                   key.SetTagDWORD(L"Type", static_cast<DWORD>(type)) && key.SetTagRGCString(L"Source", lines));
}
