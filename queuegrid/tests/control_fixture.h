// Test support of the worklist control: the scripted RIS plug-in serving a
// patient, a study and a work list whose entries carry the data sets of
// pydicom's CT_small and MR_small (and their studies' series and images), a
// real list controller, the Qt backend
// with the control's English texts, a parent window, recorders of the
// control's events, and a pump of the toolkit's events and the
// user-interface thread's messages.
#pragma once

#include "risfixture.h"
#include "tagwidgets/tests/langbundles.h"

#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/messages.h"
#include "orderlink/listctrl/rislistctrl.h"
#include "orderlink/rismetalistitem.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/tree/wltreectrl.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace NTest {

inline const wchar_t* const kPatientListUid = L"1.2.999.97.1";
inline const wchar_t* const kStudyListUid = L"1.2.999.97.2";
inline const wchar_t* const kWorkListUid = L"1.2.999.97.3";

// The kinds of the control's events, in order.
class CGridEvents : public TIObserver<CUIWLEvent> {
public:
    void OnNotify(const CUIWLEvent& event) override { kinds.push_back(event.m_kind); }
    int Count(int kind) const { return static_cast<int>(std::count(kinds.begin(), kinds.end(), kind)); }
    std::vector<int> kinds;
};

// The kinds of the control's data-provider events, in order.
class CProviderEvents : public TIObserver<CRisDataProviderEvent> {
public:
    void OnNotify(const CRisDataProviderEvent& event) override { kinds.push_back(event.m_kind); }
    std::vector<int> kinds;
};

// One root row of a control's tree.
struct CRootRow {
    int kind = 0;
    std::string identifier;
    bool hidden = false;
};

