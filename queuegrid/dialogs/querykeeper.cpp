// The kept query: one per process, its switch read when it is made and
// written when it goes.
#include "queuegrid/dialogs/querykeeper.h"

#include "queuegrid/header/wltagdescription.h"

#include "basecraft/gkey.h"
#include "platform/syncobjects.h"

#include <atomic>

namespace {

const wchar_t kKeepQuery[] = L"KeepQuery";

// Ended by the terminate manager, never by static destruction, when the
// settings it writes may be gone already.
CQueryKeeper* s_keeper = nullptr;
std::atomic<CQueryKeeper*> s_keeperInstance{nullptr};
CCriticalSection s_keeperSect;

// The user's layer of the application key (the machine layer need not exist).
bool OpenSettings(CGKey* user) { return user->OpenUser(CString(), false); }

} // namespace

CQueryKeeper* CQueryKeeper::Instance() {
    if (CQueryKeeper* existing = s_keeperInstance.load(std::memory_order_acquire)) return existing;
    s_keeperSect.Lock();
    if (!s_keeper) {
        s_keeper = new CQueryKeeper();
        s_keeperInstance.store(s_keeper, std::memory_order_release);
    }
    CQueryKeeper* keeper = s_keeper;
    s_keeperSect.Unlock();
    return keeper;
}

CQueryKeeper::CQueryKeeper() {
    CGKey user;
    if (OpenSettings(&user)) m_keep = user.GetTagBool(kKeepQuery, false, false);
    CGTerminateMgr::Register(this);
}

CQueryKeeper::~CQueryKeeper() {
    CGKey user;
    if (OpenSettings(&user)) user.SetTagBool(kKeepQuery, m_keep);
}

void CQueryKeeper::Terminate() {
    s_keeperSect.Lock();
    const bool current = s_keeper == this;
    if (current) {
        s_keeperInstance.store(nullptr, std::memory_order_release);
        s_keeper = nullptr;
    }
    s_keeperSect.Unlock();
    if (current) delete this;
}

void CQueryKeeper::StoreQueryValues(const NDcm::CSet& query) {
    if (!m_keep) return;
    m_query.RemoveAll();
    m_query.Copy(query);
}

void CQueryKeeper::FillQueryValues(NDcm::CSet* target, const RGR<CUIWLTagDescription>& fields) const {
    if (!m_keep) return;
    target->RemoveAll();
    for (const auto& field : fields) {
        if (!field) continue;
        const NDcm::CTag tag(static_cast<unsigned int>(field->GetTag()));
        if (const NDcm::CValue* value = m_query.FindValue(tag)) target->InsertValueFromSet(tag, *value, nullptr);
    }
}
