/*
 * Builds, sizes, places and paints the boxes of studies and of the series inside them, from
 * records that a box points to and that point back to it. Rebuild makes the child areas from the
 * record and the options; Measure then gives a box's length along the layout for its extent across
 * it, and Layout hands out the same lengths, so the two must be changed together. One code path
 * serves both orientations, with the vertical flag choosing the axis. The toggle, solo and mode
 * commands change the records first and then rebuild, because the areas take their content from
 * the records.
 */
#include "thumbsheet/areas/series.h"

#include "platform/ui/dc.h"
#include "thumbsheet/areas/button.h"
#include "thumbsheet/areas/draw.h"
#include "thumbsheet/areas/framegroup.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/areas/summary.h"
#include "thumbsheet/colortable.h"
#include "thumbsheet/options.h"

#include <vector>

namespace {

// The first range picks a display mode: 50000 gives kModeOne and 50002 the mode two above it. The
// second carries a number: 50003 gives 2 and 50011 gives 10, since OnCommand takes off 50001.
constexpr UINT kModeOneCmd = 50000, kModeAllCmd = 50002, kFirstOneOfNCmd = 50003, kLastOneOfNCmd = 50011;

// Header mode 0 always shows the header, 1 only beside siblings, any other never.
bool HeaderWanted(int mode, int siblings) { return mode == 0 || (mode == 1 && siblings > 1); }

// Makes or removes an area's header; an existing wanted header stays as it is.
void SyncHeaderOf(CPIArea* area, CPIHeader** header, bool wanted, const CString& text, BYTE kind, int count) {
    // Work is done only when the header has to appear or go, so a changed text or count does not
    // reach a header that stays.
    if (wanted == (*header != nullptr)) return;
    *header = nullptr;
    // The caller's pointer is cleared along with the removal, so it cannot be left pointing at the
    // removed header.
    area->RemoveChildren(kAreaHeader);
    if (!wanted) return;
    // The area owns the new header through AddChild; the caller keeps a plain pointer, good only
    // until the next removal.
    auto made = std::make_unique<CPIHeader>(area, text, kind);
    made->SetCount(count);
    *header = static_cast<CPIHeader*>(area->AddChild(std::move(made)));
}

void SetHeaderText(CPIHeader* header, const CString& text) {
    if (!header) return;
    header->SetText(text);
    header->Invalidate();
}

// The box drawn round a part without its own header, and the strip after it.
void PaintBox(CDC* dc, const IPIHost& host, const CRect& r, int strip, bool framed) {
    // The strip is cut from the far end of r: in a vertical layout, with r from 0 to 100 and a
    // strip of 8, the box is 0 to 92 and the gap 92 to 100. The gap is filled even when no frame
    // is drawn.
    const CPIColorTable& colors = host.GetColors();
    CRect box = r, gap = r;
    if (host.IsVertical()) {
        box.bottom -= strip;
        gap.top = box.bottom;
    } else {
        box.right -= strip;
        gap.left = box.right;
    }
    if (framed) NPIDraw::Draw3dRect(dc, box, colors.GetColor(4), colors.GetColor(3));
    dc->FillSolidRect(&gap, colors.GetColor(6));
}

// Places the header across the top (left) of inner and moves inner past it.
void PlaceHeader(CPIHeader* header, CRect* inner, bool vertical) {
    // Without a header inner stays as it is, so callers need not test for one.
    if (!header) return;
    if (vertical) {
        header->PlaceTop(*inner);
        inner->top += header->GetHeight();
    } else {
        header->PlaceLeft(*inner);
        inner->left += header->GetWidth();
    }
}

// The children of the type measured along the layout for the extent across it.
template <class Child>
int SumOfMeasures(const CPIArea& parent, int type, int across, int size, bool vertical) {
    // The cast below relies on the type tag alone, so type must be the one that Child's GetType
    // returns.
    int total = 0;
    std::vector<CPIArea*> children;
    parent.GetChildren(type, &children);
    for (CPIArea* area : children) {
        auto* child = static_cast<Child*>(area);
        total += vertical ? child->MeasureHeight(across, size) : child->MeasureWidth(across, size);
    }
    return total;
}

// The children of the type stacked downward (rightward) inside inner.
template <class Child>
void Stack(const CPIArea& parent, int type, const CRect& inner, int size, bool vertical) {
    // Children are measured again at inner's own extent across the layout. It must equal the
    // extent that Measure used, or the children will not match the length reserved for them.
    int at = vertical ? inner.top : inner.left;
    std::vector<CPIArea*> children;
    parent.GetChildren(type, &children);
    for (CPIArea* area : children) {
        auto* child = static_cast<Child*>(area);
        if (vertical) {
            const int h = child->MeasureHeight(inner.Width(), size);
            child->LayoutVertical(CRect(inner.left, at, inner.right, at + h), size);
            at += h;
        } else {
            const int w = child->MeasureWidth(inner.Height(), size);
            child->LayoutHorizontal(CRect(at, inner.top, at + w, inner.bottom), size);
            at += w;
        }
    }
}

} // namespace

