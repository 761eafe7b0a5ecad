// The multi-column tree with 10,000 four-column rows beside a QTreeView over
// a QStandardItemModel holding the same rows, offscreen, in the same run:
// inserting the rows one by one at their sorted place (CompareItem) against
// the model's appending them and sorting once; scrolling all rows page by
// page with each page painted, at the same row height and page size. And
// an owner-data list of 1,000,000 rows showing its first page.
#include "platform/ui/commctrl.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/winapp.h"
#include "qtbench_main.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Rows() makes one fixed set of texts, which the two Fill functions copy into the tree and into a
// Qt model. The scroll benchmarks take their row height from QtRowHeight(), build and fill their
// view untimed, then page down until the position stops moving. The owner-data benchmark stores no
// rows: CDataParent answers the list's requests for text and counts them. The benchmarks register
// themselves as the program starts and run from main, which chooses Qt's platform plugin before it
// makes the application object.
constexpr int kRows = 10000;
constexpr int kColumns = 4;
constexpr int kPageRows = 48; // 10,000 rows make 208 pages
constexpr int kWidth = 640;

using CRowTexts = std::array<std::wstring, kColumns>;

// The same rows for both: a name, an id, a date and a modality, in no order.
const std::vector<CRowTexts>& Rows() {
    // Built on the first call and kept until the program ends, so references to it and text
    // pointers taken from it stay valid. The fixed seed makes the rows repeatable.
    static const std::vector<CRowTexts> rows = [] {
        std::vector<CRowTexts> out;
        std::uint32_t seed = 12345;
        // The generator relies on unsigned arithmetic wrapping at 32 bits. Each call advances the
        // captured seed and returns its new value.
        const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        const wchar_t* modalities[] = {L"CT", L"MR", L"CR", L"US", L"MG"};
        for (int i = 0; i < kRows; ++i) {
            std::wstring name;
            for (int c = 0; c < 8; ++c) name += static_cast<wchar_t>(L'A' + next() % 26);
            name += L"^";
            for (int c = 0; c < 5; ++c) name += static_cast<wchar_t>(L'A' + next() % 26);
            // The sum stays within 100000 to 999999, so an id has six digits without padding.
            const std::wstring id = std::to_wstring(100000 + next() % 900000);
            // The literal digits keep the width fixed: months run from 01 to 09 and days from 10
            // to 19. Draws that leave 7, 2 and 4 for year, month and day give 2007-03-14.
            const std::wstring date = std::to_wstring(2000 + next() % 25) + L"-0" + std::to_wstring(1 + next() % 9) +
                                      L"-1" + std::to_wstring(next() % 10);
            out.push_back({name, id, date, modalities[next() % 5]});
        }
        return out;
    }();
    return rows;
}

class CBenchTree : public SECTreeCtrl {
public:
    // Orders by character code, not by language rules. A negative result puts a before b, as for
    // ABC against ABD.
    int CompareItem(HTREEITEM a, HTREEITEM b) override {
        return GetItemText(a).Str().compare(GetItemText(b).Str());
    }
};

// A tree in a window, as the worklist holds one.
struct CTreeWindow {
    // Declared before the tree and so destroyed after it: the child goes before the window that
    // holds it.
    CWnd parent;
    CBenchTree tree;
    explicit CTreeWindow(int height) {
        parent.CreateEx(0, WC_WND, L"bench", WS_POPUP, CRect(0, 0, kWidth, height), nullptr, 0);
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, kWidth, height), &parent, 1);
        // Four columns of 160 pixels fill the width of 640 exactly.
        for (int c = 0; c < kColumns; ++c) tree.InsertColumn(c, L"", LVCFMT_LEFT, kWidth / kColumns);
    }
    // Adds to whatever the tree already holds, so a caller that repeats it must empty the tree in
    // between.
    void Fill() {
        for (const CRowTexts& row : Rows()) {
            TVINSERTSTRUCTW ins;
            ins.hInsertAfter = TVI_SORT;
            ins.item.mask = TVIF_TEXT;
            // The cast is needed because pszText is not const. It points into the shared rows,
            // which must not be changed through it.
            ins.item.pszText = const_cast<wchar_t*>(row[0].c_str());
            HTREEITEM item = tree.InsertItem(&ins);
            // The insert carried the first text only, so the item's place is chosen before its
            // other three texts are set.
            for (int c = 1; c < kColumns; ++c) tree.SetItemString(item, c, row[static_cast<std::size_t>(c)].c_str());
        }
    }
};

void Fill(QStandardItemModel& model) {
    for (const CRowTexts& row : Rows()) {
        QList<QStandardItem*> items;
        // appendRow hands the items to the model, which deletes them with its rows, so nothing is
        // freed here.
        for (const std::wstring& text : row) items << new QStandardItem(QString::fromStdWString(text));
        model.appendRow(items);
    }
}

// The row height Qt's view gives these rows: both sides scroll pages of the same pixels.
int QtRowHeight() {
    QStandardItemModel model(1, kColumns);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("ROW")));
    QTreeView view;
    view.setModel(&model);
    view.setUniformRowHeights(true);
    // Qt answers -1 when it has no row to measure; the lower bound of 1 keeps the page height
    // worked out from this above zero.
    return std::max(1, view.sizeHintForRow(0));
}

