/*
 * Keeps the definition of an internal worklist: two groups of sources and three DICOM sets, for
 * active studies, collapsing and priors. Copying and assignment duplicate all of these, so two
 * definitions share no source or set. Load and Save use the same value names and add them to those
 * of the base class, and CreateList turns the definition into a connected live list. A separate
 * function writes the three default worklists through the same Save.
 */
#include "tasklane/lists/metalistlvwl.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/worklist.h"
#include "tasklane/sources/source.h"
#include "tasklane/sources/sourceutils.h"

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace {


// The sets are held by unique_ptr, so a copied definition needs sets of its own; edits to the copy
// then leave the original alone.
std::unique_ptr<NDcm::CSet> CopyOf(const NDcm::CSet& set) {
    auto copy = std::make_unique<NDcm::CSet>();
    copy->Copy(set);
    return copy;
}

// Patient ID and Patient's Name, empty: rows collapse per patient.
std::unique_ptr<NDcm::CSet> DefaultCollapse() {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertEmptyValue(NDcm::tagPatientID);
    set->InsertEmptyValue(NDcm::tagPatientName);
    return set;
}

} // namespace

// DefaultCollapse runs twice: collapse criteria and prior query start out alike but are separate
// sets, so changing one does not change the other.
CMetaListItemLVWL::CMetaListItemLVWL()
    : m_queryActive(std::make_unique<NDcm::CSet>()), m_collapse(DefaultCollapse()), m_queryPrior(DefaultCollapse()) {
    SetType(RIS_LIST_WORKLIST_REVIEW);
}

CMetaListItemLVWL::CMetaListItemLVWL(const CMetaListItemLVWL& other)
    : CMetaListItem(other, true), m_allowAsPrior(other.m_allowAsPrior),
      m_maxNumberOfPriors(other.m_maxNumberOfPriors), m_queryActive(CopyOf(*other.m_queryActive)),
      m_collapse(CopyOf(*other.m_collapse)), m_queryPrior(CopyOf(*other.m_queryPrior)) {
    CopySources(other.m_sourceActive, &m_sourceActive);
    CopySources(other.m_sourcePrior, &m_sourcePrior);
}

CMetaListItemLVWL& CMetaListItemLVWL::operator=(const CMetaListItemLVWL& other) {
    // Without this test CopySources would clear the very list it is about to copy.
    if (this == &other) return *this;
    CMetaListItem::operator=(other);
    m_allowAsPrior = other.m_allowAsPrior;
    m_maxNumberOfPriors = other.m_maxNumberOfPriors;
    CopySources(other.m_sourceActive, &m_sourceActive);
    m_queryActive->Copy(*other.m_queryActive);
    m_collapse->Copy(*other.m_collapse);
    CopySources(other.m_sourcePrior, &m_sourcePrior);
    m_queryPrior->Copy(*other.m_queryPrior);
    return *this;
}

CMetaListItemLVWL::~CMetaListItemLVWL() = default;

void CMetaListItemLVWL::SetSourceActive(const RGQ<CSource>& sources) { CopySources(sources, &m_sourceActive); }
void CMetaListItemLVWL::SetSourcePrior(const RGQ<CSource>& sources) { CopySources(sources, &m_sourcePrior); }

bool CMetaListItemLVWL::Load(const CGKey& key) {
    // Must come first, because the repair in LoadActiveQuery looks for the description read here.
    // A failure further down leaves the values read so far in place, so a definition that failed
    // to load is a mix of old and new.
    if (!LoadBase(key)) return false;
    if (!key.GetTagBool(&m_allowAsPrior, L"AllowAsPrior")) return false;
    if (!key.GetTagInt(&m_maxNumberOfPriors, L"MaxNumberOfPriors")) return false;
    // Emptied before reading, so that no source from before the load can remain.
    m_sourceActive.RemoveAll();
    if (!NSource::LoadSources(m_sourceActive, key, L"SourceActive")) return false;
    if (!LoadActiveQuery(m_queryActive.get(), key, GetDescription())) return false;
    if (!LoadQuery(m_collapse.get(), key, L"Collapse")) return false;
    m_sourcePrior.RemoveAll();
    if (!NSource::LoadSources(m_sourcePrior, key, L"SourcePrior")) return false;
    return LoadQuery(m_queryPrior.get(), key, L"QueryPrior");
}

bool CMetaListItemLVWL::Save(CGKey* key) const {
    // The chain stops at the first value that fails; those written before it are not taken back
    // here.
    return SaveBase(key) && key->SetTagBool(L"AllowAsPrior", m_allowAsPrior) &&
           key->SetTagInt(L"MaxNumberOfPriors", m_maxNumberOfPriors) &&
           NSource::SaveSources(*key, L"SourceActive", m_sourceActive) &&
           SaveQuery(key, L"QueryActive", *m_queryActive) && SaveQuery(key, L"Collapse", *m_collapse) &&
           NSource::SaveSources(*key, L"SourcePrior", m_sourcePrior) && SaveQuery(key, L"QueryPrior", *m_queryPrior);
}

CString CMetaListItemLVWL::GetSourceStr() const {
    return NSource::GetStringDisplay(m_sourceActive) + L" (" + NSource::GetStringDisplay(m_sourcePrior) + L")";
}

RISRESULT CMetaListItemLVWL::CreateList(ref_ptr<IRisList>* list) const {
    ref_ptr<CWorklist> created(new CWorklist(*this));
    // On failure the local reference drops the new list, and the caller's pointer stays untouched.
    if (!created->Connect(true)) return RIS_E_NOT_CONNECTED;
    if (list) *list = ref_ptr<IRisList>(created.get());
    return RIS_S_FOUND;
}

void CreateDefaultInternalWorklists(const CGKey& worklists) {
    const struct {
        const wchar_t* description;
        const wchar_t* uid;
        NDcm::CTag tag;
        const wchar_t* value;
        int error;
    } defaults[] = {
        {L"Today", L"1.2.999.31.4107.1.19990617012.100.16.19990709.9122319374", NDcm::tagStudyDate, L"%TODAY%-%TODAY+1%",
         12754},
        {L"Unread", L"1.2.999.31.4107.1.19990617012.100.16.19990709.9122319384", NDcm::tagStudyStatusID, L"CREATED", 12755},
        {L"Unverified", L"1.2.999.31.4107.1.19990617012.100.16.19990709.9122319394", NDcm::tagStudyStatusID, L"REPORTED",
         12756},
    };
    for (const auto& d : defaults) {
        ref_ptr<CMetaListItemLVWL> item(new CMetaListItemLVWL());
        item->SetDescription(d.description);
        // The fixed UID replaces the generated one and also names the registry key, so a second
        // run writes to the same key instead of adding another worklist.
        item->SetUID(CGUID(d.uid));
        RGQ<CSource> local;
        local.Add(std::make_unique<CSource>());
        // The setters copy the sources, which is why one local list can serve both active and
        // prior studies.
        item->SetSourceActive(local);
        item->SetSourcePrior(local);
        // Load refuses a definition whose active query stays empty, so each default brings one
        // criterion.
        item->QueryActive().InsertValue(d.tag, d.value);
        CGKey key;
        // A failure is logged under the entry's own number and the loop goes on with the next
        // worklist.
        if (!key.Open(worklists, d.uid, true) || !item->Save(&key)) {
            LogIf(NGEventLog::Error, d.error, [&] { return CMessage(L"Could not save:%1") << d.description; });
        }
    }
}
