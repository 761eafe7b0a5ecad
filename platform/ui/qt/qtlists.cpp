// The widgets of the lists that carry more than texts: a check list box
// (a list of checkable items), an owner-drawn combo box, whose field and
// list items the parent draws through WM_DRAWITEM on the layer's pixels,
// the rows of an owner-drawn list box, drawn the same way; and the
// multi-line edit, which keeps tab stops.
#include "platform/ui/controls.h"
#include "platform/ui/qt/qtinternal.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace NUi {

namespace {

void Notify(HWND control, int code) {
    if (HasPending() || !IsWindow(control)) return;
    Guarded([&] {
        CWnd* wnd = CWnd::FromHandle(control);
        if (CWnd* parent = wnd->GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(wnd->GetDlgCtrlID()), static_cast<WORD>(code)),
                                reinterpret_cast<LPARAM>(control));
    });
}

// Check list boxes.

Qt::CheckState ToQCheck(int check) {
    return check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked;
}

void SyncCheckList(CWnd* wnd, QWidget* widget, ESync what) {
    auto* list = qobject_cast<QListWidget*>(widget);
    auto* box = static_cast<CCheckListBox*>(wnd);
    if (!list) return;
    QSignalBlocker block(list);
    // The program's own changes of the scroll position tell the window nothing.
    QSignalBlocker blockScroll(list->verticalScrollBar());
    const int count = box->GetCount();
    if (what == ESync::Items) {
        list->clear();
        for (int i = 0; i < count; ++i) {
            CString text;
            box->GetText(i, text);
            list->addItem(ToQ(text));
        }
    }
    if (what == ESync::Items || what == ESync::Check) {
        for (int i = 0; i < count && i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
            if (box->IsEnabled(i)) flags |= Qt::ItemIsEnabled;
            item->setFlags(flags);
            item->setCheckState(ToQCheck(box->GetCheck(i)));
        }
    }
    if (what == ESync::Items || what == ESync::Selection) {
        list->setCurrentRow(box->GetCurSel());
        const int top = box->GetTopIndex();
        if (top >= 0 && top < list->count()) list->scrollToItem(list->item(top), QAbstractItemView::PositionAtTop);
    }
}

// A click on an item's box: the toolkit's new state becomes the item's
// (checked follows an indeterminate one), then the parent hears it.
void CheckClicked(HWND hwnd, QListWidgetItem* item) {
    if (HasPending() || !IsWindow(hwnd)) return;
    QListWidget* list = item->listWidget();
    const int row = list->row(item);
    const int now = item->checkState() == Qt::Checked ? BST_CHECKED : BST_UNCHECKED;
    bool changed = false;
    Guarded([&] {
        auto* box = static_cast<CCheckListBox*>(CWnd::FromHandle(hwnd));
        changed = box->GetCheck(row) != now;
        if (changed) box->SetCheck(row, now);
    });
    if (changed) Notify(hwnd, CLBN_CHKCHANGE);
}

// A second click soon after the first is a click of its own, as it is on
// any check box; the toolkit would take the pair for a double click and
// drop the second one.
class CClickNotDoubleClick : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonDblClick) return false;
        auto* mouse = static_cast<QMouseEvent*>(e);
        QMouseEvent press(QEvent::MouseButtonPress, mouse->position(), mouse->globalPosition(), mouse->button(),
                          mouse->buttons(), mouse->modifiers());
        QCoreApplication::sendEvent(watched, &press);
        return true;
    }
};

// Owner-drawn combo boxes.

// The picture the parent draws of one item (-1: the field without an item)
// at the size, or a null image when there is no parent to draw it.
QImage DrawnItem(HWND hwnd, int item, QSize size, UINT action, UINT state, UINT type = ODT_COMBOBOX) {
    QImage image;
    if (HasPending() || !IsWindow(hwnd) || size.isEmpty()) return image;
    Guarded([&] {
        CWnd* box = CWnd::FromHandle(hwnd);
        CWnd* parent = box->GetParent();
        if (!parent) return;
        CBitmap bitmap;
        if (!bitmap.CreateBitmap(size.width(), size.height())) return;
        {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            dc.SelectObject(&bitmap);
            dc.FillSolidRect(0, 0, size.width(), size.height(), GetSysColor(COLOR_WINDOW));
            DRAWITEMSTRUCT d;
            d.CtlType = type;
            d.CtlID = static_cast<UINT>(box->GetDlgCtrlID());
            d.itemID = static_cast<UINT>(item);
            d.itemState = state | (box->IsWindowEnabled() ? 0 : ODS_DISABLED);
            d.hwndItem = hwnd;
            d.hDC = &dc;
            d.rcItem = CRect(0, 0, size.width(), size.height());
            d.itemData = item >= 0 ? static_cast<UINT_PTR>(box->SendMessage(
                                         type == ODT_LISTBOX ? LB_GETITEMDATA : CB_GETITEMDATA,
                                         static_cast<WPARAM>(item)))
                                   : 0;
            for (UINT step : {ODA_DRAWENTIRE, ODA_FOCUS}) {
                if (!(action & step)) continue;
                d.itemAction = step;
                parent->SendMessage(WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
            }
        }
        const CPixels* pixels = bitmap.GetPixels();
        image = QImage(reinterpret_cast<const uchar*>(pixels->Data()), pixels->width, pixels->height, pixels->stride,
                       QImage::Format_RGB32)
                    .copy();
    });
    return image;
}

// The list's rows: as tall as the parent measured them, drawn by it.
class COwnerDrawDelegate : public QStyledItemDelegate {
public:
    COwnerDrawDelegate(HWND hwnd, QObject* parent, UINT type = ODT_COMBOBOX)
        : QStyledItemDelegate(parent), m_hwnd(hwnd), m_type(type) {}
    int m_height = 16;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QImage image = DrawnItem(m_hwnd, index.row(), option.rect.size(),
                                       ODA_DRAWENTIRE | (selected ? ODA_FOCUS : 0),
                                       selected ? ODS_SELECTED | ODS_FOCUS : 0, m_type);
        if (!image.isNull()) painter->drawImage(option.rect.topLeft(), image);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), m_height);
    }

