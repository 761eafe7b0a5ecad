// Drag and drop over Qt's: a window's drop target hears of the drags over
// its client widget, and a drag carries each format as a MIME type named
// after it, so that another process of ours knows it by name.
#include "platform/ui/dragdrop.h"
#include "platform/ui/input.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/wnd.h"

#include <QByteArray>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <map>

namespace NUi {

namespace {

std::map<HWND, COleDropTarget*>& Targets() {
    static std::map<HWND, COleDropTarget*> targets;
    return targets;
}

// What the drag offers in our formats; other MIME types are not ours to read.
COleDataObject DataOf(const QMimeData* mime) {
    COleDataObject data;
    if (!mime) return data;
    for (const QString& type : mime->formats()) {
        const CLIPFORMAT format = FormatOfMimeType(type.toStdString());
        if (!format) continue;
        const QByteArray bytes = mime->data(type);
        data.SetData(format, std::vector<BYTE>(bytes.begin(), bytes.end()));
    }
    return data;
}

Qt::DropAction ActionOf(DROPEFFECT effect) {
    if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DROPEFFECT EffectOf(Qt::DropAction action) {
    switch (action) {
    case Qt::MoveAction:
    case Qt::TargetMoveAction: return DROPEFFECT_MOVE;
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
    }
}

// Answers a drag-enter or drag-over with the effect; the widget keeps
// hearing of the drag either way, as a place refused now may take it further on.
void Answer(QDragMoveEvent* e, DROPEFFECT effect) {
    const Qt::DropAction action = ActionOf(effect);
    if (action != Qt::IgnoreAction && (e->possibleActions() & action)) {
        e->setDropAction(action);
        e->accept();
    } else if (e->type() == QEvent::DragEnter) {
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
    } else {
        e->ignore();
    }
}

} // namespace

bool RegisterQtDropTarget(CWnd* wnd, COleDropTarget* target) {
    QWidget* widget = ClientWidgetOf(wnd->m_hWnd);
    if (!widget || Targets().count(wnd->m_hWnd)) return false;
    widget->setAcceptDrops(true);
    Targets()[wnd->m_hWnd] = target;
    return true;
}

void RevokeQtDropTarget(CWnd* wnd) {
    if (!Targets().erase(wnd->m_hWnd)) return;
    if (QWidget* widget = ClientWidgetOf(wnd->m_hWnd)) widget->setAcceptDrops(false);
}

bool ReportDrag(HWND hwnd, QEvent* event) {
    auto found = Targets().find(hwnd);
    if (found == Targets().end()) return false;
    COleDropTarget* target = found->second;
    if (HasPending()) {
        event->ignore();
        return true;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        COleDataObject data = DataOf(e->mimeData());
        const DWORD keys = static_cast<DWORD>(KeyFlags(e->buttons(), e->modifiers()));
        const CPoint at(e->position().toPoint().x(), e->position().toPoint().y());
        DROPEFFECT effect = DROPEFFECT_NONE;
        Guarded([&] {
            effect = event->type() == QEvent::DragEnter ? target->DragEnter(&data, keys, at)
                                                        : target->DragOver(&data, keys, at);
        });
        Answer(e, effect);
        return true;
    }
    case QEvent::DragLeave: Guarded([&] { target->DragLeave(); }); return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        COleDataObject data = DataOf(e->mimeData());
        const CPoint at(e->position().toPoint().x(), e->position().toPoint().y());
        BOOL dropped = FALSE;
        Guarded([&] { dropped = target->Drop(&data, EffectOf(e->dropAction()), at); });
        if (dropped) {
            e->acceptProposedAction();
        } else {
            e->setDropAction(Qt::IgnoreAction);
            e->ignore();
        }
        return true;
    }
    default: return false;
    }
}

DWORD QtDoDragDrop(CWnd* source, const COleDataSource& data, DWORD allowed) {
    QWidget* widget = ClientWidgetOf(source->m_hWnd);
    if (!widget) return DROPEFFECT_NONE;
    Qt::DropActions actions;
    for (DROPEFFECT e : {DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_LINK})
        if (allowed & e) actions |= ActionOf(e);
    if (!actions) return DROPEFFECT_NONE;
    auto* mime = new QMimeData;
    for (const auto& [format, bytes] : data.GetCached()) {
        const CString name = GetClipboardFormatName(format);
        if (name.IsEmpty()) continue;
        mime->setData(QString::fromStdString(DragMimeType(name)),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
    // Qt frees the drag, and the data with it, once the target has taken
    // the data, which may be after the drag returns (the target of another
    // process asks for it then).
    auto* drag = new QDrag(widget);
    drag->setMimeData(mime);
    const Qt::DropAction done = drag->exec(actions, ActionOf(allowed));
    return EffectOf(done) & allowed;
}

} // namespace NUi
