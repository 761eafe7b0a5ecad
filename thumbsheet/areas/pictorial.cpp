/*
 * Keeps the study records and the area tree built from them side by side: content operations find
 * a record by UID and change it, and structural removals then go through Restructure, which builds
 * new areas from the records. Layout searches for a thumbnail size by measuring all studies at
 * trial sizes, then places them one after another and reports to the host. The zoom window and
 * drop marker work on top of the tree, finding their cell by hit test. Areas point at records and
 * the zoom at an area, so the order of teardown matters.
 */
#include "thumbsheet/areas/pictorial.h"

#include "basecraft/strutil.h"
#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"
#include "thumbsheet/areas/cell.h"
#include "thumbsheet/areas/framegroup.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/areas/series.h"
#include "thumbsheet/areas/zoom.h"
#include "thumbsheet/colortable.h"
#include "thumbsheet/numtext.h"
#include "thumbsheet/options.h"
#include "thumbsheet/records.h"

#include <algorithm>

namespace {

// Lower bound for the configured minimum: an option value of 0 or 5 still starts the size search
// at 8.
constexpr int kMinThumbSize = 8;
constexpr int kDropMarkerWidth = 10;

RG<CString> Cut(const CString& text, const wchar_t* separator) {
    RG<CString> pieces;
    NGStrUtil::Split(&pieces, text, separator);
    return pieces;
}

// The cast is unchecked, so the caller has to name the area class that belongs to the kind of
// record passed. A null record and a record without an area both give null.
template <class Area>
Area* AreaOf(auto* record) {
    return record ? static_cast<Area*>(record->GetArea()) : nullptr;
}

// The first area of the subtree that satisfies the test.
template <class Test>
CPIArea* FindArea(CPIArea* area, const Test& test) {
    // The area itself is tested before its children, so the search runs depth first in tree order
    // and a parent wins over its descendants.
    if (test(area)) return area;
    for (const auto& child : area->GetChildren())
        if (CPIArea* found = FindArea(child.get(), test)) return found;
    return nullptr;
}

} // namespace

// The host is borrowed and is called without a null check throughout, so it must be non-null and
// stay alive as long as the tree is in use.
CPIPictorial::CPIPictorial(IPIHost* host) : CPIArea(nullptr), m_pHost(host) {}

CPIPictorial::~CPIPictorial() {
    // The zoom window refers to a cell of the tree, so it goes before the areas do. Left to the
    // base class, the children would be released only after this class's members, the records
    // among them, were already destroyed.
    m_pZoom.reset();
    // The areas refer to the records: they go first.
    RemoveAllChildren();
    m_studies.clear();
}

// Layout.

void CPIPictorial::Resize(int cx, int cy) {
    // A square window counts as vertical: 400 x 400 gives true, 401 x 400 gives false.
    const bool vertical = cy >= cx;
    // The host has to know the orientation before Layout starts, since the fonts follow it and the
    // host is what areas ask for both.
    m_pHost->SetVertical(vertical);
    Layout(cx, cy, vertical);
}

void CPIPictorial::Relayout() {
    CWnd* wnd = m_pHost->GetWindow();
    // Without a window there is no client area to fit, so the previous rectangles and thumbnail
    // size stay as they are.
    if (!wnd || !wnd->GetSafeHwnd()) return;
    CRect client;
    wnd->GetClientRect(&client);
    Layout(client.Width(), client.Height(), m_pHost->IsVertical());
    wnd->Invalidate(TRUE);
}

void CPIPictorial::Rebuild() {
    // Only study areas are removed; the records stay and are the source for the new ones.
    RemoveChildren(kAreaStudy);
    for (const auto& study : m_studies) {
        auto area = std::make_unique<CPIAreaStudy>(this, study.get());
        area->Rebuild();
        AddChild(std::move(area));
    }
    // The new areas get their places here. While the host has no window this returns early and
    // they remain without a layout.
    Relayout();
}

