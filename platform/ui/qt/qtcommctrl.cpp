// The widgets that show the common controls: a tab bar over a framed
// panel, a progress bar, a movie in a label, a tree widget with a header
// for report lists. Owner-drawn tab controls are painted by the layer.
#include "platform/ui/commctrl.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/qt/qtinternal.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QItemSelection>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

namespace NUi {

namespace {

// The tab control: the bar as tall as the layer's row of tabs, the panel below it.
class CTabWidget : public QWidget {
public:
    // Both children belong to this widget through their Qt parent. The bar takes no focus, and the
    // panel is lowered beneath it. The handler listens to tabBarClicked, not to a change of the
    // current tab, so selecting a tab from code does not come back as a click.
    CTabWidget(HWND hwnd, QWidget* parent) : QWidget(parent), m_hwnd(hwnd), m_bar(new QTabBar(this)) {
        m_bar->setDrawBase(false);
        m_bar->setExpanding(false);
        m_bar->setUsesScrollButtons(false);
        m_bar->setFocusPolicy(Qt::NoFocus);
        m_panel = new QFrame(this);
        m_panel->setFrameShape(QFrame::StyledPanel);
        m_panel->setFrameShadow(QFrame::Raised);
        m_panel->lower();
        QObject::connect(m_bar, &QTabBar::tabBarClicked, m_bar, [this](int index) { Clicked(index); });
    }
    QTabBar* Bar() const { return m_bar; }
    // The rectangle the bar draws the tab in, in this widget's coordinates.
    bool TabRect(int index, CRect* rect) const {
        if (index < 0 || index >= m_bar->count()) return false;
        // QRect::right() and bottom() are the last pixels inside, while CRect's edges lie one past
        // them: a tab at x 0 and 60 wide has right() 59 and gives a right edge of 60.
        const QRect r = m_bar->tabRect(index).translated(m_bar->pos());
        *rect = CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        return true;
    }
    void SetRowHeight(int height) {
        m_row = height;
        Layout();
    }

protected:
    void resizeEvent(QResizeEvent*) override { Layout(); }

private:
    void Layout() {
        m_bar->setGeometry(0, 0, width(), m_row);
        // A control shorter than its row of tabs gets an empty panel: height 15 with a row of 20
        // gives 0, not -5.
        m_panel->setGeometry(0, m_row, width(), std::max(0, height() - m_row));
    }
    // The user's click reaches the control as a click on the tab's rectangle.
    void Clicked(int index) {
        // Qt reports -1 for a click on the bar beside the tabs. The window is checked too, since
        // the widget holds only its handle.
        if (index < 0 || !IsWindow(m_hwnd)) return;
        RECT r{};
        // The rectangle is asked of the control and not of the bar, so the simulated click is
        // aimed by the answer the control itself gives. A zero answer drops the click.
        if (!CWnd::FromHandle(m_hwnd)->SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index),
                                                   reinterpret_cast<LPARAM>(&r)))
            return;
        const CPoint centre = CRect(r).CenterPoint();
        SendGuarded(m_hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(static_cast<WORD>(centre.x), static_cast<WORD>(centre.y)));
        SendGuarded(m_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(centre.x), static_cast<WORD>(centre.y)));
    }

    HWND m_hwnd;
    QTabBar* m_bar;
    QFrame* m_panel;
    int m_row = 20;
};

// Renders one image of the list through a temporary bitmap into a pixmap with transparency. No
// list, or an index outside it, gives a null pixmap, which callers can use as "no icon".
QPixmap ImageOf(CImageList* images, int index) {
    if (!images || index < 0 || index >= images->GetImageCount()) return QPixmap();
    int cx = 0, cy = 0;
    images->GetImageSize(&cx, &cy);
    CBitmap bitmap;
    bitmap.CreateBitmap(cx, cy);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    // The mask colour's pixels stay at an unlikely colour that becomes transparent.
    constexpr COLORREF kHole = RGB(1, 2, 3);
    dc.FillSolidRect(0, 0, cx, cy, kHole);
    images->Draw(&dc, index, POINT{0, 0}, ILD_TRANSPARENT);
    // The bitmap is taken out of the DC before its pixels are read and before either object is
    // destroyed.
    dc.SelectObject(old);
    QImage image(cx, cy, QImage::Format_ARGB32);
    const CPixels& pixels = *bitmap.GetPixels();
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            // The two spellings of the hole colour differ in byte order: RGB(1, 2, 3) keeps red in
            // the low byte and is 0x030201, while the pixel value compared here has red in the
            // high byte, 0x010203. A match becomes fully transparent, and any other pixel fully
            // opaque.
            const std::uint32_t rgb = pixels.GetRgb(x, y) & 0xFFFFFF;
            image.setPixel(x, y, rgb == 0x010203 ? 0u : (0xFF000000u | rgb));
        }
    return QPixmap::fromImage(image);
}

