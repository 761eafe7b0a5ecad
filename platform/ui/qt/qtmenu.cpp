// Popup menus over QMenu. A menu whose items start new columns
// (MF_MENUBREAK, MF_MENUBARBREAK) or are drawn by their menu object
// (MF_OWNERDRAW) is one grid widget inside the QMenu: QMenu can neither
// break columns where asked nor size an item by the owner's measure.
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/textlog.h"
#include "platform/ui/wndstate.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>
#include <vector>

namespace NUi {

namespace {

// One flagged item is enough to send its whole menu to the grid. A submenu is judged by its own
// items, because FillQtMenu runs again for it. An empty menu gives false.
bool NeedsGrid(const HMENU__& menu) {
    return std::any_of(menu.items.begin(), menu.items.end(), [](const HMENU__::CItem& item) {
        return (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK | MF_OWNERDRAW)) != 0;
    });
}

bool IsDisabled(const HMENU__::CItem& item) { return (item.flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// Closes the menu and every menu it was opened from.
void CloseAllPopups() {
    // Each pass closes the popup that is on top at that moment, so submenus go before the menus
    // they came from. The limit of 32 ends the loop even if a popup stays open after close().
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        popup->close();
    }
}

// The items of one menu in columns; owner-drawn ones pictured by the owner.
class CMenuGrid : public QWidget {
public:
    // The grid borrows the menu, the owner and the place for the chosen id, so all three must
    // outlive it. Layout runs here alone: the cells match the items as they are now, and a menu
    // whose items change later needs a new grid.
    CMenuGrid(HMENU menu, CWnd* owner, UINT* chosen, QWidget* parent)
        : QWidget(parent), m_menu(menu), m_owner(owner), m_chosen(chosen) {
        // Without tracking, Qt sends move events only while a button is held, and the highlight
        // would not follow the pointer.
        setMouseTracking(true);
        setObjectName(QStringLiteral("LumivueMenuGrid"));
        Layout();
    }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& pal = palette();
        painter.fillRect(rect(), pal.color(QPalette::Window));
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const CCell& cell = m_cells[i];
            const HMENU__::CItem& item = m_menu->items[i];
            if (cell.barBefore) {
                painter.setPen(pal.color(QPalette::Mid));
                // The line stands in the gap of 5 that Layout leaves before such a column. If the
                // column before ends at x = 100, the gap is 100 to 104, this cell starts at 105
                // and the line is at 103.
                painter.drawLine(cell.rect.left() - 2, 0, cell.rect.left() - 2, height());
            }
            // m_hot may rest on a separator or a disabled item, since CellAt finds those too, so
            // they are ruled out here. At -1 it matches no index.
            const bool selected = static_cast<int>(i) == m_hot && !IsDisabled(item) && !(item.flags & MF_SEPARATOR);
            if (item.flags & MF_SEPARATOR) {
                painter.setPen(pal.color(QPalette::Mid));
                const int y = cell.rect.center().y();
                painter.drawLine(cell.rect.left() + 2, y, cell.rect.right() - 2, y);
            } else if (item.flags & MF_OWNERDRAW) {
                // A null image leaves the window colour that was filled in above.
                const QImage image = Drawn(i, cell.rect.size(), selected);
                if (!image.isNull()) painter.drawImage(cell.rect.topLeft(), image);
            } else {
                if (selected) painter.fillRect(cell.rect, pal.color(QPalette::Highlight));
                painter.setPen(IsDisabled(item) ? pal.color(QPalette::Disabled, QPalette::Text)
                               : selected       ? pal.color(QPalette::HighlightedText)
                                                : pal.color(QPalette::Text));
                QRect text = cell.rect.adjusted(kCheckWidth, 0, -kArrowWidth, 0);
                // The text before a tab on the left, the shortcut after it on the right.
                const QString all = ToQ(item.text);
                // For "Open\tCtrl+O" tab is 4, which gives "Open" on the left and "Ctrl+O" on the
                // right. Without a tab it is -1, and left(-1) returns the whole text.
                const qsizetype tab = all.indexOf(QLatin1Char('\t'));
                painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, all.left(tab));
                if (tab >= 0)
                    painter.drawText(text, Qt::AlignVCenter | Qt::AlignRight, all.mid(tab + 1));
                if (item.flags & MF_CHECKED)
                    painter.drawText(QRect(cell.rect.left(), cell.rect.top(), kCheckWidth, cell.rect.height()),
                                     Qt::AlignCenter, QString(QChar(0x2713)));
                if (item.popup)
                    painter.drawText(QRect(cell.rect.right() - kArrowWidth, cell.rect.top(), kArrowWidth,
                                           cell.rect.height()),
                                     Qt::AlignCenter, QString(QChar(0x25B8)));
            }
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const int hot = CellAt(event->position().toPoint());
        // Moves inside one cell do nothing, so the grid is not repainted at every step of the
        // pointer.
        if (hot != m_hot) {
            m_hot = hot;
            update();
            if (hot >= 0 && m_menu->items[static_cast<std::size_t>(hot)].popup) OpenSubmenu(hot);
        }
    }