// Measures the length of all studies along the scrolling direction for a trial size, without
// placing anything. The parameter across is the fixed side: the width in a vertical layout, the
// height in a horizontal one. With no studies the result is -kPIStudyGap, which is why Layout
// clamps its own sum at 0.
int CPIPictorial::ContentExtent(int across, int size, bool vertical) {
    int total = 0;
    std::vector<CPIArea*> studies;
    GetChildren(kAreaStudy, &studies);
    for (CPIArea* area : studies) {
        auto* study = static_cast<CPIAreaStudy*>(area);
        total += vertical ? study->MeasureHeight(across, size) : study->MeasureWidth(across, size);
    }
    // No gap after the last study.
    return total - kPIStudyGap;
}

// Searches with a step that halves, rounded up, moving up from a size that fits and down from one
// that does not. With lo 8, hi 100 and sizes up to 60 fitting, it tries 8, 54, 77, 65, 59, 62 and
// 60, and returns 60. This relies on the content growing with the thumbnail size.
int CPIPictorial::ThumbSizeVertical(int width, int height) {
    const int hi = std::min(width, height);
    const int lo = std::max(m_pHost->GetOptions().m_nMinThumbnailSize, kMinThumbSize);
    // No room to search: the minimum is returned untested, and Layout finds out whether it needs a
    // scroll bar.
    if (lo >= hi) return lo;
    int best = lo, cur = lo, step = hi - lo;
    while (step != 1) {
        step = (step + 1) / 2;
        if (ContentExtent(width, cur, true) > height) {
            // The first trial is the minimum itself. If even that is too tall, no search can help
            // and the content will scroll.
            if (cur == lo) return lo;
            cur -= step;
        } else {
            best = cur;
            cur += step;
        }
    }
    return best;
}

// Plain bisection: lo moves up to each middle that fits, hi down to each that does not. With lo 8,
// hi 100 and sizes up to 60 fitting, the middles are 54, 77, 65, 59, 62, 60 and 61, and the result
// is 60. If no middle fits, the minimum comes back untested.
int CPIPictorial::ThumbSizeHorizontal(int width, int height) {
    int hi = std::min(width, height);
    int lo = std::max(m_pHost->GetOptions().m_nMinThumbnailSize, kMinThumbSize);
    // Halving between the bounds even when the window is below the minimum.
    for (int round = 0; round < 16; ++round) {
        // The bounds may be crossed here: with hi 40 and lo 64 the middle is 52, and the loop ends
        // after that one round, returning 52 if it fits and 64 if not.
        const int mid = (hi + lo) / 2;
        if (ContentExtent(height, mid, false) > width)
            hi = mid;
        else
            lo = mid;
        // Neighbouring bounds end the search; without this test the middle would equal lo and the
        // remaining rounds would repeat the same measurement.
        if (hi - lo < 2) break;
    }
    return lo;
}

void CPIPictorial::Layout(int width, int height, bool vertical) {
    // The size is chosen for the full window and kept even if a scroll bar then narrows the side
    // across; only the studies' extents are measured again.
    const int size = vertical ? ThumbSizeVertical(width, height) : ThumbSizeHorizontal(width, height);
    // A scroll bar is coming: its room is taken from the side across.
    if (vertical && ContentExtent(width, size, true) > height) width -= GetSystemMetrics(SM_CXVSCROLL);
    if (!vertical && ContentExtent(height, size, false) > width) height -= GetSystemMetrics(SM_CYHSCROLL);
    int at = 0;
    std::vector<CPIArea*> studies;
    GetChildren(kAreaStudy, &studies);
    for (CPIArea* area : studies) {
        auto* study = static_cast<CPIAreaStudy*>(area);
        if (vertical) {
            // Measured again rather than reused from the search, because width may have shrunk by
            // the scroll bar and the cells may wrap differently.
            const int h = study->MeasureHeight(width, size);
            study->LayoutVertical(CRect(0, at, width, at + h), size);
            at += h;
        } else {
            const int w = study->MeasureWidth(height, size);
            study->LayoutHorizontal(CRect(at, 0, at + w, height), size);
            at += w;
        }
    }
    // Each study's extent includes the gap behind it. The root's rectangle leaves out the last
    // one, so the scroll range does not end in empty space.
    const int content = std::max(0, at - kPIStudyGap);
    SetRect(vertical ? CRect(0, 0, width, content) : CRect(0, 0, content, height));
    m_size = size;
    // Comes last, because the host takes the scroll range from the rectangle set just above.
    m_pHost->ContentLaidOut();
}