private:
    HWND m_hwnd;
    UINT m_type;
};

// The open list of a combo box with items that cannot be chosen: the
// pointer over one does nothing (it moves the highlight no more than a press
// or release there chooses anything; the toolkit's list would choose the
// item highlighted before), and Home and End go to the first and the last
// item that can be chosen, as Page Up and Page Down do while there is one
// that cannot. The arrows are the toolkit's: they pass over such items.
class CDisabledItemFilter : public QObject {
public:
    explicit CDisabledItemFilter(QAbstractItemView* view) : QObject(view), m_view(view) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const QModelIndex index = m_view->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            return index.isValid() && !Enabled(index.row());
        }
        case QEvent::KeyPress: return Key(*static_cast<QKeyEvent*>(e));
        default: return false;
        }
    }

private:
    bool Enabled(int row) const { return (m_view->model()->index(row, 0).flags() & Qt::ItemIsEnabled) != 0; }
    bool Key(const QKeyEvent& key) {
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        const int count = m_view->model()->rowCount();
        bool refused = false;
        for (int row = 0; row < count && !refused; ++row) refused = !Enabled(row);
        bool first = false;
        switch (key.key()) {
        case Qt::Key_Home: first = true; break;
        case Qt::Key_End: break;
        case Qt::Key_PageUp:
            if (!refused) return false;
            first = true;
            break;
        case Qt::Key_PageDown:
            if (!refused) return false;
            break;
        default: return false;
        }
        for (int i = 0; i < count; ++i) {
            const int row = first ? i : count - 1 - i;
            if (!Enabled(row)) continue;
            m_view->setCurrentIndex(m_view->model()->index(row, 0));
            break;
        }
        return true;
    }

    QAbstractItemView* m_view;
};

} // namespace

void KeepPointerOffDisabledItems(QComboBox* box) {
    // The box's list is made here, if it is not yet, so that this filter
    // comes after the box's own ones and so sees the pointer and the keys
    // first. Once on a list is enough.
    QAbstractItemView* view = box->view();
    static const QString kName = QStringLiteral("lv-disabled-item-filter");
    if (view->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
    auto* filter = new CDisabledItemFilter(view);
    filter->setObjectName(kName);
    view->installEventFilter(filter);
    view->viewport()->installEventFilter(filter);
}

void MarkChoosableItems(HWND hwnd, QComboBox* box) {
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (!model || HasPending() || !IsWindow(hwnd)) return;
    Guarded([&] {
        CWnd* wnd = CWnd::FromHandle(hwnd);
        for (int i = 0; i < model->rowCount(); ++i)
            if (QStandardItem* item = model->item(i))
                item->setEnabled(wnd->SendMessage(CB_GETENABLED_LV, static_cast<WPARAM>(i)) != FALSE);
    });
}

namespace {

// The closed box: the style's frame and arrow, the parent's picture of the
// chosen item in the field. The open list offers only the items the
// window lets be chosen.
class COwnerDrawCombo : public QComboBox {
public:
    COwnerDrawCombo(HWND hwnd, QWidget* parent)
        : QComboBox(parent), m_hwnd(hwnd), m_delegate(new COwnerDrawDelegate(hwnd, this)) {
        setItemDelegate(m_delegate);
        KeepPointerOffDisabledItems(this);
    }
    COwnerDrawDelegate* Delegate() const { return m_delegate; }
    void showPopup() override {
        MarkChoosableItems(m_hwnd, this);
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const bool focused = hasFocus();
        const QImage image = DrawnItem(m_hwnd, currentIndex(), field.size(),
                                       ODA_DRAWENTIRE | (focused ? ODA_FOCUS : 0),
                                       ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0));
        if (!image.isNull()) painter.drawImage(field.topLeft(), image);
    }

private:
    HWND m_hwnd;
    COwnerDrawDelegate* m_delegate;
};

void SyncOwnerDrawCombo(CWnd* wnd, QWidget* widget, ESync what) {
    auto* box = dynamic_cast<COwnerDrawCombo*>(widget);
    if (!box) return;
    auto* combo = static_cast<CComboBox*>(wnd);
    QSignalBlocker block(box);
    if (what == ESync::Items) {
        // The rows carry no text: the parent draws them.
        box->clear();
        for (int i = 0, n = combo->GetCount(); i < n; ++i) box->addItem(QString());
    }
    if (what == ESync::Style) box->Delegate()->m_height = combo->GetItemHeight(0);
    box->setCurrentIndex(combo->GetCurSel());
    box->update();
}

// Multi-line edits.

void SyncMultiLineEdit(CWnd* wnd, QWidget* widget, ESync what) {
    auto* edit = qobject_cast<QPlainTextEdit*>(widget);
    if (!edit) return;
    QSignalBlocker block(edit);
    if (what == ESync::Text) {
        CString text;
        wnd->GetWindowText(text);
        if (edit->toPlainText() != ToQ(text)) edit->setPlainText(ToQ(text));
    } else if (what == ESync::Style || what == ESync::Font) {
        edit->setReadOnly((wnd->GetStyle() & ES_READONLY) != 0);
        // A dialog unit across is a quarter of the font's average character width.
        const int stop = static_cast<int>(wnd->SendMessage(EM_GETTABSTOP_LV));
        edit->setTabStopDistance(stop * QFontMetricsF(edit->font()).averageCharWidth() / 4.0);
    }
}

} // namespace