// Series.

CPIAreaSeries::CPIAreaSeries(CPIArea* parent, CPISeriesRec* series) : CPIAreaBox(parent), m_pSeries(series) {
    // The record learns its area here and forgets it in the destructor, so a record should have
    // one living area at a time.
    if (m_pSeries) m_pSeries->SetArea(this);
}

CPIAreaSeries::~CPIAreaSeries() {
    // The pointer is already null if OnRecordGone came first; a record that is gone is not
    // touched.
    if (m_pSeries) m_pSeries->SetArea(nullptr);
    // The children go first: they may ask this area on their way.
    RemoveAllChildren();
}

// Gives null when the series is collapsed or the summary option is off, so callers test the
// result.
CPISummarySeries* CPIAreaSeries::Summary() const { return static_cast<CPISummarySeries*>(FindChild(kAreaSummary)); }

void CPIAreaSeries::SyncHeader() {
    const IPIHost* host = GetHost();
    if (!m_pSeries || !host) return;
    const CPIOptions& options = host->GetOptions();
    // A series without a study counts as a single one: header mode 1 then gives no header, while a
    // study of 3 series gives each a header.
    const CPIStudyRec* study = m_pSeries->GetStudy();
    SyncHeaderOf(this, &m_pHeader, HeaderWanted(options.m_nSeriesHeader, study ? study->GetSeriesCount() : 1),
                 m_pSeries->GetDescription(), CPIHeader::kSeries,
                 options.m_bSeriesCount ? m_pSeries->GetImageCount() : -1);
}

// The old groups and summary go before the checks, so a collapsed series, or one that has lost its
// record, is left without them.
void CPIAreaSeries::Rebuild() {
    RemoveChildren(kAreaFrameGroup);
    RemoveChildren(kAreaSummary);
    SyncHeader();
    const IPIHost* host = GetHost();
    if (!m_pSeries || !host || m_pSeries->IsCollapsed()) return;
    m_pSeries->SelectAllImages(false);
    const CPIOptions& options = host->GetOptions();
    CPISummarySeries* summary = nullptr;
    if (options.m_bSeriesSummary)
        summary = static_cast<CPISummarySeries*>(
            AddChild(std::make_unique<CPISummarySeries>(this, m_pSeries->GetDisplayMode())));
    std::vector<CPIImageRec*> images;
    // A series without images still gets one group, made without an image and without cells.
    if (!m_pSeries->GetImageCount()) {
        AddChild(std::make_unique<CPIAreaFrameGroup>(this, nullptr));
    } else {
        CPIAreaFrameGroup* current = nullptr;
        for (int i = 0; i < m_pSeries->GetImageCount(); ++i) {
            CPIImageRec* image = m_pSeries->GetImage(i);
            // Hidden images are listed too, so a square's position in the summary equals the
            // image's index in the series.
            images.push_back(image);
            // A hidden image does not end the current group: single images on both sides of it
            // share one.
            if (!image->IsVisible()) continue;
            // An image of two or more frames has a group to itself, and single images between such
            // groups are gathered. Visible images of 1, 1, 5 and 1 frames give three groups: two
            // cells, the five-frame image, one cell.
            if (image->GetFrameCount() >= 2) {
                auto* group =
                    static_cast<CPIAreaFrameGroup*>(AddChild(std::make_unique<CPIAreaFrameGroup>(this, image)));
                if (options.m_bMultiFrameSummary) group->AddSummary();
                for (int f = 0; f < image->GetFrameCount(); ++f)
                    if (image->GetFrame(f)->IsVisible()) group->AddFrameCell(image->GetFrame(f));
                // The next single image must open a new group, or it would join one placed before
                // this image and break the series order.
                current = nullptr;
                continue;
            }
            if (!current)
                current = static_cast<CPIAreaFrameGroup*>(AddChild(std::make_unique<CPIAreaFrameGroup>(this, nullptr)));
            // An image without frames has nothing to show in a cell.
            if (CPIFrameRec* first = image->GetFrame(0)) current->AddFrameCell(first);
        }
    }
    if (summary) summary->SetItems(images);
}

void CPIAreaSeries::UpdateDescription() {
    // Only the text changes here; whether there is a header at all is settled by SyncHeader.
    if (m_pSeries) SetHeaderText(m_pHeader, m_pSeries->GetDescription());
}

void CPIAreaSeries::InvalidateSummaries() {
    if (CPISummarySeries* summary = Summary()) summary->Invalidate();
    std::vector<CPIArea*> groups;
    GetChildren(kAreaFrameGroup, &groups);
    for (CPIArea* group : groups) static_cast<CPIAreaFrameGroup*>(group)->InvalidateSummary();
}