// Both force an orientation for this one layout. The host is not told and nothing is invalidated,
// so a later Relayout goes back to the host's orientation.
void CPIPictorial::LayoutVertical(int width, int height) { Layout(width, height, true); }
void CPIPictorial::LayoutHorizontal(int width, int height) { Layout(width, height, false); }

// Hit tests and the drop marker.

CPIAreaFrame* CPIPictorial::HitTestCell(int x, int y) {
    CPIArea* area = HitTest(x, y);
    return area && area->GetType() == kAreaFrame ? static_cast<CPIAreaFrame*>(area) : nullptr;
}

CPIAreaFrameGroup* CPIPictorial::HitTestGroup(int x, int y) {
    CPIArea* area = HitTest(x, y);
    // A hit on a cell is raised to its parent, while a hit on a free place of the grid already
    // yields the group. Both therefore lead to the same group.
    if (area && area->GetType() == kAreaFrame) area = area->GetParent();
    return area && area->GetType() == kAreaFrameGroup ? static_cast<CPIAreaFrameGroup*>(area) : nullptr;
}

void CPIPictorial::InvalidateClient(const CRect& r) {
    CWnd* wnd = m_pHost->GetWindow();
    // FALSE keeps the background from being erased before the repaint, which would flicker as the
    // marker follows the mouse.
    if (wnd && wnd->GetSafeHwnd()) wnd->InvalidateRect(&r, FALSE);
}

// A cell is asked first, since HitTestGroup would also answer for a point over a cell and the
// marker would then be placed by the group instead.
void CPIPictorial::ShowDropMarker(int x, int y) {
    CRect r;
    if (CPIAreaFrame* cell = HitTestCell(x, y))
        r = cell->GetDropMarkerRect(x, y, kDropMarkerWidth);
    else if (CPIAreaFrameGroup* group = HitTestGroup(x, y))
        r = group->GetDropMarkerRect(x, y, kDropMarkerWidth);
    else
        return;
    // The flag is tested along with the rectangle because HideDropMarker leaves m_marker
    // unchanged; a hidden marker must reappear even at its old place.
    if (m_bMarker && r == m_marker) return;
    // The old place is invalidated before m_marker is overwritten, otherwise the marker's former
    // image would stay on the screen.
    if (m_bMarker) InvalidateClient(m_marker);
    m_marker = r;
    InvalidateClient(m_marker);
    m_bMarker = true;
}

void CPIPictorial::HideDropMarker() {
    if (!m_bMarker) return;
    InvalidateClient(m_marker);
    m_bMarker = false;
}

void CPIPictorial::PaintOverlay(CDC* dc) {
    if (!m_bMarker) return;
    // An I-beam: a bar across the top and the bottom, a narrower stem between.
    const CRect& m = m_marker;
    // The height is split into three equal bands by integer division: a marker 100 high gets bands
    // of 33 rows starting at 0, 33 and 66. With a width of 10 the stem is 4 wide, set in by 3 on
    // either side.
    const int t = m.Height() / 3;
    const COLORREF color = m_pHost->GetColors().GetColor(m_pHost->GetOptions().m_bHighlightColor1 ? 1 : 0);
    dc->FillSolidRect(m.left, m.top, m.Width(), t, color);
    dc->FillSolidRect(m.left + 3, m.top + t, m.Width() - 6, t, color);
    dc->FillSolidRect(m.left, m.top + 2 * t, m.Width(), t, color);
}

// The zoom window.