    void leaveEvent(QEvent*) override {
        if (m_hot >= 0) {
            // Just the highlight goes. An open submenu stays, as the pointer may have left the
            // grid to reach it.
            m_hot = -1;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const int at = CellAt(event->position().toPoint());
        if (at < 0) return;
        const HMENU__::CItem& item = m_menu->items[static_cast<std::size_t>(at)];
        // A release on a separator or a disabled item chooses nothing and leaves the menu open.
        if (item.flags & MF_SEPARATOR || IsDisabled(item)) return;
        if (item.popup) {
            OpenSubmenu(at);
            return;
        }
        *m_chosen = item.id;
        // The id is stored before the popups close, so whatever runs on their closing already
        // finds the choice.
        CloseAllPopups();
    }

    // QWidget's own handler would ignore the press and so pass it on to the QMenu around the grid.
    // Accepting it ends it here.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    static constexpr int kCheckWidth = 20;
    static constexpr int kArrowWidth = 18;

    struct CCell {
        QRect rect;
        bool barBefore = false;
    };

    // Works in three passes: split the items into columns, measure each item, then place the
    // cells. Placing has to come last because a cell is as wide as the widest item of its column.
    void Layout() {
        const QFontMetrics metrics(font());
        const int textHeight = std::max(metrics.height() + 6, 20);
        m_cells.assign(m_menu->items.size(), CCell());
        // Columns: the items from one break to the next, each as wide as its widest item.
        std::vector<std::pair<std::size_t, std::size_t>> columns;
        std::size_t first = 0;
        // Starting at 1 keeps a break flag on the first item from making an empty column, and
        // running up to the size itself closes the last column. With five items and a break on
        // item 3, i = 3 adds (0, 3) and i = 5 adds (3, 5). An empty menu gets no column.
        for (std::size_t i = 1; i <= m_menu->items.size(); ++i) {
            if (i == m_menu->items.size() || (m_menu->items[i].flags & (MF_MENUBREAK | MF_MENUBARBREAK))) {
                columns.emplace_back(first, i);
                first = i;
            }
        }
        std::vector<QSize> sizes(m_menu->items.size());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const HMENU__::CItem& item = m_menu->items[i];
            if (item.flags & MF_SEPARATOR) {
                sizes[i] = QSize(8, 7);
            } else if (item.flags & MF_OWNERDRAW) {
                CSize size;
                Guarded([&] { size = MeasureMenuItem(m_owner, m_menu, i); });
                // Negative measures count as 0. An item of zero height takes no room, CellAt does
                // not find it and Drawn returns a null image for it.
                sizes[i] = QSize(std::max(0, size.cx), std::max(0, size.cy));
            } else {
                QString text = ToQ(item.text);
                text.replace(QLatin1Char('\t'), QStringLiteral("    "));
                // Mnemonic marks are not drawn as characters, so they must not add to the width:
                // "&Open" is measured as "Open".
                text.remove(QLatin1Char('&'));
                // The check and arrow widths are the ones paintEvent takes off again around the
                // text. A text 60 wide gives 20 + 60 + 18 + 8 = 106.
                sizes[i] = QSize(kCheckWidth + metrics.horizontalAdvance(text) + kArrowWidth + 8, textHeight);
            }
        }
        int x = 0;
        int height = 0;
        for (const auto& [from, to] : columns) {
            int width = 0;
            for (std::size_t i = from; i < to; ++i) width = std::max(width, sizes[i].width());
            if (from > 0) x += (m_menu->items[from].flags & MF_MENUBARBREAK) ? 5 : 1;
            int y = 0;
            for (std::size_t i = from; i < to; ++i) {
                m_cells[i].rect = QRect(x, y, width, sizes[i].height());
                m_cells[i].barBefore = i == from && from > 0 && (m_menu->items[from].flags & MF_MENUBARBREAK);
                y += sizes[i].height();
            }
            height = std::max(height, y);
            x += width;
        }
        // At least 1 by 1, so that an empty menu still gives a widget with a valid size.
        m_size = QSize(std::max(x, 1), std::max(height, 1));
        setFixedSize(m_size);
    }