// Copies the control's state to the bar. A change of items or font rebuilds all the tabs, and any
// other change only moves the current one. The bar's signals are blocked throughout, so the
// rebuild is not announced to listeners.
void SyncTabs(CWnd* wnd, QWidget* widget, ESync what) {
    auto* tabs = static_cast<CTabWidget*>(widget);
    QTabBar* bar = tabs->Bar();
    QSignalBlocker block(bar);
    auto* control = static_cast<CTabCtrl*>(wnd);
    if (what == ESync::Font) bar->setFont(widget->font());
    if (what == ESync::Items || what == ESync::Font) {
        // The row height is taken again on a font change as well, because the bar and the panel
        // are both laid out from it.
        tabs->SetRowHeight(TabRowHeight(wnd));
        while (bar->count() > 0) bar->removeTab(0);
        CImageList* images = control->GetImageList();
        for (int i = 0; i < control->GetItemCount(); ++i) {
            // The buffer starts zeroed, so an item for which GetItem writes no text becomes a tab
            // with an empty label.
            wchar_t text[256] = {};
            TCITEMW item;
            item.mask = TCIF_TEXT | TCIF_IMAGE;
            item.pszText = text;
            item.cchTextMax = 256;
            control->GetItem(i, &item);
            const int at = bar->addTab(QString::fromWCharArray(text));
            if (item.iImage >= 0) bar->setTabIcon(at, QIcon(ImageOf(images, item.iImage)));
        }
        if (images) {
            int cx = 0, cy = 0;
            images->GetImageSize(&cx, &cy);
            bar->setIconSize(QSize(cx, cy));
        }
    }
    // This comes last because removing and adding tabs moves the bar's own current index.
    bar->setCurrentIndex(control->GetCurSel());
}

void SyncProgress(CWnd* wnd, QWidget* widget, ESync) {
    auto* bar = static_cast<QProgressBar*>(widget);
    auto* control = static_cast<CProgressCtrl*>(wnd);
    int lower = 0, upper = 0;
    control->GetRange(lower, upper);
    // The range goes before the value: QProgressBar ignores a value outside its present range, so
    // the other order could lose a position that only the new range admits.
    bar->setRange(lower, upper);
    bar->setValue(control->GetPos());
}

void SyncScrollBar(CWnd* wnd, QWidget* widget, ESync) {
    auto* bar = static_cast<QScrollBar*>(widget);
    SCROLLINFO info;
    static_cast<CScrollBar*>(wnd)->GetScrollInfo(&info);
    const QSignalBlocker quiet(bar);
    // The control's nMax counts the whole last page, while Qt's maximum is the last position the
    // thumb can take. With nMax 99 and nPage 10 this gives 99 - 9 = 90; with nPage 0 nothing is
    // subtracted. The sum is done in long long so that extreme values don't overflow.
    const long long last = static_cast<long long>(info.nMax) - std::max<long long>(0, static_cast<long long>(info.nPage) - 1);
    // A page larger than the range would put the maximum below the minimum: 0 to 5 with a page of
    // 10 gives -4, which is raised to 0, leaving a single position.
    bar->setRange(info.nMin, static_cast<int>(std::max<long long>(info.nMin, last)));
    bar->setPageStep(static_cast<int>(std::max<UINT>(1, info.nPage)));
    bar->setValue(info.nPos);
}

// The user's doing on a scroll bar goes to its parent as the bar's scroll
// message; where the thumb is dragged to is told to the bar first, whole.
void ReportScroll(HWND hwnd, QScrollBar* bar, int code) {
    if (!IsWindow(hwnd)) return;
    CWnd* parent = CWnd::FromHandle(hwnd)->GetParent();
    if (!parent) return;
    // actionTriggered is emitted when the slider position has moved but value() has not yet, so
    // sliderPosition() is the one that holds the new place.
    const int pos = bar->sliderPosition();
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)
        SendGuarded(hwnd, kScrollPeerTrack, static_cast<WPARAM>(static_cast<std::intptr_t>(pos)));
    const UINT message = bar->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    // The message has only 16 bits for the position: 70000 arrives as 4464. That is why the two
    // thumb codes send the full number to the bar beforehand.
    SendGuarded(parent->m_hWnd, message, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos & 0xFFFF)),
                reinterpret_cast<LPARAM>(hwnd));
}