CRect CPIPictorial::GetZoomRect(CPIAreaFrame* cell, int size) const {
    // The scrolled rectangle is used since the point is converted to screen coordinates next, and
    // those know nothing of the content's scroll position.
    const CRect r = cell->GetScrolledRect();
    CPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (CWnd* wnd = m_pHost->GetWindow(); wnd && wnd->GetSafeHwnd()) wnd->ClientToScreen(&at);
    MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
    // If the point lies on no monitor, the null result skips the adjustment and the rectangle
    // stays where the cell put it.
    if (HMONITOR monitor = MonitorFromPoint(at, MONITOR_DEFAULTTONULL); monitor && GetMonitorInfo(monitor, &info)) {
        // On a monitor from 0 to 1920, a zoom of 512 at x 1700 moves back to 1408. The left and
        // top limits are applied last, so a zoom larger than the monitor keeps its top-left corner
        // visible.
        at.x = std::max<LONG>(info.rcMonitor.left, std::min<LONG>(at.x, info.rcMonitor.right - size));
        at.y = std::max<LONG>(info.rcMonitor.top, std::min<LONG>(at.y, info.rcMonitor.bottom - size));
    }
    return CRect(at.x, at.y, at.x + size, at.y + size);
}

void CPIPictorial::StartZoom(int x, int y) {
    CPIAreaFrame* cell = HitTestCell(x, y);
    // An open zoom is left alone here, even over another cell; MoveZoom is the way to change its
    // cell.
    if (m_pZoom || !cell) return;
    m_pZoom = std::make_unique<CPIZoomWnd>(m_pHost);
    // Without a window of its own the zoom still takes its picture.
    if (m_pZoom->CreateZoom(m_pHost->GetWindow(), GetZoomRect(cell, m_pHost->GetOptions().m_nZoomSize)))
        m_pZoom->ShowWindow(SW_SHOWNOACTIVATE);
    m_pZoom->SetArea(cell);
}

void CPIPictorial::MoveZoom(int x, int y) {
    CPIAreaFrame* cell = HitTestCell(x, y);
    // Moving within the same cell does nothing, and over a place without a cell the zoom keeps
    // showing its last one.
    if (!m_pZoom || !cell || cell == m_pZoom->GetArea()) return;
    m_pZoom->SetArea(cell);
    // A zoom whose window could not be created still changes its cell; there is just nothing to
    // move.
    if (m_pZoom->GetSafeHwnd()) {
        const CRect r = GetZoomRect(cell, m_pHost->GetOptions().m_nZoomSize);
        m_pZoom->MoveWindow(&r, TRUE);
    }
}

void CPIPictorial::EndZoom() { m_pZoom.reset(); }

void CPIPictorial::ForgetArea(CPIArea* area) {
    // Called for areas while the tree is being taken down too; by the time of the destructor's
    // removal m_pZoom is already null.
    if (m_pZoom) m_pZoom->ForgetArea(area);
}

// Selection.

void CPIPictorial::SetAllSelected(bool selected) {
    for (const auto& study : m_studies) study->SelectAllImages(selected);
}

void CPIPictorial::SelectRange(CPIImageRec* anchor, CPIImageRec* image) {
    // The walk passes through three states, so the two ends may come in either order: for images
    // A, B, C, D a range from D to B starts at B and ends at D. Images outside the range keep
    // their selection, so a caller wanting only the range must clear first.
    enum { kBefore, kInside, kAfter } state = kBefore;
    for (const auto& study : m_studies)
        for (int s = 0; s < study->GetSeriesCount(); ++s) {
            const CPISeriesRec* series = study->GetSeries(s);
            for (int i = 0; i < series->GetImageCount() && state != kAfter; ++i) {
                CPIImageRec* current = series->GetImage(i);
                const bool edge = current == anchor || current == image;
                if (state == kBefore && !edge) continue;
                // An invisible image is not selected but can still open or close the range,
                // because the state changes below do not depend on visibility.
                if (current->IsVisible()) current->SetSelected(true);
                // When both ends are the same image, the range closes at once; going on to kInside
                // would select everything after it.
                if (state == kBefore)
                    state = anchor == image ? kAfter : kInside;
                else if (edge)
                    state = kAfter;
            }
        }
}

