/*
 * Turns drag and drop calls into host events and an insertion marker. Entering and moving both go
 * through CheckDropAt, which finds the series under the pointer and asks the host; its answer
 * decides the effect and whether the marker shows. A drop goes through DoDropAt, which works out
 * the target series and the image that will follow the dropped ones. The NPIDrag functions carry
 * the text in and out under one registered format.
 */
#include "thumbsheet/areas/drop.h"

#include "platform/ui/wnd.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/framegroup.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/areas/pictorial.h"
#include "thumbsheet/areas/series.h"
#include "thumbsheet/options.h"
#include "thumbsheet/records.h"

#include <algorithm>
#include <string_view>

namespace {

// How far from the ends of the view a drag scrolls it.
constexpr int kScrollMargin = 10;

// The series area that holds the frame group, or null.
CPIAreaSeries* SeriesOf(CPIAreaFrameGroup* group) {
    // The type is tested before the cast because a group's parent need not be a series area.
    CPIArea* parent = group ? group->GetParent() : nullptr;
    return parent && parent->GetType() == kAreaSeries ? static_cast<CPIAreaSeries*>(parent) : nullptr;
}

} // namespace

namespace NPIDrag {

CLIPFORMAT Format() {
    static const CLIPFORMAT format = RegisterClipboardFormatW(L"PictorialDragDrop");
    return format;
}

CString ReadText(const COleDataObject& data) {
    std::vector<BYTE> bytes;
    if (!data.GetData(Format(), &bytes)) return CString();
    // Another process wrote the bytes: the text ends at its zero, or with
    // the data when the zero is missing, never beyond.
    const auto end = std::find(bytes.begin(), bytes.end(), BYTE(0));
    return CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::size_t>(end - bytes.begin())));
}

DROPEFFECT DragOut(CWnd* source, const std::string& payload) {
    // OLE's drag loop takes the mouse capture for itself, so the window gives up its own first.
    ReleaseCapture();
    COleDataSource data;
    data.CacheData(Format(), std::vector<BYTE>(payload.begin(), payload.end()));
    return data.DoDragDrop(source, DROPEFFECT_MOVE);
}

} // namespace NPIDrag

// Runs again for each move of the pointer, so the host's CheckDrop handler is called many times in
// one drag.
bool CPIDropTarget::CheckDropAt(const COleDataObject& data, CPoint point) {
    IPIHost* host = m_pRoot->GetHost();
    if (!host->GetOptions().m_bDragDrop || !data.IsDataAvailable(NPIDrag::Format())) return false;
    CPIAreaSeries* series = SeriesOf(m_pRoot->HitTestGroup(point.x, point.y));
    if (!series || !series->GetSeries()) return false;
    return host->FireCheckDrop(NPIDrag::ReadText(data), series->GetSeries()->GetUid());
}

bool CPIDropTarget::DoDropAt(const COleDataObject& data, CPoint point) {
    if (!data.IsDataAvailable(NPIDrag::Format())) return false;
    CString destination, after;
    CPIAreaFrame* cell = m_pRoot->HitTestCell(point.x, point.y);
    CPIAreaFrameGroup* group = nullptr;
    if (!cell) {
        group = m_pRoot->HitTestGroup(point.x, point.y);
        if (!group) return false;
        for (const auto& child : group->GetChildren())
            if (child->GetType() == kAreaFrame) {
                cell = static_cast<CPIAreaFrame*>(child.get());
                break;
            }
    }
    if (cell && cell->GetFrame()) {
        CPIImageRec* image = cell->GetFrame()->GetImage();
        CPISeriesRec* series = image->GetSeries();
        destination = series->GetUid();
        if (cell->IsDropAfter(point.x, point.y)) {
            // Despite its name, after holds the image that will come behind the dropped ones. With
            // images A, B and C, the right half of B gives index 2, so C; the right half of C
            // gives 3, past the end, so after stays empty and means the end of the series.
            const int next = series->IndexOfImage(image) + 1;
            image = next < series->GetImageCount() ? series->GetImage(next) : nullptr;
        }
        if (image) after = image->GetUid();
    } else {
        // Reached with a group that has no cells, where after stays empty, or with a cell that has
        // lost its frame. In the second case group is still null, SeriesOf returns null and the
        // drop is refused.
        CPIAreaSeries* series = SeriesOf(group);
        if (!series || !series->GetSeries()) return false;
        destination = series->GetSeries()->GetUid();
    }
    m_pRoot->GetHost()->FireDoDrop(NPIDrag::ReadText(data), destination, after);
    return true;
}

DROPEFFECT CPIDropTarget::OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint point) {
    if (!CheckDropAt(*data, point)) return DROPEFFECT_NONE;
    m_pRoot->ShowDropMarker(point.x, point.y);
    return DROPEFFECT_MOVE;
}

DROPEFFECT CPIDropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint point) {
    if (!CheckDropAt(*data, point)) {
        // The pointer may have come from a series that accepted the drag, so its marker has to go.
        m_pRoot->HideDropMarker();
        return DROPEFFECT_NONE;
    }
    m_pRoot->ShowDropMarker(point.x, point.y);
    return DROPEFFECT_MOVE;
}

void CPIDropTarget::OnDragLeave(CWnd*) { m_pRoot->HideDropMarker(); }

DROPEFFECT CPIDropTarget::OnDragScroll(CWnd*, DWORD, CPoint point) {
    IPIHost* host = m_pRoot->GetHost();
    CWnd* wnd = host->GetWindow();
    if (!wnd || !wnd->GetSafeHwnd()) return DROPEFFECT_NONE;
    CRect inner;
    wnd->GetClientRect(&inner);
    // The margin is taken off only along the scrolling direction. In a vertical view 300 pixels
    // high, inner runs from 10 to 290: y = 5 passes false to ScrollLine and y = 295 passes true.
    const bool vertical = host->IsVertical();
    if (vertical)
        inner.DeflateRect(0, kScrollMargin);
    else
        inner.DeflateRect(kScrollMargin, 0);
    if (inner.PtInRect(point)) return DROPEFFECT_NONE;
    // The marker's place belongs to the old scroll position, so it goes before the view moves.
    m_pRoot->HideDropMarker();
    host->ScrollLine(vertical ? point.y >= inner.top : point.x >= inner.left);
    return DROPEFFECT_NONE;
}

BOOL CPIDropTarget::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint point) {
    // Hidden before the host's handler runs, which may change the index under the marker.
    m_pRoot->HideDropMarker();
    return DoDropAt(*data, point) ? TRUE : FALSE;
}
