// The view manager: the process's worklist views, read from and kept in
// the user's views key.
#include "queuegrid/control/wlviewmgr.h"

#include "queuegrid/dialogs/dlgviewadd.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidgen.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risresult.h"
#include "platform/regreadscope.h"
#include "platform/syncobjects.h"
#include "platform/ui/dialog.h"

#include <memory>

namespace {

// Keeps the one list of worklist views, which is filled from the user's key, from the add dialog
// and from the RIS lists that have no view yet. Instance makes the manager on first use, Init then
// binds the key that the later calls write to, and Terminate destroys it. Views are matched to RIS
// lists by list uid, and observers are told after the list has changed. The lock covers only the
// making and releasing of the singleton, not the list.
std::unique_ptr<CUIWLViewMgr> s_viewMgr;
// Points to the object that s_viewMgr owns and lets Instance return without the lock. It is set
// only after construction and cleared before the owner lets go.
std::atomic<CUIWLViewMgr*> s_viewMgrInstance{nullptr};
CCriticalSection s_viewMgrSect;

} // namespace

CUIWLViewMgr* CUIWLViewMgr::Instance() {
    if (CUIWLViewMgr* existing = s_viewMgrInstance.load(std::memory_order_acquire)) return existing;
    s_viewMgrSect.Lock();
    // Asked again under the lock: another thread may have made the manager between the load above
    // and the lock.
    if (!s_viewMgr) {
        s_viewMgr = std::make_unique<CUIWLViewMgr>();
        s_viewMgrInstance.store(s_viewMgr.get(), std::memory_order_release);
    }
    CUIWLViewMgr* manager = s_viewMgr.get();
    s_viewMgrSect.Unlock();
    return manager;
}

void CUIWLViewMgr::Terminate() {
    s_viewMgrSect.Lock();
    // Takes over the manager so that its destructor runs when this method returns, after the
    // unlock, and not while the lock is held. From then on this object is gone, so nothing may use
    // its members after the move. A manager that was made directly is not s_viewMgr and is left
    // alone.
    std::unique_ptr<CUIWLViewMgr> self;
    if (s_viewMgr.get() == this) {
        s_viewMgrInstance.store(nullptr, std::memory_order_release);
        self = std::move(s_viewMgr);
    }
    s_viewMgrSect.Unlock();
}

CUIWLViewMgr::CUIWLViewMgr() { CGTerminateMgr::Register(this); }

// The views write themselves as their last reference goes.
CUIWLViewMgr::~CUIWLViewMgr() { m_views.RemoveAll(); }

bool CUIWLViewMgr::Init(const CGKeyEnumParent& key) {
    m_key.SetKey(key.GetKey(), CString());
    // Views are opened for writing below this key, so a key that can only be read ends the start
    // here, with no view loaded.
    if (!m_key.GetKey().IsWriteable()) {
        NGEventLog::LogIf(NGEventLog::Error, 11465, [&] {
            return NGEventLog::CMessage(L"%1: could not open key") << m_key.GetKey().GetName();
        });
        return false;
    }
    // Each view's settings are read value by value: in one read transaction
    // of each layer, each read is a look-up and not a transaction of its own.
    NPlat::CRegReadScope userLayer(HKEY_CURRENT_USER), machineLayer(HKEY_LOCAL_MACHINE);
    RG<CString> names;
    m_key.EnumSubKeys(&names, true, true);
    for (const CString& name : names) {
        ref_ptr<CUIWLView> view(new CUIWLView());
        // Init returns false when a part or an identity value could not be read. Such a view is
        // not listed, but its key stays as it is. Views already held are kept, so a second call
        // adds to them.
        if (view->Init(&m_key, name)) m_views.Add(view.get());
    }
    return !m_views.IsEmpty();
}

bool CUIWLViewMgr::GetViewList(RGR<IUIWLView>* out) const {
    if (!out) return false;
    *out = m_views;
    return true;
}

bool CUIWLViewMgr::AddNew(CWnd* parent) {
    CUIDlgViewAdd dialog(parent, &m_key);
    if (dialog.DoModal() != IDOK || !dialog.GetView()) return false;
    m_views.Add(dialog.GetView().get());
    // Sent after the view is in the list, so an observer that calls GetViewList finds it there.
    NotifyObservers(CUIWLViewEvent(CUIWLViewEvent::ViewAdded, dialog.GetView().get()));
    return true;
}

bool CUIWLViewMgr::Remove(CWnd*, IUIWLView* view) {
    RGR<IUIWLView> rest;
    bool found = false;
    for (const auto& held : m_views) {
        // Only the first match is left out; the rest keep their order.
        if (held.get() == view && !found)
            found = true;
        else
            rest.Add(held.get());
    }
    if (!found) return false;
    // Holds the view while the new list drops the manager's reference; the lines below still use
    // it.
    const ref_ptr<IUIWLView> removed(view);
    m_views = rest;
    // Only a CUIWLView has a key to delete. Its Remove also lets go of the key, so the write at
    // the end of its life cannot bring the settings back.
    if (auto* stored = dynamic_cast<CUIWLView*>(view)) stored->Remove(&m_key);
    NotifyObservers(CUIWLViewEvent(CUIWLViewEvent::ViewRemoved, view));
    return true;
}

bool CUIWLViewMgr::Changed(IUIWLView* view) {
    if (view) NotifyObservers(CUIWLViewEvent(CUIWLViewEvent::Changed, view));
    return false;
}

IUIWLView* CUIWLViewMgr::FindView(const IRisMetaListItem* item) const {
    if (!item) return nullptr;
    const CGUID uid = item->GetUID();
    for (const auto& view : m_views)
        if (view->GetListUID() == uid) return view.get();
    return nullptr;
}

void CUIWLViewMgr::CreateDefaultViews() {
    NGEventLog::LogIf(NGEventLog::Information, 13378, [] { return NGEventLog::CMessage(L"Creating default views"); });
    RGR<IRisMetaListItem> lists;
    IRisAccess* access = NRRisFacade::Access();
    if (!access || RIS_FAILED(access->QueryMetaList(&lists))) {
        NGEventLog::LogIf(NGEventLog::Error, 11442, [] { return NGEventLog::CMessage(L"Could not query for META list"); });
        return;
    }
    for (const auto& item : lists) {
        // Views made in this loop count as well: if two items carry the same list uid, the second
        // finds the view of the first and gets none.
        if (FindView(item.get())) continue;
        const CString description = item->GetDescription();
        const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_WORKLIST);
        if (!uid.IsValid()) continue;
        const ref_ptr<IUIWLView> view = CUIWLView::NewDefault(item.get());
        // Empty for a list type that NewDefault does not know; such a list stays without a view.
        if (!view) continue;
        // A view that cannot be written is kept for this session only.
        view->InitEx(&m_key, description, uid, item->GetUID(), nullptr);
        m_views.Add(view.get());
    }
}