void SetOwnerDrawnRows(HWND hwnd, QAbstractItemView* view) {
    auto* delegate = new COwnerDrawDelegate(hwnd, view, ODT_LISTBOX);
    // The owner may set the rows' height as it is asked; otherwise they keep the default.
    Guarded([&] {
        CWnd* list = CWnd::FromHandle(hwnd);
        if (CWnd* parent = list->GetParent()) {
            MEASUREITEMSTRUCT m;
            m.CtlType = ODT_LISTBOX;
            m.CtlID = static_cast<UINT>(list->GetDlgCtrlID());
            m.itemHeight = static_cast<UINT>(delegate->m_height);
            parent->SendMessage(WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
            if (m.itemHeight > 0) delegate->m_height = static_cast<int>(m.itemHeight);
        }
    });
    view->setItemDelegate(delegate);
}

std::unique_ptr<IWndPeer> MakeListPeer(CWnd* wnd, const CString& cls, DWORD style, QWidget* parent) {
    const HWND hwnd = wnd->m_hWnd;
    if (cls == WC_CHECKLISTBOX) {
        auto* list = new QListWidget(parent);
        QObject::connect(list, &QListWidget::itemChanged, list, [hwnd](QListWidgetItem* item) { CheckClicked(hwnd, item); });
        list->viewport()->installEventFilter(new CClickNotDoubleClick(list));
        // Scrolled by items, the scroll bar's value is the first visible item.
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [hwnd](int value) {
            SendGuarded(hwnd, LB_SETTOPINDEX, static_cast<WPARAM>(value));
        });
        QObject::connect(list, &QListWidget::currentRowChanged, list, [hwnd, style](int row) {
            SendGuarded(hwnd, LB_SETCURSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(row)));
            if (style & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
        });
        return MakeWidgetPeer(wnd, list, &SyncCheckList);
    }
    if (cls == WC_COMBOBOX && (style & CBS_OWNERDRAWFIXED)) {
        auto* box = new COwnerDrawCombo(hwnd, parent);
        QObject::connect(box, &QComboBox::activated, box, [hwnd](int index) {
            SendGuarded(hwnd, CB_SETCURSEL, static_cast<WPARAM>(index));
            Notify(hwnd, CBN_SELCHANGE);
        });
        return MakeWidgetPeer(wnd, box, &SyncOwnerDrawCombo);
    }
    if (cls == WC_EDIT && (style & ES_MULTILINE)) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setReadOnly((style & ES_READONLY) != 0);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [hwnd, edit] {
            if (HasPending() || !IsWindow(hwnd)) return;
            const std::wstring value = edit->toPlainText().toStdWString();
            Guarded([&] {
                DefaultClassProc(CWnd::FromHandle(hwnd), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
            });
            Notify(hwnd, EN_CHANGE);
        });
        auto peer = MakeWidgetPeer(wnd, edit, &SyncMultiLineEdit);
        SyncMultiLineEdit(wnd, edit, ESync::Text);
        SyncMultiLineEdit(wnd, edit, ESync::Style);
        return peer;
    }
    return nullptr;
}

} // namespace NUi
