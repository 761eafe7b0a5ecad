// The worklist tree's tests: a worklist control (without a window) bound to
// a list controller over the scripted list plug-in, its tree attached, the
// controller's list events applied to the tree as the control applies
// them, and a check of the tree's root level against the list.
#pragma once

#include "orderlink/listctrl/tests/listctrlfixture.h"
#include "tagwidgets/tests/langbundles.h"
#include "qt_offscreen.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/tree/wltreectrl.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include "basecraft/eventlog.h"
#include "orderlink/risitems.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"

#include <filesystem>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace NTest {

// What the control does with its controller's item events; the control
// acts only once it has a window, these tests have none.
class CTreeDriver : public CObserverRisListEvent {
public:
    explicit CTreeDriver(CUIWLTreeCtrl& tree) : m_tree(tree) {}
    void OnNotify(const CRRisListEvent& event) override {
        switch (event.GetKind()) {
        case RLE_LIST_CHANGED: m_tree.Rebuild(true); break;
        case RLE_SELECTION_CHANGED: m_tree.RestoreSelectionState(false); break;
        case RLE_ITEM_REMOVED:
            if (!m_tree.RemoveRisItem(event.GetItem(), TVI_ROOT, true)) Fallback(11473);
            break;
        case RLE_ITEM_ADDED:
            if (!m_tree.AddRisItem(event.GetItem(), TVI_ROOT, nullptr)) Fallback(11474);
            break;
        case RLE_ITEM_CHANGED:
            if (!m_tree.ChangeChildItem(event.GetPrevious(), event.GetItem(), TVI_ROOT)) Fallback(11475);
            break;
        case RLE_BATCH:
            if (!m_tree.ProcessItems(event)) Fallback(11472);
            break;
        default: break;
        }
    }

private:
    void Fallback(int id) {
        NGEventLog::LogIf(NGEventLog::Error, id, [] { return NGEventLog::CMessage(L"full update"); });
        m_tree.Rebuild(true);
    }
    CUIWLTreeCtrl& m_tree;
};

// The root items in order, hidden ones too.
inline std::vector<IRisBase*> Roots(CUIWLTreeCtrl& tree) {
    std::vector<IRisBase*> out;
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        out.push_back(tree.GetItemRef(item).get());
    return out;
}

// After every change event: whether the root level holds exactly the list's
// studies, in the tree's order.
class CModelCheck : public CObserverRisListEvent {
public:
    CModelCheck(CUIWLTreeCtrl& tree, IRisListCtrl& ctrl) : m_tree(tree), m_ctrl(ctrl) {}
    void OnNotify(const CRRisListEvent& event) override {
        const int kind = event.GetKind();
        if (kind != RLE_BATCH && (kind < RLE_ITEM_REMOVED || kind > RLE_ITEM_CHANGED) && kind != RLE_LIST_CHANGED)
            return;
        if (kind == RLE_LIST_CHANGED && !m_ctrl.IsValid()) return;
        ++m_checks;
        if (!Matches()) {
            if (m_mismatches == 0) Dump(event);
            ++m_mismatches;
        }
    }
    bool Matches() {
        const std::vector<IRisBase*> roots = Roots(m_tree);
        std::multiset<IRisBase*> model;
        const ref_ptr<IRisList> list = m_ctrl.GetList();
        if (auto* studies = dynamic_cast<IRisStudyList*>(list.get()))
            for (int i = 0; i < studies->GetSize(); ++i) model.insert(studies->GetAt(i)->GetStudy().get());
        if (std::multiset<IRisBase*>(roots.begin(), roots.end()) != model) return false;
        for (HTREEITEM a = m_tree.GetRootItem(); a; a = m_tree.GetNextSiblingItem(a))
            if (const HTREEITEM b = m_tree.GetNextSiblingItem(a))
                if (m_tree.CompareItem(a, b) > 0) return false;
        return true;
    }
    // The first mismatch: the event and the difference.
    void Dump(const CRRisListEvent& event) {
        const auto uid = [](IRisBase* r) { return r ? r->GetDcmSet().GetString(NDcm::CTag(0x0020, 0x000D)).ToUtf8() : std::string("-"); };
        fprintf(stderr, "event %d\n", event.GetKind());
        for (int i = 0; i < event.GetBatchKinds().GetSize(); ++i)
            fprintf(stderr, "  %d %s %p prev %s %p\n", event.GetBatchKinds()[i], uid(event.GetBatchItems()[i]).c_str(),
                    (void*)event.GetBatchItems()[i], uid(event.GetBatchPrevious()[i]).c_str(), (void*)event.GetBatchPrevious()[i]);
        const std::vector<IRisBase*> roots = Roots(m_tree);
        std::multiset<IRisBase*> model;
        const ref_ptr<IRisList> list = m_ctrl.GetList();
        if (auto* studies = dynamic_cast<IRisStudyList*>(list.get()))
            for (int i = 0; i < studies->GetSize(); ++i) model.insert(studies->GetAt(i)->GetStudy().get());
        for (IRisBase* r : roots) if (!model.count(r)) fprintf(stderr, " extra root %s %p\n", uid(r).c_str(), (void*)r);
        std::multiset<IRisBase*> rs(roots.begin(), roots.end());
        for (IRisBase* r : model) if (!rs.count(r)) fprintf(stderr, " missing %s %p\n", uid(r).c_str(), (void*)r);
    }
    int m_checks = 0;
    int m_mismatches = 0;

private:
    CUIWLTreeCtrl& m_tree;
    IRisListCtrl& m_ctrl;
};