class CQueueGridTest : public CRisTest {
protected:
    static void SetUpTestSuite() {
        s_sets = std::string(LV_WORKLIST_SETS_DIR);
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " '" + LV_WORKLIST_SETS_SCRIPT + "' make '" + s_sets + "' 2>&1"),
                  0)
            << "pydicom makes the data sets";
    }
    void SetUp() override {
        CRisTest::SetUp();
        NMessageImpl::InitMsg();
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        NTagWidgetsTest::AddBundles(m_bundles, {"QueueGrid_en-us.lvlang", "Widgetry_en-us.lvlang"});
        CGKey key = Implementation(L"Scripted", CString::FromUtf8(ORDERLINK_SCRIPTED));
        key.SetTagCString(L"ShortName", L"Scripted");
        RG<CString> functions;
        for (const wchar_t* f : {L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"}) functions.Add(f);
        key.SetTagRGCString(L"Functions", functions);
        RG<CString> lists;
        lists.Add(CString(L"0 ") + kPatientListUid + L" Local patients");
        lists.Add(CString(L"1 ") + kStudyListUid + L" Local studies");
        lists.Add(CString(L"6 ") + kWorkListUid + L" Modality work list");
        key.SetTagRGCString(L"MetaLists", lists);
        RG<CString> files;
        for (const std::string& f : m_listFiles) files.Add(CString::FromUtf8(s_sets + "/" + f));
        key.SetTagRGCString(L"ListFiles", files);
        RG<CString> childFiles;
        for (const std::string& f : m_childFiles) childFiles.Add(CString::FromUtf8(s_sets + "/" + f));
        key.SetTagRGCString(L"ChildFiles", childFiles);
        if (!m_folderPipe.IsEmpty()) key.SetTagCString(L"FolderPipe", m_folderPipe);
        for (const wchar_t* f : {L"MetaList", L"List", L"Patient", L"Study", L"Series", L"Image", L"Result", L"Interpretation"})
            Assign(f, {L"Scripted"});
        ASSERT_TRUE(Init());
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        ASSERT_TRUE(CAuthority::Instance()->Authenticate());
        ASSERT_TRUE(m_parent.CreateEx(0, WC_WND, L"Worklists", WS_POPUP | WS_VISIBLE, CRect(40, 40, 840, 640), nullptr, 0));
    }
    // The controllers' command threads end on their own after the last
    // reference; none may still be leaving when the leak check stops the
    // process's threads at exit: wait until no thread has ended for 300 ms.
    static void TearDownTestSuite() {
        int last = ThreadCount();
        for (int steady = 0, i = 0; steady < 3 && i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int now = ThreadCount();
            steady = now == last ? steady + 1 : 0;
            last = now;
        }
    }
    void TearDown() override {
        m_grids.clear();
        m_ctrls.clear();
        if (m_parent.GetSafeHwnd()) m_parent.DestroyWindow();
        Pump([] { return false; }, 0.05);
        NMessageImpl::ExitMsg();
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        NTagWidgetsTest::RemoveBundles(m_bundles);
        CRisTest::TearDown();
        NUi::RemoveQtBackend();
    }

    // The toolkit's pending events, then the user-interface thread's
    // messages, until done() holds; false when the time ran out first.
    bool Pump(const std::function<bool()>& done, double seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            while (m_app.GetMessagePump().PeekMessage(m_app)) m_app.PumpMessage();
            NMessageImpl::DispatchMessages();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The process's threads but the toolkit's pooled workers, which idle on.
    static int ThreadCount() {
        int n = 0;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            n += name != "Thread (pooled)";
        }
        return n;
    }

    static ref_ptr<IRisMetaListItem> MetaItem(const wchar_t* uid) {
        RGR<IRisMetaListItem> lists;
        NRRisFacade::Access()->QueryMetaList(&lists);
        for (const ref_ptr<IRisMetaListItem>& item : lists)
            if (item && item->GetUID() == CGUID(uid)) return item;
        return {};
    }

    ref_ptr<CRRisListCtrl> MakeController() {
        ref_ptr<CRRisListCtrl> ctrl(new CRRisListCtrl);
        m_ctrls.push_back(ctrl);
        return ctrl;
    }

    // A control created in the parent window, at the given place.
    CUIQueueGrid* MakeGrid(const CRect& place = CRect(0, 0, 800, 300)) {
        auto grid = std::make_unique<CUIQueueGrid>();
        if (!grid->Create(0, &m_parent, nullptr)) return nullptr;
        grid->MoveWindow(&place);
        m_grids.push_back(std::move(grid));
        return m_grids.back().get();
    }

    // A control on the controller showing the list through its default view
    // (the view names the list: setting it selects the list); true once its
    // tree shows the list's entries.
    // prepare changes the view before it is set.
    bool ShowList(CUIQueueGrid* grid, IRisListCtrl* ctrl, const wchar_t* listUid, int rows = 2,
                  const std::function<void(IUIWLView*)>& prepare = {}) {
        const ref_ptr<IRisMetaListItem> item = MetaItem(listUid);
        if (!item) return false;
        const ref_ptr<IUIWLView> view = CUIWLView::NewDefault(item.get());
        if (!view) return false;
        NDcm::CSet everything;
        view->SetInitialQuery(everything);
        if (prepare) prepare(view.get());
        grid->SetListCtrl(ctrl);
        grid->SetView(view.get());
        const bool shown = Pump(
            [&] { return static_cast<int>(Roots(grid).size()) == rows && !grid->GetTree()->IsProcessingCommand(); });
        if (!shown)
            ADD_FAILURE() << "rows " << Roots(grid).size() << ", processing " << grid->GetTree()->IsProcessingCommand()
                          << ", queries " << ctrl->GetQueryNumber() << ", initialised " << ctrl->IsListInitialized()
                          << ", list " << (ctrl->GetList() ? ctrl->GetList()->GetSize() : -1) << ", valid " << ctrl->IsValid()
                          << ", rebuilt " << (grid->GetTree()->Rebuild(true), Roots(grid).size());
        return shown;
    }

    static std::vector<CRootRow> Roots(CUIQueueGrid* grid) {
        std::vector<CRootRow> rows;
        CUIWLTreeCtrl* tree = grid->GetTree();
        if (!tree->GetSafeHwnd()) return rows;
        for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item)) {
            const ref_ptr<IRisBase> ris = tree->GetItemRef(item);
            rows.push_back({ris ? static_cast<int>(ris->GetItemType()) : 0, tree->GetItemIdentifier(item).ToUtf8(),
                            tree->IsHidden(item) != FALSE});
        }
        return rows;
    }

    // When set before SetUp: the scripted lists are connection lists of the database service on this pipe.
    CString m_folderPipe;
    // When set before SetUp: the files whose data sets fill a list, one entry each.
    std::vector<std::string> m_listFiles{"ct.dcm", "mr.dcm"};
    // When set before SetUp: files that only give children (series and images) of the listed studies:
    // by default the MR study has two series, the first of them two images.
    std::vector<std::string> m_childFiles{"mr-series2.dcm", "mr-image2.dcm"};
    CWinApp m_app;
    CWnd m_parent;
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    std::vector<ref_ptr<CRRisListCtrl>> m_ctrls;
    std::vector<std::unique_ptr<CUIQueueGrid>> m_grids;
    inline static std::string s_sets;
};

} // namespace NTest
