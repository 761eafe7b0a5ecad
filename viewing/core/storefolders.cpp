/*
 * Fetches the store folders of a load's studies in batches and lets GetStoreFolder answer from
 * them, with a request per study as the fallback. The open scopes form a chain on each thread, so
 * a scope must close on the thread that opened it, in reverse order of opening.
 */
#include "viewing/core/storefolders.h"

#include "common/services/lvlistfacade.h"
#include "common/services/lvselectionutils.h"
#include "orderlink/risbase.h"
#include "orderlink/risstudy.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <unordered_set>

namespace NViewLoad {

namespace {

CStoreFolderScope*& Innermost() {
    thread_local CStoreFolderScope* s_scope = nullptr;
    return s_scope;
}

} // namespace

CStoreFolderScope::CStoreFolderScope(const RGR<IRisBase>& items) : m_outer(Innermost()) {
    Innermost() = this;
    m_store = CLVListFacade::LocalDBClient();
    // A scope without a store stays in the chain but matches no client, so lookups pass on to the
    // outer one.
    if (!m_store) return;
    RG<CGUID> uids;
    std::unordered_set<CString> seen;
    for (const ref_ptr<IRisBase>& item : items) {
        const int type = item ? item->GetItemType() : 0;
        if (type != RIS_ITEM_STUDY && type != RIS_ITEM_SERIES && type != RIS_ITEM_IMAGE) continue;
        const ref_ptr<IRisStudy> study = NLVSelectionUtils::GetStudy(item.get());
        const CGUID uid = study ? CGUID(study->GetDcmSet().GetString(NDcm::tagStudyInstanceUID)) : CGUID();
        if (!uid.IsValid() || !seen.insert(uid.ToString()).second) continue;
        uids.Add(uid);
        // Of 1200 different studies, 500, 500 and then 200 are asked for; several series of one
        // study count once.
        if (uids.GetSize() == kBatch) {
            Ask(uids);
            uids.RemoveAll();
        }
    }
    if (!uids.IsEmpty()) Ask(uids);
}

CStoreFolderScope::~CStoreFolderScope() { Innermost() = m_outer; }

void CStoreFolderScope::Ask(const RG<CGUID>& studies) {
    RG<CString> folders;
    // Without an answer the studies are asked for one by one.
    if (!m_store->GetFilenames(studies, &folders)) return;
    // The answer is read by position: folders[i] belongs to studies[i].
    for (int i = 0; i < studies.GetSize(); ++i) m_folders[studies[i].ToString()] = folders[i];
}

bool GetStoreFolder(CSDB_Local_Client* store, const CGUID& study, CString* folder) {
    if (!store || !study.IsValid()) return false;
    for (CStoreFolderScope* scope = Innermost(); scope; scope = scope->m_outer) {
        if (scope->m_store.get() != store) continue;
        const auto found = scope->m_folders.find(study.ToString());
        // A study missing here is asked of the store directly; outer scopes are not tried.
        if (found == scope->m_folders.end()) break;
        if (found->second.IsEmpty()) return false;
        *folder = found->second;
        return true;
    }
    CString asked;
    if (!store->GetFilename(study, &asked) || asked.IsEmpty()) return false;
    *folder = asked;
    return true;
}

} // namespace NViewLoad