    // Returns -1 for a point in no cell, such as the gap between two columns or the space below a
    // shorter one.
    int CellAt(QPoint point) const {
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            if (m_cells[i].rect.contains(point)) return static_cast<int>(i);
        return -1;
    }

    QImage Drawn(std::size_t index, QSize size, bool selected) const {
        QImage image;
        if (HasPending() || size.isEmpty()) return image;
        Guarded([&] {
            CBitmap bitmap;
            if (!bitmap.CreateBitmap(size.width(), size.height())) return;
            {
                // The inner block destroys the context, and with it its hold on the bitmap, before
                // the pixels are read.
                CDC dc;
                dc.CreateCompatibleDC(nullptr);
                dc.SelectObject(&bitmap);
                DrawMenuItem(m_owner, m_menu, index, &dc, CRect(0, 0, size.width(), size.height()),
                             selected ? ODS_SELECTED : 0);
            }
            // The QImage made from the pixels only refers to the bitmap's memory, which goes when
            // this lambda ends. The copy gives the result memory of its own.
            const CPixels* pixels = bitmap.GetPixels();
            image = QImage(reinterpret_cast<const uchar*>(pixels->Data()), pixels->width, pixels->height,
                           pixels->stride, QImage::Format_RGB32)
                        .copy();
        });
        return image;
    }

    void OpenSubmenu(int at) {
        const HMENU__::CItem& item = m_menu->items[static_cast<std::size_t>(at)];
        // The move handler calls this without looking at the disabled flags, so they are tested
        // here.
        if (!item.popup || IsDisabled(item)) return;
        // Hovering or clicking again on the same item keeps its open submenu. One that has been
        // hidden is built anew, so that the owner is asked again about its items.
        if (m_open && m_openIndex == at && m_open->isVisible()) return;
        delete m_open;
        // As a child of the grid the submenu is destroyed with it. Until then m_open is the one
        // submenu kept, and the delete above removes the one before.
        m_open = new QMenu(this);
        m_openIndex = at;
        HMENU handle = item.popup.get();
        // The owner brings the submenu's items up to date before they show.
        if (m_owner)
            SendGuarded(m_owner->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle),
                        MAKELPARAM(static_cast<WORD>(at), 0));
        if (HasPending() || (m_owner && !IsWindow(m_owner->m_hWnd))) return;
        // Filled after the message, so that the items are taken as the owner's handler left them.
        FillQtMenu(m_open, handle, m_owner, m_chosen);
        // QMenu also emits triggered for actions in its nested submenus, so this one connection
        // serves them all. The id is the data FillQtMenu put on the action. A submenu shown as a
        // grid writes m_chosen itself.
        QObject::connect(m_open, &QMenu::triggered, m_open, [this](QAction* action) {
            *m_chosen = action->data().toUInt();
            CloseAllPopups();
        });
        const QRect cell = m_cells[static_cast<std::size_t>(at)].rect;
        m_open->popup(mapToGlobal(cell.topRight()));
    }

    HMENU m_menu;
    CWnd* m_owner;
    UINT* m_chosen;
    std::vector<CCell> m_cells;
    QSize m_size;
    // Index of the cell under the pointer, or -1 for none.
    int m_hot = -1;
    QMenu* m_open = nullptr;
    // The item m_open was made for. It has meaning only while m_open is set.
    int m_openIndex = -1;
};

} // namespace

