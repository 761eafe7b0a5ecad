// The worklist tree's root level of 10,000 studies re-sorted by Patient's
// Name (from another key) and reversed (only the direction changed),
// beside QTreeView::sortByColumn over a QStandardItemModel holding the
// same names, offscreen, in the same run. The tree's list comes from a
// list controller that only hands out its study list.
#include "modelcore/studyloader.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rislists.h"
#include "orderlink/rispatient.h"
#include "orderlink/risstudy.h"
#include "orderlink/studydeleter.h"
#include "orderlink/tests/stublistctrl.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wnd.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/tree/wltreectrl.h"
#include "qtbench_main.h"
#include "tagstream/set.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
// Group in the upper 16 bits, element in the lower: this is (0010,0010), the tag under which
// MakeStudyList stores the name.
constexpr unsigned long kPatientName = 0x00100010;
constexpr unsigned long kStudyDate = 0x00080020;

struct CRow {
    std::wstring name; // PN: family^given, mixed case, some with umlauts
    std::wstring date;
};

// Made on the first call and then shared, so the tree and the Qt model sort exactly the same
// strings.
const std::vector<CRow>& Rows() {
    static const std::vector<CRow> rows = [] {
        std::vector<CRow> out;
        std::uint32_t seed = 4711;
        // A linear congruential generator in 32-bit unsigned arithmetic, where overflow wraps by
        // definition. The fixed seed gives the same rows on each run of a build, so timings can be
        // compared between runs.
        const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        const wchar_t* letters = L"abcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00fc";
        const auto word = [&](int length) {
            std::wstring w;
            for (int c = 0; c < length; ++c) {
                wchar_t ch = letters[next() % 29];
                // Only an ASCII first letter is raised, since the offset from a to A does not hold
                // for the umlauts. A name may therefore begin with a small umlaut, which the sort
                // has to cope with.
                if (c == 0 && ch < 0x80) ch = static_cast<wchar_t>(ch - L'a' + L'A');
                w += ch;
            }
            return w;
        };
        for (int i = 0; i < kRows; ++i) {
            // The family name has 4 to 9 letters and the given name 3 to 7.
            std::wstring name = word(4 + static_cast<int>(next() % 6)) + L"^" + word(3 + static_cast<int>(next() % 5));
            // Year, month and day are added as decimal digits: the smallest date is 19900101, the
            // largest 19900101 + 290000 + 1100 + 27 = 20191228. Days end at 28, so each date
            // exists in every month.
            const std::wstring date = std::to_wstring(19900101 + (next() % 30) * 10000 + (next() % 12) * 100 + next() % 28);
            out.push_back({name, date});
        }
        return out;
    }();
    return rows;
}

// A local study list of the bench's rows.
class CBenchList : public CRRisStudyList {
public:
    CString GetDescription() override { return L"bench studies"; }
    CGUID GetUID() override { return CGUID(L"1.2.826.0.1.3680043.2.1125.9"); }
    ERisListType GetListType() override { return RIS_LIST_STUDIES_LOCAL; }
    // The loader, saver and deleter are null and FetchStudy reports failure: the list offers only
    // the entries added to it.
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase>) override { return nullptr; }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase>) override { return nullptr; }
    bool FetchStudy(const RGR<IRisStudy>&) override { return false; }
};

// Builds one patient, one study and one list entry per row and links them in both directions, so
// the name and date can be reached from the entry through its study. The patient ID is made from
// the study's UID, so no two rows share a patient.
ref_ptr<IRisList> MakeStudyList() {
    ref_ptr<CBenchList> list(new CBenchList);
    int n = 0;
    for (const CRow& row : Rows()) {
        const CString uid = L"1.2.826.0.1.3680043.2.1125." + CString::FromUtf8(std::to_string(++n));
        ref_ptr<CRRisPatient> patient(new CRRisPatient);
        patient->GetDcmSet().InsertValue(NDcm::CTag(0x0010, 0x0020), L"P" + uid);
        ref_ptr<CRRisStudy> study(new CRRisStudy);
        study->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x000D), uid);
        study->GetDcmSet().InsertValue(NDcm::CTag(0x0010, 0x0010), CString(row.name.c_str()));
        study->GetDcmSet().InsertValue(NDcm::CTag(0x0008, 0x0020), CString(row.date.c_str()));
        patient->StudyAdd(study.get());
        study->SetPatient(patient.get());
        ref_ptr<CRRisStudyListItem> entry(new CRRisStudyListItem);
        // The entry carries the UID in its own set too, equal to that of its study.
        entry->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x000D), uid);
        entry->SetPatient(patient.get());
        entry->SetStudy(study.get());
        patient->SetStudyListItem(entry.get());
        list->Add(ref_ptr<IRisStudyListItem>(entry.get()));
    }
    return ref_ptr<IRisList>(list.get());
}

