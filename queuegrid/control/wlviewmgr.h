// CUIWLViewMgr: the process's one keeper of the worklist views. It reads
// them from the user's views key, adds and removes them, tells its
// observers when the set changes, and makes a default view for every RIS
// list that has none. Used on the user-interface thread; only the
// creation of the singleton is guarded.
#pragma once

#include "queuegrid/control/wlview.h"

#include "basecraft/keyenum.h"
#include "basecraft/messages.h"
#include "basecraft/rgr.h"
#include "basecraft/terminatemgr.h"

class CWnd;
class IRisMetaListItem;

class CUIWLViewMgr : public TSubject<CUIWLViewEvent>, public CGTerminateable {
public:
    static CUIWLViewMgr* Instance();
    // At exit, from the terminate manager: the singleton goes.
    void Terminate() override;

    // Reads every view below the key; true when at least one was read.
    bool Init(const CGKeyEnumParent& key);
    bool GetViewList(RGR<IUIWLView>* out) const;
    // The add-view dialog; on OK its view is added (event 6).
    bool AddNew(CWnd* parent);
    // Deletes a view the manager holds, with its key (event 7).
    bool Remove(CWnd* parent, IUIWLView* view);
    // Tells the observers that the view changed (event 1); always false.
    bool Changed(IUIWLView* view);
    // The first view of the list; no reference added.
    IUIWLView* FindView(const IRisMetaListItem* item) const;
    // A stored default view for every RIS list without one.
    void CreateDefaultViews();

    CGKeyEnumParent& GetKey() { return m_key; }

    // Tests make their own managers; the program uses Instance().
    CUIWLViewMgr();
    ~CUIWLViewMgr() override;
    CUIWLViewMgr(const CUIWLViewMgr&) = delete;
    CUIWLViewMgr& operator=(const CUIWLViewMgr&) = delete;

private:
    CGKeyEnumParent m_key;
    RGR<IUIWLView> m_views;
};