int CPIAreaSeries::Measure(int extent, int size, bool vertical) {
    int total = 0;
    // A header replaces the frame. Without one, 4 pixels go along the layout (a border at each end
    // and the 2 pixel strip that Paint clears) and 2 across it, so a vertical box 200 wide
    // measures its children at 198.
    if (m_pHeader) {
        total = vertical ? m_pHeader->GetHeight() : m_pHeader->GetWidth();
    } else {
        total = 4;
        extent -= 2;
    }
    if (const CPISummarySeries* summary = Summary())
        total += vertical ? summary->MeasureVertical(extent) : summary->MeasureHorizontal(extent);
    total += SumOfMeasures<CPIAreaFrameGroup>(*this, kAreaFrameGroup, extent, size, vertical);
    return total;
}

void CPIAreaSeries::Layout(const RECT& rect, int size, bool vertical) {
    SetRect(rect);
    CRect inner = rect;
    PlaceHeader(m_pHeader, &inner, vertical);
    if (!m_pHeader) {
        // The far end is left alone because Stack uses only the start and the extent across. The
        // one pixel steps match the 2 that Measure takes off the extent.
        inner = vertical ? CRect(inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom)
                         : CRect(inner.left + 1, inner.top + 1, inner.right, inner.bottom - 1);
    }
    if (CPISummarySeries* summary = Summary()) {
        // The summary takes its own length from the start of inner, and the groups follow after
        // it.
        if (vertical) {
            summary->LayoutVertical(inner);
            inner.top += summary->MeasureVertical(inner.Width());
        } else {
            summary->LayoutHorizontal(inner);
            inner.left += summary->MeasureHorizontal(inner.Height());
        }
    }
    Stack<CPIAreaFrameGroup>(*this, kAreaFrameGroup, inner, size, vertical);
}

void CPIAreaSeries::Paint(CDC* dc) {
    // A header paints itself; without one the series is boxed.
    const IPIHost* host = GetHost();
    if (m_pHeader || !host) return;
    // The strip of 2 is part of the 4 pixels that Measure adds for a series without a header.
    PaintBox(dc, *host, GetScrolledRect(), 2, true);
}

void CPIAreaSeries::OnCommand(UINT id) {
    if (!m_pSeries) return;
    if (id == kPICmdToggle) {
        m_pSeries->SetCollapsed(!m_pSeries->IsCollapsed());
    } else if (id == kPICmdSolo) {
        // The study's Rebuild replaces its series areas, this one among them, so the command ends
        // here and skips the rebuild below.
        if (GetParent() && GetParent()->GetType() == kAreaStudy)
            static_cast<CPIAreaStudy*>(GetParent())->SoloSeries(this);
        return;
    } else if (id == kPICmdCycleMode) {
        m_pSeries->CycleDisplayMode();
    } else if (id >= kModeOneCmd && id <= kModeAllCmd) {
        m_pSeries->SetDisplayMode(static_cast<int>(id - kModeOneCmd) + kModeOne);
    } else if (id >= kFirstOneOfNCmd && id <= kLastOneOfNCmd) {
        m_pSeries->SetOneOfN(static_cast<int>(id) - 50001);
    } else {
        // Commands not known here go to the base class and cause no rebuild.
        CPIArea::OnCommand(id);
        return;
    }
    RebuildAndRelayout();
}

bool CPIAreaSeries::GetAreaRect(int type, RECT* rect) {
    // Types 3 and 4 are the series and its header, 5 and 6 its summary and the summary's button.
    // On false, rect is not written here.
    if (type == 3) {
        *rect = GetScrolledRect();
        return true;
    }
    if (type == 4) {
        if (!m_pHeader) return false;
        *rect = m_pHeader->GetScrolledRect();
        return true;
    }
    CPISummarySeries* summary = Summary();
    return (type == 5 || type == 6) && summary && summary->GetAreaRect(type, rect);
}

void CPIAreaSeries::FireDisplayMode(const CString& seriesUid, int mode) {
    if (IPIHost* host = GetHost()) host->FireSetSeriesDisplayMode(seriesUid, mode);
}

// Studies.

CPIAreaStudy::CPIAreaStudy(CPIArea* parent, CPIStudyRec* study) : CPIAreaBox(parent), m_pStudy(study) {
    if (m_pStudy) m_pStudy->SetArea(this);
}

// Takes the same steps as the series destructor: the record lets go first, then the children are
// removed while this object is still whole.
CPIAreaStudy::~CPIAreaStudy() {
    if (m_pStudy) m_pStudy->SetArea(nullptr);
    RemoveAllChildren();
}