void CPIPictorial::CancelPendingRequests() {
    for (const auto& study : m_studies) study->CancelRequests();
}

// Look-ups.

CPIStudyRec* CPIPictorial::FindStudy(const CString& uid) const {
    for (const auto& study : m_studies)
        if (study->GetUid() == uid) return study.get();
    return nullptr;
}

CPISeriesRec* CPIPictorial::FindSeries(const CString& uid) const {
    for (const auto& study : m_studies)
        if (CPISeriesRec* series = study->FindSeries(uid)) return series;
    return nullptr;
}

CPIImageRec* CPIPictorial::FindImage(const CString& uid) const {
    for (const auto& study : m_studies)
        if (CPIImageRec* image = study->FindImage(uid)) return image;
    return nullptr;
}

CPIFrameRec* CPIPictorial::FindFrame(const CString& imageUid, int number) const {
    const CPIImageRec* image = FindImage(imageUid);
    return image ? image->FindFrame(number) : nullptr;
}

// Content operations.

void CPIPictorial::Restructure() {
    // The anchor is a raw pointer to an image record that the change may have destroyed, so a
    // later Shift-click must not start from it.
    m_pHost->GetMouseState().anchor = nullptr;
    RebuildAndRelayout();
}

bool CPIPictorial::AddStudy(const CString& studyUid, const CString& description) {
    // A known UID is refused and the existing study keeps its description. A new study is only
    // recorded here; it gets an area at the next Rebuild.
    if (FindStudy(studyUid)) return false;
    m_studies.push_back(std::make_unique<CPIStudyRec>(studyUid, description));
    return true;
}

bool CPIPictorial::AddSeries(const CString& studyUid, const CString& seriesUid, const CString& description) {
    CPIStudyRec* study = FindStudy(studyUid);
    return study && study->AddSeries(seriesUid, description);
}

bool CPIPictorial::AddImages(const CString& seriesUid, const CString& imageUids, int frameCount, const CString& frames,
                             const CString& descriptions) {
    CPISeriesRec* series = FindSeries(seriesUid);
    if (!series) return false;
    const RG<CString> uids = Cut(imageUids, L"\\"), texts = Cut(descriptions, L"\\");
    // Descriptions are matched to UIDs by position. With three UIDs and two descriptions the third
    // image gets an empty text, and surplus descriptions are ignored.
    for (int i = 0; i < uids.GetSize(); ++i)
        series->AddImage(uids.GetAt(i), frameCount, frames, i < texts.GetSize() ? texts.GetAt(i) : CString());
    return true;
}

void CPIPictorial::ClearAll() {
    RemoveChildren(kAreaStudy);
    m_studies.clear();
    Restructure();
}

bool CPIPictorial::ClearStudy(const CString& studyUid) {
    CPIStudyRec* study = FindStudy(studyUid);
    if (!study) return false;
    // Only the series go. The study record stays and can still be found and filled again, unlike
    // after RemoveStudy.
    study->RemoveAllSeries();
    Restructure();
    return true;
}

bool CPIPictorial::ClearSeries(const CString& seriesUid) {
    CPISeriesRec* series = FindSeries(seriesUid);
    if (!series) return false;
    // The emptied series stays in its study and keeps its UID, so AddImages can fill it again.
    series->RemoveAllImages();
    Restructure();
    return true;
}

bool CPIPictorial::RemoveStudy(const CString& studyUid) {
    const auto it = std::find_if(m_studies.begin(), m_studies.end(),
                                 [&](const auto& study) { return study->GetUid() == studyUid; });
    if (it == m_studies.end()) return false;
    m_studies.erase(it);
    Restructure();
    return true;
}

bool CPIPictorial::RemoveSeries(const CString& seriesUid) {
    for (const auto& study : m_studies)
        if (study->RemoveSeries(seriesUid)) {
            Restructure();
            return true;
        }
    return false;
}