void QtTextLogPlaces(const char* kind, QWidget* holder, QPoint offset) {
    if (!TextLogEnabled()) return;
    std::vector<std::pair<CRect, CString>> places;
    for (QAction* a : holder->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        QRect r;
        if (auto* bar = qobject_cast<QMenuBar*>(holder))
            r = bar->actionGeometry(a);
        else if (auto* menu = qobject_cast<QMenu*>(holder))
            r = menu->actionGeometry(a);
        // The offset takes the holder's coordinates to the ones the log uses: a menu bar is logged
        // with its position in its window, a popup with no shift.
        r.translate(offset);
        // QRect's right and bottom are the last pixels inside, while CRect's lie one past them:
        // left 10 and width 30 give right() 39 and a CRect right of 40.
        places.emplace_back(CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                            CString(a->text().toStdWString().c_str()));
    }
    TextLogPlaces(kind, places);
}

namespace {

// As a submenu opens, its owner is asked to bring its items up to date
// (WM_INITMENUPOPUP: the command-update handlers check, grey or change
// them), and the submenu is made again from the items as they are then.
void ConnectUpdateOnOpen(QMenu* sub, HMENU handle, HWND hwnd, WORD position, UINT* chosen) {
    // The window is kept by handle, not by pointer, and looked up again after the message, whose
    // handler may destroy it. With sub as the context object, the connection ends when sub is
    // deleted.
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, handle, hwnd, position, chosen] {
        SendGuarded(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle), MAKELPARAM(position, 0));
        if (!IsWindow(hwnd)) return;
        CWnd* owner = CWnd::FromHandle(hwnd);
        // clear() does not delete the inner menus, which are children of sub. Without this step,
        // each opening would leave another set of them behind.
        for (QAction* action : sub->actions())
            if (QMenu* inner = action->menu(); inner && inner->parent() == sub) inner->deleteLater();
        sub->clear();
        // This connects the new inner submenus to their own updates but not sub itself, so
        // repeated openings add no second handler to it.
        FillQtMenu(sub, handle, owner, chosen);
        TextLogMenu(*handle);
    });
}

} // namespace

// Fills one menu and, by recursion, its submenus. Plain actions carry their id as data, for
// whoever listens to triggered. The chosen pointer is passed down for the grids, which write to it
// directly.
void FillQtMenu(QMenu* into, HMENU menu, CWnd* owner, UINT* chosen) {
    if (NeedsGrid(*menu)) {
        auto* action = new QWidgetAction(into);
        // The action takes ownership of the grid and, being a child of the menu, goes with it.
        action->setDefaultWidget(new CMenuGrid(menu, owner, chosen, into));
        into->addAction(action);
        return;
    }
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const HMENU__::CItem& item = menu->items[i];
        if (item.flags & MF_SEPARATOR) {
            into->addSeparator();
        } else if (item.popup) {
            QMenu* sub = into->addMenu(ToQ(item.text));
            sub->setEnabled(!IsDisabled(item));
            HMENU handle = item.popup.get();
            // Filled at once and not just on opening: without an owner no update is connected
            // below, and this is then the only fill.
            FillQtMenu(sub, handle, owner, chosen);
            // The position sent with WM_INITMENUPOPUP is the item's index in this menu, with
            // separators counted.
            if (owner) ConnectUpdateOnOpen(sub, handle, owner->m_hWnd, static_cast<WORD>(i), chosen);
        } else {
            QAction* a = into->addAction(ToQ(item.text));
            a->setData(item.id);
            a->setEnabled(!IsDisabled(item));
            // This must come before setChecked, which has no effect on an action that is not
            // checkable.
            a->setCheckable((item.flags & MF_CHECKED) != 0);
            a->setChecked((item.flags & MF_CHECKED) != 0);
        }
    }
}

} // namespace NUi