void BM_TreeInsertSortedOneByOne(benchmark::State& state) {
    CTreeWindow window(kPageRows * 20);
    for (auto _ : state) {
        window.Fill();
        // Counting and clearing stay outside the time. The clearing matters to the next iteration,
        // whose Fill must start from an empty tree.
        state.PauseTiming();
        if (window.tree.GetCount() != static_cast<UINT>(kRows)) state.SkipWithError("rows missing");
        window.tree.DeleteAllItems();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_QStandardItemModelAppendThenSort(benchmark::State& state) {
    for (auto _ : state) {
        QStandardItemModel model(0, kColumns);
        QTreeView view;
        // Attached before the rows arrive, so the time includes the view's handling of the model's
        // signals for the appended rows and the sort.
        view.setModel(&model);
        Fill(model);
        model.sort(0);
        state.PauseTiming();
        if (model.rowCount() != kRows) state.SkipWithError("rows missing");
        // The view lets go of the rows while the clock stands. Model and view themselves are
        // destroyed at the end of the body, after it has resumed.
        view.setModel(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_TreeScrollAllPagesPainted(benchmark::State& state) {
    const int rowHeight = QtRowHeight();
    // The page holds whole rows: a row height of 20 pixels makes it 960 pixels high.
    const int height = kPageRows * rowHeight;
    CTreeWindow window(height);
    window.tree.SetRowHeight(rowHeight);
    window.Fill();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, height, 1, 32, nullptr);
    dc.SelectObject(&bitmap);
    const CRect all(0, 0, kWidth, height);
    int pages = 0, painted = 0;
    for (auto _ : state) {
        pages = 0;
        window.tree.SetFirstVisible(0);
        for (;;) {
            // One bitmap serves for all pages, so the background must first cover what the page
            // before left there.
            dc.FillSolidRect(&all, window.tree.GetBkColor());
            SECListPaintContext ctx;
            ctx.pdc = &dc;
            window.tree.DrawInvalidItems(ctx);
            painted = window.tree.GetLastPaintedRowCount();
            ++pages;
            const int top = window.tree.GetFirstVisibleIndex();
            window.tree.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
            // A page-down that leaves the top where it was, say at row 9,952 both times, means the
            // page just painted was the last. Testing after the paint counts that page too.
            if (window.tree.GetFirstVisibleIndex() == top) break;
        }
    }
    state.counters["pages"] = pages;
    state.counters["rows_per_paint"] = painted;
    state.counters["row_height"] = rowHeight;
}

void BM_QTreeViewScrollAllPagesPainted(benchmark::State& state) {
    const int rowHeight = QtRowHeight();
    const int height = kPageRows * rowHeight;
    QStandardItemModel model(0, kColumns);
    Fill(model);
    model.sort(0);
    QTreeView view;
    view.setModel(&model);
    // Lets the view use one height for all rows instead of measuring them one by one.
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(true);
    view.header()->hide();
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(kWidth, height);
    for (int c = 0; c < kColumns; ++c) view.setColumnWidth(c, kWidth / kColumns);
    view.show();
    // Showing the view leaves layout events waiting. They are handled here, before the image takes
    // its size from the viewport.
    QApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(0);
        for (;;) {
            view.viewport()->render(&image);
            ++pages;
            const int before = bar->value();
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            // The bar stops at its maximum, so an unchanged value ends the pass, as the unchanged
            // top does for the tree.
            if (bar->value() == before) break;
        }
    }
    state.counters["pages"] = pages;
    state.counters["row_height"] = rowHeight;
}

// The parent of the owner-data list: the text of any cell on request.
class CDataParent : public CWnd {
public:
    int asked = 0;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        // The message is tested first because lParam can be read as an NMHDR only when it is
        // WM_NOTIFY.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
            ++asked;
            const std::wstring text = std::to_wstring(info->item.iItem);
            // Copies at most cchTextMax characters and fills the rest with zeros. The longest text
            // here is 999999, so seven places hold it with its terminator.
            std::wcsncpy(info->item.pszText, text.c_str(), static_cast<std::size_t>(info->item.cchTextMax));
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

void BM_OwnerDataMillionRowsFirstPage(benchmark::State& state) {
    CDataParent parent;
    parent.CreateEx(0, WC_WND, L"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, 1000), nullptr, 0);
    CListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, kWidth, 1000), &parent, 2);
    for (int c = 0; c < kColumns; ++c) list.InsertColumn(c, L"Column", LVCFMT_LEFT, kWidth / kColumns);
    QApplication::processEvents();
    CWnd* rows = list.GetWindow(GW_CHILD);
    while (rows && rows->GetWindow(GW_HWNDNEXT)) rows = rows->GetWindow(GW_HWNDNEXT); // the rows follow the header
    for (auto _ : state) {
        // Going through zero makes the million a real change of the count in each iteration, not a
        // repeat of the same number.
        list.SetItemCountEx(0);
        // Reset after the count of zero is set, so the counter reported at the end covers only the
        // last iteration's million rows.
        parent.asked = 0;
        list.SetItemCountEx(1000000);
        // Paints at once instead of leaving it to the event loop, which keeps the paint inside the
        // time.
        rows->UpdateWindow();
    }
    if (list.GetLastPaintedRowCount() == 0) state.SkipWithError("nothing was painted");
    state.counters["rows_painted"] = list.GetLastPaintedRowCount();
    state.counters["cells_asked"] = parent.asked;
}

BENCHMARK(BM_TreeInsertSortedOneByOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QStandardItemModelAppendThenSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeScrollAllPagesPainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTreeViewScrollAllPagesPainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnerDataMillionRowsFirstPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads this as its application object is built, so it must be set before that. It replaces
    // any value from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CWinApp app(L"tree bench");
    return NBench::RunWithQtBackend(argc, argv, &app, "it runs offscreen");
}