// The movie reads from its own copy of the animation's bytes.
class CMovieLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The animation now shown, compared by pointer to notice a new one. Holding it also keeps its
    // address from being reused by a later animation, which would then look unchanged.
    std::shared_ptr<const std::vector<unsigned char>> m_shown;
    // Becomes null by itself when the movie is deleted, so it also tells whether there is anything
    // to play.
    QPointer<QMovie> m_movie;
    QBuffer m_buffer;
    QByteArray m_bytes;
};

void SyncAnimation(CWnd* wnd, QWidget* widget, ESync what) {
    if (what != ESync::Image) return;
    auto* label = static_cast<CMovieLabel*>(widget);
    const auto animation = CAnimateCtrl::GetAnimation(wnd);
    // The movie is rebuilt only for a different animation; starting or stopping the same one
    // reuses it. The old movie leaves the label and is deleted before the buffer it reads from is
    // closed and refilled.
    if (animation != label->m_shown) {
        label->setMovie(nullptr);
        delete label->m_movie.data();
        label->m_buffer.close();
        label->m_shown = animation;
        if (animation) {
            label->m_bytes = QByteArray(reinterpret_cast<const char*>(animation->data()),
                                        static_cast<qsizetype>(animation->size()));
            label->m_buffer.setData(label->m_bytes);
            label->m_buffer.open(QIODevice::ReadOnly);
            label->m_movie = new QMovie(&label->m_buffer, QByteArray(), label);
            label->setMovie(label->m_movie);
        }
    }
    if (!label->m_movie) return;
    // A stopped animation goes back to its first frame, so the label still shows a picture.
    if (static_cast<CAnimateCtrl*>(wnd)->IsPlaying()) {
        label->m_movie->start();
    } else {
        label->m_movie->stop();
        label->m_movie->jumpToFrame(0);
    }
}

// Watches the tree's viewport for double clicks and reports each to the control with its row. The
// tree owns it as its parent.
class CDoubleClickReporter : public QObject {
public:
    CDoubleClickReporter(HWND hwnd, QTreeWidget* tree) : QObject(tree), m_hwnd(hwnd), m_tree(tree) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick) {
            // The event's position is in viewport coordinates, which indexAt() expects, because
            // the filter sits on the viewport and not on the tree. Below the last row the index is
            // invalid and -1 is sent.
            const QModelIndex at = m_tree->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            SendGuarded(m_hwnd, kListPeerDoubleClick, static_cast<WPARAM>(at.isValid() ? at.row() : -1), 0);
        }
        // The event is only observed; returning false lets the tree handle it as usual.
        return false;
    }

private:
    HWND m_hwnd;
    QTreeWidget* m_tree;
};