// The worklist control (without a window of its own) and its tree in a
// window, showing the 10,000 studies; made once for the run.
struct CWorklist {
    CWnd parent;
    // The order of these members matters: tree is fetched from grid, so grid must be declared
    // before it, and parent comes first so that it outlives both.
    std::unique_ptr<CUIQueueGrid> grid = std::make_unique<CUIQueueGrid>();
    ref_ptr<CStubListCtrl> ctrl{new CStubListCtrl(MakeStudyList())};
    CUIWLTreeCtrl* tree = grid->GetTree();

    CWorklist() {
        parent.CreateEx(0, WC_WND, L"bench", WS_POPUP, CRect(0, 0, 800, 600), nullptr, 0);
        tree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &parent, CUIQueueGrid::kTreeId);
        grid->SetListCtrl(ctrl.get());
        // The keys are set before Attach, so the tree meets a header that already has a sort
        // order.
        SetKeys({kStudyDate, true});
        tree->Attach(grid.get(), grid->GetHeader());
    }
    ~CWorklist() {
        // The grid goes first, while the parent window and the list controller still exist. The
        // tree pointer must not be used after this.
        grid.reset();
        parent.DestroyWindow();
    }
    // Replaces all keys of the study level with one. It does not sort by itself here: the callers
    // call Resort afterwards, which lets a benchmark choose whether the key change is timed.
    void SetKeys(CWLSortInfo key) {
        RG<CWLSortInfo> keys;
        keys.Add(key);
        grid->GetView()->GetHeader(RIS_ITEM_STUDY)->SetSortKeys(keys);
    }
    // Whether the roots follow the view's order.
    bool Sorted() {
        int rows = 0;
        // Compares each root with its next sibling. Equal names compare as 0 and pass, as the
        // order between them is left open.
        for (HTREEITEM a = tree->GetRootItem(); a; a = tree->GetNextSiblingItem(a), ++rows)
            if (const HTREEITEM b = tree->GetNextSiblingItem(a))
                if (tree->CompareItem(a, b) > 0) return false;
        // Without the count an empty or partly filled tree would pass, having no pair out of
        // order.
        return rows == kRows;
    }
};

// Held globally so that main can destroy it while the Qt backend still stands; left to static
// destruction, it would go after the backend was removed.
std::unique_ptr<CWorklist> g_worklist;

// Built on first use, which is after the backend is installed and before a timed loop begins. A
// run that selects only the Qt benchmark never builds it.
CWorklist& Worklist() {
    if (!g_worklist) g_worklist = std::make_unique<CWorklist>();
    return *g_worklist;
}

void BM_WorklistResortByPatientName(benchmark::State& state) {
    CWorklist& w = Worklist();
    for (auto _ : state) {
        state.PauseTiming();
        // Back to date order outside the timing. Without this, each iteration after the first
        // would sort a level that is already in name order.
        w.SetKeys({kStudyDate, true});
        w.tree->Resort();
        w.SetKeys({kPatientName, true});
        state.ResumeTiming();
        w.tree->Resort();
    }
    if (!w.Sorted()) state.SkipWithError("the roots are not in name order");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_WorklistReverseByPatientName(benchmark::State& state) {
    CWorklist& w = Worklist();
    // The level is brought into ascending name order before the loop, so that even the first timed
    // step is a pure reversal.
    w.SetKeys({kPatientName, true});
    w.tree->Resort();
    bool ascending = true;
    for (auto _ : state) {
        ascending = !ascending;
        // Here the key change is timed along with the sort.
        w.SetKeys({kPatientName, ascending});
        w.tree->Resort();
    }
    // Reversed back once more when needed, the level is in ascending order again.
    if (!ascending) {
        // After an odd number of iterations the level is descending: three give descending,
        // ascending, descending. This extra, untimed step lets the check below always look at
        // ascending order.
        w.SetKeys({kPatientName, true});
        w.tree->Resort();
    }
    if (!w.Sorted()) state.SkipWithError("the roots are not in name order");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_QTreeViewSortByColumnName(benchmark::State& state) {
    // The model is declared before the view, so the view is destroyed first. Column 0 is the name
    // and column 1 the date; the model takes ownership of the items.
    QStandardItemModel model(0, 2);
    for (const CRow& row : Rows())
        model.appendRow({new QStandardItem(QString::fromStdWString(row.name)),
                         new QStandardItem(QString::fromStdWString(row.date))});
    QTreeView view;
    view.setModel(&model);
    view.resize(800, 600);
    for (auto _ : state) {
        state.PauseTiming();
        // The same untimed step back to date order as in the worklist benchmark, so both start the
        // name sort from rows ordered by date.
        view.sortByColumn(1, Qt::AscendingOrder);
        state.ResumeTiming();
        view.sortByColumn(0, Qt::AscendingOrder);
    }
    // This checks only that no row was lost, not the order.
    if (model.rowCount() != kRows) state.SkipWithError("rows missing");
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_WorklistResortByPatientName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorklistReverseByPatientName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTreeViewSortByColumnName)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when the application object is made, so it has to be set before the
    // backend starts. It replaces any value from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CWinApp app(L"queuegrid sort bench");
    // The callback also runs when no worklist was built; resetting an empty pointer does nothing.
    return NBench::RunWithQtBackend(argc, argv, &app, "it runs offscreen", [] { g_worklist.reset(); });
}