bool CPIPictorial::SelectImages(const CString& list, bool select) {
    // The host clears the selection with an empty list before it selects anew.
    if (list.IsEmpty() && !select) SetAllSelected(false);
    // An empty list with select true changes nothing. Unknown UIDs and malformed entries are
    // passed over, and the result is true all the same.
    const RG<CString> entries = Cut(list, L",");
    for (int i = 0; i < entries.GetSize(); ++i) {
        const RG<CString> pieces = Cut(entries.GetAt(i), L"/");
        if (pieces.GetSize() < 1 || pieces.GetSize() > 2) continue;
        if (CPIImageRec* image = FindImage(pieces.GetAt(0))) image->SetSelected(select);
    }
    return true;
}

CString CPIPictorial::GetSelectedImages() const {
    RG<CString> list;
    for (const auto& study : m_studies) study->AppendSelectedImages(&list);
    return NGStrUtil::Join(list, L",");
}

bool CPIPictorial::HighlightFrames(const CString& list, bool highlight) {
    const RG<CString> entries = Cut(list, L",");
    for (int i = 0; i < entries.GetSize(); ++i) {
        const RG<CString> pieces = Cut(entries.GetAt(i), L"/");
        if (pieces.IsEmpty()) continue;
        const CString& uid = pieces.GetAt(0);
        // A UID without a frame is tried as an image first and as a series second, so the image
        // wins if both carry the same UID.
        if (pieces.GetSize() == 1) {
            if (CPIImageRec* image = FindImage(uid)) {
                if (CPIFrameRec* first = image->GetFrame(0)) first->SetHighlighted(highlight);
                continue;
            }
            if (CPISeriesRec* series = FindSeries(uid)) {
                series->SetHighlighted(highlight);
                continue;
            }
        }
        // A bare UID arrives here only when it matched neither image nor series; FindFrame then
        // finds no image, and the entry is skipped.
        const int number = pieces.GetSize() == 2 ? NPIText::LeadingInt(pieces.GetAt(1)) : 0;
        if (CPIFrameRec* frame = FindFrame(uid, number)) frame->SetHighlighted(highlight);
    }
    return true;
}

CString CPIPictorial::GetHighlightedFrames() const {
    RG<CString> list;
    for (const auto& study : m_studies) study->AppendHighlighted(&list);
    return NGStrUtil::Join(list, L",");
}

// The result says whether the UID was found, not whether anything changed; the other setters below
// follow the same rule.
bool CPIPictorial::SetStudyCollapsed(const CString& studyUid, bool collapsed) {
    CPIStudyRec* study = FindStudy(studyUid);
    if (study) study->SetCollapsed(collapsed);
    return study != nullptr;
}

bool CPIPictorial::SetSeriesCollapsed(const CString& seriesUid, bool collapsed) {
    CPISeriesRec* series = FindSeries(seriesUid);
    if (series) series->SetCollapsed(collapsed);
    return series != nullptr;
}

bool CPIPictorial::SetSeriesDisplayMode(const CString& seriesUid, int mode) {
    CPISeriesRec* series = FindSeries(seriesUid);
    if (series) series->SetDisplayMode(mode);
    return series != nullptr;
}

bool CPIPictorial::SetMultiFrameDisplayMode(const CString& imageUid, int mode) {
    CPIImageRec* image = FindImage(imageUid);
    if (image) image->SetDisplayMode(mode);
    return image != nullptr;
}

int CPIPictorial::GetSeriesDisplayMode(const CString& seriesUid) const {
    const CPISeriesRec* series = FindSeries(seriesUid);
    return series ? series->GetDisplayMode() : -1;
}

int CPIPictorial::GetMultiFrameDisplayMode(const CString& imageUid) const {
    const CPIImageRec* image = FindImage(imageUid);
    return image ? image->GetDisplayMode() : -1;
}

bool CPIPictorial::SetStudyDescription(const CString& studyUid, const CString& text) {
    CPIStudyRec* study = FindStudy(studyUid);
    if (study) study->SetDescription(text);
    return study != nullptr;
}

bool CPIPictorial::SetSeriesDescription(const CString& seriesUid, const CString& text) {
    CPISeriesRec* series = FindSeries(seriesUid);
    if (series) series->SetDescription(text);
    return series != nullptr;
}