// Without a window the tests apply the controller's events to the tree as
// the control does (CTreeDriver); with one (Qt's offscreen platform) the
// control itself receives them.
class CTreeTest : public CListCtrlTest {
protected:
    virtual bool Windowed() const { return false; }
    void SetUp() override {
        CListCtrlTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "log.txt");
        MakeController();
        Select();
        Query();
        m_grid = std::make_unique<CUIQueueGrid>();
        m_tree = m_grid->GetTree();
        if (Windowed()) {
            ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
            NTagWidgetsTest::AddBundles(m_bundles, {"QueueGrid_en-us.lvlang", "Widgetry_en-us.lvlang"});
            ASSERT_TRUE(m_parent.CreateEx(0, WC_WND, L"Worklists", WS_POPUP | WS_VISIBLE, CRect(40, 40, 840, 640), nullptr, 0));
            ASSERT_TRUE(m_grid->Create(0, &m_parent, nullptr));
            const CRect place(0, 0, 800, 600);
            m_grid->MoveWindow(&place);
            m_grid->SetListCtrl(m_ctrl.get());
        } else {
            m_grid->SetListCtrl(m_ctrl.get());
            m_driver = std::make_unique<CTreeDriver>(*m_tree);
            m_ctrl->AttachObserver(m_driver.get());
            m_tree->Attach(m_grid.get(), m_grid->GetHeader());
        }
        m_check = std::make_unique<CModelCheck>(*m_tree, *m_ctrl);
        m_ctrl->AttachObserver(m_check.get());
    }
    void TearDown() override {
        Detach();
        m_grid.reset();
        if (m_parent.GetSafeHwnd()) m_parent.DestroyWindow();
        PumpAll([] { return false; }, 20);
        NTagWidgetsTest::RemoveBundles(m_bundles);
        if (Windowed()) NUi::RemoveQtBackend();
        m_log.reset();
        CListCtrlTest::TearDown();
    }
    // The test's observers leave the controller.
    void Detach() {
        if (!m_ctrl) return;
        if (m_check) m_ctrl->DetachObserver(m_check.get());
        if (m_driver) m_ctrl->DetachObserver(m_driver.get());
        m_check.reset();
        m_driver.reset();
    }
    // The toolkit's events (with a window) and the user-interface thread's
    // messages until done() holds; false when the time (ms) ran out first.
    bool PumpAll(const std::function<bool()>& done, int milliseconds = 20000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            if (Windowed())
                while (m_app.GetMessagePump().PeekMessage(m_app)) m_app.PumpMessage();
            NMessageImpl::DispatchMessages();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static std::unique_ptr<NDcm::CSet> Update(const wchar_t* action, const wchar_t* study) {
        auto set = std::make_unique<NDcm::CSet>();
        if (action) set->InsertValue(NDcm::CTag(0x3109, 0x10EF), action);
        if (study) set->InsertValue(NDcm::CTag(0x0020, 0x000D), study);
        return set;
    }
    std::set<std::string> RootUids() {
        std::set<std::string> uids;
        for (IRisBase* ris : Roots(*m_tree))
            uids.insert(ris ? ris->GetDcmSet().GetString(NDcm::CTag(0x0020, 0x000D)).ToUtf8() : "-");
        return uids;
    }

    CWinApp m_app;
    CWnd m_parent;
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    CTempDir m_dir;
    std::unique_ptr<CLogCapture> m_log;
    std::unique_ptr<CUIQueueGrid> m_grid;
    CUIWLTreeCtrl* m_tree = nullptr;
    std::unique_ptr<CTreeDriver> m_driver;
    std::unique_ptr<CModelCheck> m_check;
};

} // namespace NTest