void CPIAreaStudy::SyncHeader() {
    const IPIHost* host = GetHost();
    if (!m_pStudy || !host) return;
    const CPIOptions& options = host->GetOptions();
    // The siblings of a study are all studies of the host, so mode 1 shows study headers once
    // there are two.
    SyncHeaderOf(this, &m_pHeader, HeaderWanted(options.m_nStudyHeader, host->GetStudyCount()),
                 m_pStudy->GetDescription(), CPIHeader::kStudy,
                 options.m_bStudyCount ? m_pStudy->GetSeriesCount() : -1);
}

void CPIAreaStudy::Rebuild() {
    // The old series areas must go before new ones are made: their destructors set the record's
    // area to null, which would undo the link of a new area.
    RemoveChildren(kAreaSeries);
    SyncHeader();
    if (!m_pStudy || m_pStudy->IsCollapsed()) return;
    m_bAnySeriesHeader = false;
    for (int i = 0; i < m_pStudy->GetSeriesCount(); ++i) {
        auto series = std::make_unique<CPIAreaSeries>(this, m_pStudy->GetSeries(i));
        series->Rebuild();
        // Asked before the move below, which leaves the pointer empty. Measure, Layout and Paint
        // all depend on this flag.
        if (series->GetHeader()) m_bAnySeriesHeader = true;
        AddChild(std::move(series));
    }
}

void CPIAreaStudy::UpdateDescription() {
    if (m_pStudy) SetHeaderText(m_pHeader, m_pStudy->GetDescription());
}

void CPIAreaStudy::SoloSeries(CPIAreaSeries* series) {
    std::vector<CPIArea*> children;
    GetChildren(kAreaSeries, &children);
    // The areas are only used to reach the records; one rebuild after the loop then shows all the
    // changes.
    for (CPIArea* child : children)
        if (CPISeriesRec* record = static_cast<CPIAreaSeries*>(child)->GetSeries())
            record->SetCollapsed(child != series);
    RebuildAndRelayout();
}

int CPIAreaStudy::Measure(int extent, int size, bool vertical) {
    int total = 0;
    // The frame takes a pixel on each side, so 2 along the layout and 2 across it.
    if (Framed()) {
        total = 2;
        extent -= 2;
    }
    if (m_pHeader) total += vertical ? m_pHeader->GetHeight() : m_pHeader->GetWidth();
    if (FindChild(kAreaSeries)) {
        // A study header alone is not boxed round its series.
        if (!m_bAnySeriesHeader && m_pHeader) {
            total -= 2;
            extent += 2;
        }
        total += SumOfMeasures<CPIAreaSeries>(*this, kAreaSeries, extent, size, vertical);
    }
    return total + kPIStudyGap;
}

void CPIAreaStudy::Layout(const RECT& rect, int size, bool vertical) {
    SetRect(rect);
    CRect inner = rect;
    if (Framed()) inner.DeflateRect(1, 1);
    PlaceHeader(m_pHeader, &inner, vertical);
    // Follows the same case in Measure: from a top of 0 and a header 20 high, inner's top goes to
    // 1, then 21, then back to 20, and its sides return to those of rect.
    if (FindChild(kAreaSeries) && !m_bAnySeriesHeader && m_pHeader) inner.InflateRect(1, 1);
    Stack<CPIAreaSeries>(*this, kAreaSeries, inner, size, vertical);
}

void CPIAreaStudy::Paint(CDC* dc) {
    // Unlike a series, a study is framed even when it has a header, and the gap after it is
    // cleared in either case.
    if (const IPIHost* host = GetHost()) PaintBox(dc, *host, GetScrolledRect(), kPIStudyGap, Framed());
}

void CPIAreaStudy::OnCommand(UINT id) {
    if (!m_pStudy) return;
    if (id == kPICmdToggle) {
        m_pStudy->SetCollapsed(!m_pStudy->IsCollapsed());
        RebuildAndRelayout();
    } else if (id == kPICmdSolo && GetParent()) {
        // The whole index shows this study alone.
        std::vector<CPIArea*> studies;
        // The collapse state is set on the records of all sibling studies before the parent
        // rebuilds once. That call comes last, as it may replace this area.
        GetParent()->GetChildren(kAreaStudy, &studies);
        for (CPIArea* area : studies)
            if (CPIStudyRec* record = static_cast<CPIAreaStudy*>(area)->GetStudy()) record->SetCollapsed(area != this);
        GetParent()->RebuildAndRelayout();
    }
}

bool CPIAreaStudy::GetAreaRect(int type, RECT* rect) {
    if (type == 1) {
        *rect = GetScrolledRect();
        return true;
    }
    // Type 2 is the study's header; without one the answer is false and rect keeps its value.
    if (type != 2 || !m_pHeader) return false;
    *rect = m_pHeader->GetScrolledRect();
    return true;
}