CString CPIPictorial::GetStudiesInPictorial() const {
    RG<CString> list;
    for (const auto& study : m_studies) list.Add(study->GetUid());
    return NGStrUtil::Join(list, L",");
}

CString CPIPictorial::GetSeriesInStudy(const CString& studyUid) const {
    RG<CString> list;
    // An unknown study and a study without series both give the empty list, so the result cannot
    // tell them apart.
    if (const CPIStudyRec* study = FindStudy(studyUid))
        for (int i = 0; i < study->GetSeriesCount(); ++i) list.Add(study->GetSeries(i)->GetUid());
    return NGStrUtil::Join(list, L",");
}

CString CPIPictorial::GetImagesInSeries(const CString& seriesUid) const {
    RG<CString> list;
    if (const CPISeriesRec* series = FindSeries(seriesUid))
        for (int i = 0; i < series->GetImageCount(); ++i) list.Add(series->GetImage(i)->GetUid());
    return NGStrUtil::Join(list, L",");
}

int CPIPictorial::GetImageFrameCount(const CString& imageUid) const {
    const CPIImageRec* image = FindImage(imageUid);
    return image ? image->GetFrameCount() : -1;
}

bool CPIPictorial::SetThumbnail(const CString& imageUid, int frame, std::unique_ptr<std::vector<BYTE>> bytes,
                                int type) {
    // A zoom picture never falls through to the frame's thumbnail. With no zoom open the bytes are
    // not moved on and are freed when the parameter goes out of scope.
    if (type == 1) return m_pZoom && m_pZoom->SetZoomPicture(imageUid, frame, std::move(bytes));
    // The frame is looked up at delivery, so a picture arriving for an image removed in the
    // meantime finds no record and is dropped.
    CPIFrameRec* record = FindFrame(imageUid, frame);
    return record && record->SetThumbnail(std::move(bytes));
}

// The type decides what the UID names: 1 and 2 a study, 3 to 6 a series, 7 and 8 a multi-frame
// image, 9 a single frame. The area found then works out the rectangle for that type itself.
bool CPIPictorial::GetAreaRect(const CString& uid, int type, RECT* rect) {
    CPIArea* area = nullptr;
    if (type == 1 || type == 2) {
        area = AreaOf<CPIAreaStudy>(FindStudy(uid));
    } else if (type >= 3 && type <= 6) {
        area = AreaOf<CPIAreaSeries>(FindSeries(uid));
    } else if (type == 7 || type == 8) {
        const CPIImageRec* image = FindImage(uid);
        // Single-frame images share a group with others, so only an image with two or more frames
        // has a group of its own to report.
        if (!image || image->GetFrameCount() < 2) return false;
        const CPIFrameRec* first = image->GetFrame(0);
        // The group is reached through the cell of the image's first frame. If that frame has no
        // cell in the tree, the call returns false.
        area = FindArea(this, [&](CPIArea* a) {
            return a->GetType() == kAreaFrame && static_cast<CPIAreaFrame*>(a)->GetFrame() == first;
        });
        area = area ? area->GetParent() : nullptr;
    } else if (type == 9) {
        const RG<CString> entries = Cut(uid, L",");
        // Exactly one frame can be asked for; a comma-separated list is refused instead of
        // answering for its first entry.
        if (entries.GetSize() != 1) return false;
        const RG<CString> pieces = Cut(entries.GetAt(0), L"/");
        if (pieces.GetSize() < 1 || pieces.GetSize() > 2) return false;
        const CPIFrameRec* frame =
            FindFrame(pieces.GetAt(0), pieces.GetSize() == 2 ? NPIText::LeadingInt(pieces.GetAt(1)) : 0);
        if (!frame) return false;
        area = FindArea(this, [&](CPIArea* a) {
            return a->GetType() == kAreaFrame && static_cast<CPIAreaFrame*>(a)->GetFrame() == frame;
        });
    }
    // Covers a type outside 1 to 9 as well as a record with no area: both leave area null and give
    // false without touching rect.
    return area && area->GetAreaRect(type, rect);
}