// Copies the control's state to the tree. Rows and headings are rebuilt for ESync::Items only;
// column widths, column order, selection behaviour and check boxes are applied on every call; the
// selection follows for Items and Selection. The order matters, since the later steps work on the
// rows and columns the earlier ones made.
void SyncList(CWnd* wnd, QWidget* widget, ESync what) {
    auto* tree = static_cast<QTreeWidget*>(widget);
    auto* list = static_cast<CListCtrl*>(wnd);
    // Without this, resizeSection() below would emit sectionResized, and the handler set up in
    // MakeCommonControlPeer would send the control's own widths back to it.
    QSignalBlocker block(tree->header());
    int columns = 0;
    QStringList headings;
    std::vector<bool> rightAligned;
    // Columns are counted by asking for one after another until GetColumn fails, so after the loop
    // columns is also the size of headings and rightAligned.
    for (;; ++columns) {
        wchar_t text[256] = {};
        LVCOLUMNW column;
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = 256;
        if (!list->GetColumn(columns, &column)) break;
        headings << QString::fromWCharArray(text);
        rightAligned.push_back(column.fmt == LVCFMT_RIGHT);
    }
    if (what == ESync::Items) {
        tree->clear();
        tree->setColumnCount(columns);
        tree->setHeaderLabels(headings);
        QList<QTreeWidgetItem*> items;
        for (int i = 0; i < list->GetItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) cells << ToQ(list->GetItemText(i, c));
            // Items are made without a parent and handed over in one batch; the tree owns them
            // from then on.
            auto* item = new QTreeWidgetItem(cells);
            for (int c = 0; c < columns; ++c)
                if (rightAligned[static_cast<std::size_t>(c)])
                    item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        tree->addTopLevelItems(items);
    }
    for (int c = 0; c < columns; ++c) tree->header()->resizeSection(c, list->GetColumnWidth(c));
    std::vector<int> order(static_cast<std::size_t>(columns));
    if (columns > 0 && list->GetColumnOrderArray(order.data(), columns)) {
        // order[shown] is the column that belongs at that place. Going from left to right leaves
        // the places already filled alone: for the order 2, 0, 1 column 2 moves from place 2 to 0,
        // which gives 2, 0, 1, and the other two are already right.
        for (int shown = 0; shown < columns; ++shown) {
            const int from = tree->header()->visualIndex(order[static_cast<std::size_t>(shown)]);
            if (from != shown) tree->header()->moveSection(from, shown);
        }
    }
    tree->setSelectionBehavior((list->GetExtendedStyle() & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                                                 : QAbstractItemView::SelectItems);
    {
        // The rows' check boxes, quietly: only the user's ticks are reported.
        QSignalBlocker quiet(tree);
        const bool boxes = (list->GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
        // Outside ESync::Items the tree is not rebuilt and may hold a different number of rows
        // than the control, so only rows present in both are touched.
        const int rows = std::min(list->GetItemCount(), tree->topLevelItemCount());
        for (int r = 0; r < rows; ++r) {
            QTreeWidgetItem* item = tree->topLevelItem(r);
            if (boxes)
                item->setCheckState(0, list->GetCheck(r) ? Qt::Checked : Qt::Unchecked);
            else if (item->data(0, Qt::CheckStateRole).isValid())
                item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    if (what == ESync::Items || what == ESync::Selection) {
        // Keeps the selection set from here from being reported back to the control as the user's
        // own.
        QSignalBlocker quiet(tree->selectionModel());
        QItemSelection selection;
        QTreeWidgetItem* current = nullptr;
        const int rows = std::min(list->GetItemCount(), tree->topLevelItemCount());
        // Starting from -1 finds the first selected row, and each result is the start of the next
        // search. The walk ends at -1 or at a row the tree doesn't have.
        for (int r = list->GetNextItem(-1, LVNI_SELECTED); r >= 0 && r < rows; r = list->GetNextItem(r, LVNI_SELECTED)) {
            const QModelIndex at = tree->model()->index(r, 0);
            selection.select(at, at.siblingAtColumn(std::max(0, columns - 1)));
        }
        const int focused = list->GetNextItem(-1, LVNI_FOCUSED);
        if (focused >= 0 && focused < rows) current = tree->topLevelItem(focused);
        // NoUpdate moves the current row without touching the selection. The next call then
        // replaces the selection as a whole, so the focused row need not be a selected one.
        if (current) tree->selectionModel()->setCurrentIndex(tree->indexFromItem(current), QItemSelectionModel::NoUpdate);
        tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (current) tree->scrollToItem(current);
    }
}

} // namespace

// Picks the Qt widget for a control class and ties it to its Sync function, which carries state
// from the control to the widget, while the connections made here carry the user's actions back as
// messages. Null is returned for the styles the layer paints itself and for a class not handled
// here. The handlers capture the window handle, not the CWnd pointer.
std::unique_ptr<IWndPeer> MakeCommonControlPeer(CWnd* wnd, const CString& cls, DWORD style, QWidget* parent) {
    const HWND hwnd = wnd->m_hWnd;
    if (cls == WC_TABCONTROL) {
        if (style & TCS_OWNERDRAWFIXED) return nullptr; // the layer paints it
        auto* tabs = new CTabWidget(hwnd, parent);
        tabs->SetRowHeight(TabRowHeight(wnd));
        return MakeWidgetPeer(wnd, tabs, &SyncTabs, [](const QWidget* widget, int index, CRect* rect) {
            return static_cast<const CTabWidget*>(widget)->TabRect(index, rect);
        });
    }
    if (cls == WC_PROGRESS) {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        auto peer = MakeWidgetPeer(wnd, bar, &SyncProgress);
        // The first copy is made by hand so that the bar starts with the range and position the
        // control already has.
        SyncProgress(wnd, bar, ESync::Items);
        return peer;
    }
    if (cls == WC_SCROLLBAR) {
        auto* bar = new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        bar->setFocusPolicy(Qt::NoFocus);
        // actionTriggered comes from actions on the bar and not from setValue(), so SyncScrollBar
        // does not echo here. The vertical code names serve horizontal bars too, as SB_LINEDOWN
        // and SB_LINERIGHT, for example, are the same number.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [hwnd, bar](int action) {
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: ReportScroll(hwnd, bar, SB_LINEDOWN); break;
            case QAbstractSlider::SliderSingleStepSub: ReportScroll(hwnd, bar, SB_LINEUP); break;
            case QAbstractSlider::SliderPageStepAdd: ReportScroll(hwnd, bar, SB_PAGEDOWN); break;
            case QAbstractSlider::SliderPageStepSub: ReportScroll(hwnd, bar, SB_PAGEUP); break;
            case QAbstractSlider::SliderToMinimum: ReportScroll(hwnd, bar, SB_TOP); break;
            case QAbstractSlider::SliderToMaximum: ReportScroll(hwnd, bar, SB_BOTTOM); break;
            case QAbstractSlider::SliderMove: ReportScroll(hwnd, bar, SB_THUMBTRACK); break;
            default: break;
            }
        });
        // Letting go of the thumb reports its final position first and then the end of the scroll.
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [hwnd, bar] {
            ReportScroll(hwnd, bar, SB_THUMBPOSITION);
            ReportScroll(hwnd, bar, SB_ENDSCROLL);
        });
        auto peer = MakeWidgetPeer(wnd, bar, &SyncScrollBar);
        SyncScrollBar(wnd, bar, ESync::Items);
        return peer;
    }
    if (cls == WC_ANIMATE) {
        auto* label = new CMovieLabel(parent);
        label->setAlignment((style & ACS_CENTER) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        return MakeWidgetPeer(wnd, label, &SyncAnimation);
    }
    // Owner-data and owner-drawn lists paint themselves (header and rows are the layer's windows).
    if (cls == WC_LISTVIEW && (style & (LVS_OWNERDATA | LVS_OWNERDRAWFIXED))) return nullptr;
    if (cls == WC_LISTVIEW) {
        auto* tree = new QTreeWidget(parent);
        tree->setRootIsDecorated(false);
        // A QTreeWidget starts with one column; this one has none until SyncList sets the
        // control's columns.
        tree->setColumnCount(0);
        // The user's widths reach the control.
        QObject::connect(tree->header(), &QHeaderView::sectionResized, tree, [hwnd](int column, int, int width) {
            SendGuarded(hwnd, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(static_cast<WORD>(width), 0));
        });
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->header()->setSectionsClickable(true);
        QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [hwnd](int column) {
            SendGuarded(hwnd, kListPeerColumnClick, static_cast<WPARAM>(column), 0);
        });
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree, [hwnd, tree] {
            std::vector<int> rows;
            for (const QModelIndex& at : tree->selectionModel()->selectedRows()) rows.push_back(at.row());
            const QModelIndex current = tree->selectionModel()->currentIndex();
            // The rows are passed by address and live only until this handler returns, so the
            // receiver must finish with them during the call. The current row goes along
            // separately, -1 when there is none.
            SendGuarded(hwnd, kListPeerSelection, static_cast<WPARAM>(current.isValid() ? current.row() : -1),
                        reinterpret_cast<LPARAM>(&rows));
        });
        QObject::connect(tree, &QTreeWidget::itemChanged, tree, [hwnd, tree](QTreeWidgetItem* item, int column) {
            // itemChanged fires for other changes of an item as well, so only column 0 of a row
            // that has a check box is reported. SyncList blocks the tree's signals while it sets
            // the boxes itself.
            const QVariant check = item->data(0, Qt::CheckStateRole);
            if (column != 0 || !check.isValid()) return;
            SendGuarded(hwnd, kListPeerCheck, static_cast<WPARAM>(tree->indexOfTopLevelItem(item)),
                        check.toInt() == Qt::Checked ? 1 : 0);
        });
        // A double click anywhere in the rows' area, on a row or below them.
        tree->viewport()->installEventFilter(new CDoubleClickReporter(hwnd, tree));
        return MakeWidgetPeer(wnd, tree, &SyncList);
    }
    return nullptr;
}

} // namespace NUi
