/*
 * Connects one frame record to its place on screen. The constructor registers the cell with the
 * record, which can then ask it to repaint, request a thumbnail or let go of the record. Painting
 * goes from background through picture, border and caption to the mark, reusing a scaled copy of
 * the picture. Mouse handlers share the host's CPIMouseState: a press stores its point there, and
 * later moves measure from it to start a drag or windowing. Results leave as host events, while
 * menu commands the cell doesn't handle go on through CPIArea::OnCommand.
 */
#include "thumbsheet/areas/cell.h"

#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "thumbsheet/areas/draw.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/colortable.h"
#include "thumbsheet/localisation.h"
#include "thumbsheet/options.h"

#include <algorithm>
#include <cstdlib>

namespace NPIDrag {

// The zero is counted in the string's size, so it travels with the data: "abc" gives four bytes.
// ReadText in drop.cpp looks for it to find the end of the text.
std::string Payload(const CString& text) {
    std::string bytes = text.ToUtf8();
    bytes.push_back('\0');
    return bytes;
}

} // namespace NPIDrag

namespace {

// Each menu holds two radio groups in one run of ids: first to modes, then modes + 1 to last. For
// a series these are 50000 to 50002 and 50003 to 50011. The image ids must agree with the ones
// CPIAreaFrameGroup::OnCommand tests.
constexpr UINT kSeriesMenuFirst = 50000, kSeriesMenuModes = 50002, kSeriesMenuLast = 50011;
constexpr UINT kImageMenuFirst = 50012, kImageMenuModes = 50014, kImageMenuLast = 50023;
constexpr int kDragDistance = 3;

// Tests each axis by itself: from (10, 10), a move to (13, 13) is still a click, while (14, 10) is
// a drag.
bool MovedFar(CPoint from, int x, int y) {
    return std::abs(x - from.x) > kDragDistance || std::abs(y - from.y) > kDragDistance;
}

} // namespace

// The record keeps a pointer to this cell from here on, so the destructor has to take it back.
CPIAreaFrame::CPIAreaFrame(CPIArea* parent, CPIFrameRec* frame) : CPIArea(parent), m_pFrame(frame) {
    if (m_pFrame) m_pFrame->SetArea(this);
}

// If the record went first, OnRecordGone has set m_pFrame to null and there is nothing to detach
// from.
CPIAreaFrame::~CPIAreaFrame() {
    if (m_pFrame) m_pFrame->SetArea(nullptr);
}

// Goes through Image(), which dereferences m_pFrame, so callers check the frame first. The same
// holds for StudyUid.
const CString& CPIAreaFrame::SeriesUid() const { return Image()->GetSeries()->GetUid(); }

const CString& CPIAreaFrame::StudyUid() const { return Image()->GetSeries()->GetStudy()->GetUid(); }

bool CPIAreaFrame::RequestsThumbnails() const {
    const IPIHost* host = GetHost();
    return host && host->GetOptions().m_bRequestThumbnails;
}

// The image is named by its study, series and image UIDs joined with semicolons; the frame number
// goes separately.
void CPIAreaFrame::RequestThumbnail(int width, int height) {
    if (IPIHost* host = GetHost())
        host->FireRequestThumbnail(StudyUid() + L";" + SeriesUid() + L";" + Image()->GetUid(), m_pFrame->GetNumber(),
                                   width, height, 0);
}

bool CPIAreaFrame::GetAreaRect(int type, RECT* rect) {
    if (type != 9) return false;
    *rect = GetScrolledRect();
    return true;
}

// Painting.

int CPIAreaFrame::GetCaptionHeight(CDC* dc) {
    // Without a host there is no font to measure with, so the caption counts as absent. The old
    // font is put back because the caller goes on using the same device context.
    IPIHost* host = GetHost();
    if (!m_pFrame || m_pFrame->GetCaption().IsEmpty() || !host) return 0;
    CFont* old = dc->SelectObject(host->GetFont(kFontNormal));
    const int height = dc->GetTextExtent(m_pFrame->GetCaption()).cy;
    dc->SelectObject(old);
    return height;
}

void CPIAreaFrame::Paint(CDC* dc) {
    IPIHost* host = GetHost();
    if (!host) return;
    const CRect cell = GetScrolledRect();
    // The caption's height comes off the picture's box, and two more pixels leave room for the
    // border. In a very small cell w or h can drop to zero or below, and PaintPicture then draws
    // nothing.
    const int caption = GetCaptionHeight(dc);
    const int w = cell.Width() - 2, h = cell.Height() - caption - 2;
    // Filled as a rectangle without outline fills it: its right and bottom edges stay.
    dc->FillSolidRect(cell.left, cell.top, cell.Width() - 1, cell.Height() - 1, RGB(0, 0, 0));
    if (m_pFrame) {
        m_pFrame->GetThumbnail(w, h);
        PaintPicture(dc, cell.left, cell.top, w, h);
    }
    PaintBorder(dc, cell);
    PaintCaption(dc, cell);
    // The mark comes last so that picture, border and caption can't cover it. The null brush
    // leaves the picture visible inside the rectangle, and RestoreDC deselects the pen before the
    // pen is destroyed at the end of the block.
    if (IsMarked()) {
        const bool selected = Image()->IsSelected();
        const int saved = dc->SaveDC();
        CPen pen(selected ? PS_DASH : PS_SOLID, 2,
                 host->GetColors().GetColor(host->GetOptions().m_bHighlightColor1 ? 1 : 0));
        dc->SelectObject(&pen);
        dc->SelectNullBrush();
        dc->SetBkColor(RGB(0, 0, 0));
        dc->Rectangle(cell.left + 3, cell.top + 3, cell.right - 2, cell.bottom - 2);
        dc->RestoreDC(saved);
    }
}

void CPIAreaFrame::PaintPicture(CDC* dc, int left, int top, int width, int height) {
    if (!m_pFrame->HasPicture() || width <= 0 || height <= 0) return;
    const CRect at = NPIDraw::FittedRect(m_pFrame->GetPictureSize(), left, top, width, height);
    if (at.IsRectEmpty()) return;
    // The copy is remade when there is none, when the record's picture number has changed or when
    // the fitted size differs. A cell that only moved, as when scrolling, reuses it.
    if (!m_scaled || m_scaledFrom != m_pFrame->GetPictureNumber() || !(m_scaled->GetSize() == at.Size())) {
        // The full picture is read from the frame's bytes only for the copy.
        const std::unique_ptr<CBitmap> picture = m_pFrame->ReadPicture();
        m_scaled = std::make_unique<CBitmap>();
        m_scaledFrom = m_pFrame->GetPictureNumber();
        if (!NPIDraw::MakeScaled(picture.get(), at.Width(), at.Height(), COLORONCOLOR, m_scaled.get())) {
            // Dropping the failed bitmap makes the next paint try again instead of copying an
            // unfinished one.
            m_scaled.reset();
            return;
        }
    }
    CDC memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(m_scaled.get());
    dc->BitBlt(at.left, at.top, at.Width(), at.Height(), &memory, 0, 0, SRCCOPY);
}

// The cell is marked for its own highlighted frame or its selected image. In kModeOne a highlight
// on any frame of the image counts too, as does a highlighted series with this as its single
// image; otherwise those highlights would not show here.
bool CPIAreaFrame::IsMarked() const {
    if (!m_pFrame) return false;
    const CPIImageRec* image = Image();
    const CPISeriesRec* series = image->GetSeries();
    return m_pFrame->IsHighlighted() || image->IsSelected() ||
           (image->GetDisplayMode() == kModeOne &&
            (image->HasHighlightedFrame() || (series->GetImageCount() == 1 && series->IsHighlighted())));
}

// A single cell gets a closed frame. A grid cell draws just its left and top lines, since the next
// cell's left and top lines close it, and the last row adds the bottom line that no cell below
// would draw. Paint has already checked the host.
void CPIAreaFrame::PaintBorder(CDC* dc, const RECT& cell) {
    const CPIColorTable& colors = GetHost()->GetColors();
    if (m_edgeStyle == kEdgeSingle) {
        NPIDraw::Draw3dRect(dc, cell, colors.GetColor(13), colors.GetColor(13));
        return;
    }
    const int saved = dc->SaveDC();
    CPen dark(PS_SOLID, 1, colors.GetColor(14));
    dc->SelectObject(&dark);
    dc->MoveTo(cell.left, cell.bottom);
    dc->LineTo(cell.left, cell.top);
    dc->LineTo(cell.right, cell.top);
    if (m_edgeStyle == kEdgeGridLastRow) {
        CPen light(PS_SOLID, 1, colors.GetColor(15));
        dc->SelectObject(&light);
        dc->MoveTo(cell.left, cell.bottom - 1);
        dc->LineTo(cell.right, cell.bottom - 1);
        // Takes the light pen out of the device context before it is destroyed at the end of this
        // block; RestoreDC does the same for the dark one.
        dc->SelectObject(&dark);
    }
    dc->RestoreDC(saved);
}

void CPIAreaFrame::PaintCaption(CDC* dc, const RECT& cell) {
    IPIHost* host = GetHost();
    if (!m_pFrame || m_pFrame->GetCaption().IsEmpty() || !host) return;
    const int saved = dc->SaveDC();
    LOGFONTW lf;
    host->GetFont(kFontNormal)->GetLogFont(&lf);
    // The caption runs horizontally even if the host's normal font is set at an angle.
    lf.lfEscapement = 0;
    lf.lfWeight = 300;
    CFont font;
    font.CreateFontIndirect(&lf);
    dc->SelectObject(&font);
    dc->SetTextColor(host->GetColors().GetColor(7));
    dc->SetBkMode(TRANSPARENT);
    const CString& text = m_pFrame->GetCaption();
    const CSize size = dc->GetTextExtent(text);
    // Keeps at least four pixels free on either side. In a cell from 0 to 100, a 60-pixel text
    // gets a label from 20 to 80; a 120-pixel text is limited to 92, from 4 to 96, and loses its
    // end to the clipping.
    const int labelWidth = std::min<int>(size.cx, cell.right - cell.left - 8);
    const CRect label((cell.left + cell.right) / 2 - labelWidth / 2, cell.bottom - size.cy,
                      (cell.left + cell.right) / 2 - labelWidth / 2 + labelWidth, cell.bottom);
    dc->FillSolidRect(&label, host->GetColors().GetColor(6));
    // The text stays on its label, off the neighbouring cells.
    dc->IntersectClipRect(&label);
    dc->TextOut(label.left, label.top, text);
    dc->RestoreDC(saved);
}

// Selection and the image events.

void CPIAreaFrame::ClickSelect(UINT flags) {
    // With Control the image is toggled and the others stay. Without it the selection is cleared
    // first, so the toggle ends with this image selected. Shift selects from the anchor and leaves
    // the anchor alone, so another Shift click starts from the same image; with no anchor yet,
    // Shift acts as a click without it and sets one.
    IPIHost* host = GetHost();
    if (!host || !m_pFrame) return;
    if (host->GetOptions().m_bSelection) {
        CPIMouseState& mouse = host->GetMouseState();
        if (!(flags & kPIMouseControl)) host->SelectNoImage();
        if ((flags & kPIMouseShift) && mouse.anchor) {
            host->SelectRange(mouse.anchor, Image());
        } else {
            Image()->SetSelected(!Image()->IsSelected());
            mouse.anchor = Image();
        }
    }
    host->InvalidateAll();
}

// SelectionChanged is fired for each finished click, SelectImage just for one without Shift or
// Control, which singles out one image.
void CPIAreaFrame::NotifySelection(UINT flags) {
    IPIHost* host = GetHost();
    if (!host) return;
    host->FireSelectionChanged();
    if (!(flags & (kPIMouseShift | kPIMouseControl))) FireSelectImage();
}

void CPIAreaFrame::FireSelectImage() {
    IPIHost* host = GetHost();
    if (!host || !m_pFrame) return;
    try {
        host->FireSelectImage(StudyUid(), SeriesUid(), Image()->GetUid(), m_pFrame->GetNumber());
    } catch (...) {
        // What the host's handler throws is its own affair.
    }
}

// An unselected image is selected on the press, so a drag starting here already includes it. For a
// selected one the change waits for OnLButtonUp, which reads m_bWasSelected.
void CPIAreaFrame::OnLButtonDown(UINT flags, int x, int y) {
    IPIHost* host = GetHost();
    if (!m_pFrame || !host) return;
    host->GetMouseState().down = CPoint(x, y);
    m_bWasSelected = Image()->IsSelected();
    if (!m_bWasSelected) ClickSelect(flags);
}

void CPIAreaFrame::OnLButtonUp(UINT flags, int, int) {
    if (!m_pFrame) return;
    // Pressing on a selected image and dragging keeps the selection.
    if (m_bWasSelected) ClickSelect(flags);
    NotifySelection(flags);
}

void CPIAreaFrame::OnLButtonDblClk(UINT flags, int, int) {
    IPIHost* host = GetHost();
    if (!m_pFrame || !host) return;
    // Flags of 0 make this a plain click whatever keys are down, so the image opened is also the
    // one selected.
    ClickSelect(0);
    // With Shift or Control held, the first click's release left out SelectImage; passing 0 makes
    // NotifySelection fire it now.
    if (flags & (kPIMouseShift | kPIMouseControl)) NotifySelection(0);
    try {
        host->FireDblClkImage(StudyUid(), SeriesUid(), Image()->GetUid(), m_pFrame->GetNumber());
    } catch (...) {
        // As for SelectImage.
    }
}

// The right button, dragging and windowing.

void CPIAreaFrame::OnRButtonDown(UINT flags, int x, int y) {
    IPIHost* host = GetHost();
    if (!host) return;
    host->GetMouseState().down = CPoint(x, y);
    if ((flags & kPIMouseShift) && host->GetOptions().m_bShiftRightZoom) host->OpenZoom(this, x, y);
}

// A release ends just one thing: the zoom window, else windowing, else it opens the menu. The menu
// therefore appears only if the right button was used for neither.
void CPIAreaFrame::OnRButtonUp(UINT, int x, int y) {
    IPIHost* host = GetHost();
    if (!host) return;
    CPIMouseState& mouse = host->GetMouseState();
    if (host->IsZoomOpen()) {
        host->CloseZoom();
    } else if (mouse.windowingCell) {
        host->SetWindowingCursor(false);
        mouse.windowingCell = nullptr;
    } else {
        ShowContextMenu(CPoint(x, y));
    }
}

// The order of the tests sets the priority: an open zoom window takes the moves, then windowing
// under way, then a left drag, and last the start of windowing.
void CPIAreaFrame::OnMouseMove(UINT flags, int x, int y) {
    IPIHost* host = GetHost();
    if (!host) return;
    CPIMouseState& mouse = host->GetMouseState();
    const CPIOptions& options = host->GetOptions();
    if (host->IsZoomOpen()) {
        host->MoveZoom(x, y);
    } else if (mouse.windowingCell && options.m_bRightDragWindowing) {
        FireWindowSeries(x, y);
    } else if (flags & kPIMouseLeft) {
        if (options.m_bDragDrop && MovedFar(mouse.down, x, y))
            host->StartDrag(NPIDrag::Payload(host->GetSelectedImagesText()));
    } else if ((flags & kPIMouseRight) && options.m_bRightDragWindowing && MovedFar(mouse.down, x, y) && m_pFrame) {
        mouse.windowingCell = this;
        // Starting from the press point keeps the distance spent on the threshold. Pressed at
        // (100, 100) and first past it at (105, 102), the host gets 5 and 2; a move on to (107,
        // 102) sends 2 and 0.
        mouse.lastWindowing = mouse.down;
        host->SetWindowingCursor(true);
        FireWindowSeries(x, y);
    }
}

// Sends the distance since the last event, not since the press, so lastWindowing has to move on
// after each one.
void CPIAreaFrame::FireWindowSeries(int x, int y) {
    IPIHost* host = GetHost();
    if (!host || !m_pFrame) return;
    CPIMouseState& mouse = host->GetMouseState();
    host->FireWindowSeries(SeriesUid(), x - mouse.lastWindowing.x, y - mouse.lastWindowing.y);
    host->UpdateWindow();
    mouse.lastWindowing = CPoint(x, y);
}

void CPIAreaFrame::ShowContextMenu(POINT pt) {
    IPIHost* host = GetHost();
    if (!host || !m_pFrame) return;
    const bool frames = MultiFrame();
    CMenu menu;
    if (!NPILocale::LoadMenu(frames ? IDR_PI_IMAGEMENU : IDR_PI_SERIESMENU, &menu)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    const UINT first = frames ? kImageMenuFirst : kSeriesMenuFirst;
    const UINT modes = frames ? kImageMenuModes : kSeriesMenuModes;
    const UINT last = frames ? kImageMenuLast : kSeriesMenuLast;
    // A collapsed series reads as mode 0, as the host hears of it: no item is marked.
    const CPISeriesRec* series = Image()->GetSeries();
    const int mode = frames ? Image()->GetDisplayMode() : series->IsCollapsed() ? 0 : series->GetDisplayMode();
    // Mode 1 falls on the first id, mode 3 on the last of the first group and mode 4 on the start
    // of the second. For a series that is 50000, 50002 and 50003.
    const UINT item = static_cast<UINT>(static_cast<int>(first) + mode - 1);
    if (item <= modes)
        popup->CheckMenuRadioItem(first, modes, item, MF_BYCOMMAND);
    else
        popup->CheckMenuRadioItem(modes + 1, last, item, MF_BYCOMMAND);
    // The host sees the menu before it opens and can add its own items. Their ids must lie between
    // kPIFirstHostCommand and kPILastHostCommand for OnCommand to report them back.
    host->FireInitPopupMenu(StudyUid(), SeriesUid(), Image()->GetUid(), popup);
    if (const UINT chosen = host->TrackPopupMenu(popup, pt.x, pt.y)) OnCommand(chosen);
}

void CPIAreaFrame::OnCommand(UINT id) {
    if (id >= kPIFirstHostCommand && id <= kPILastHostCommand) {
        IPIHost* host = GetHost();
        // The frame is tested again because the record may have gone while the menu was open.
        if (m_pFrame && host) host->FireNotifyCommand(StudyUid(), SeriesUid(), Image()->GetUid(), id);
        return;
    }
    CPIArea::OnCommand(id);
}

// Drop marker.

CRect CPIAreaFrame::GetDropMarkerRect(int x, int y, int width) {
    // Images are dropped between images, never between frames, so a multi-frame image's group
    // places the marker around the whole grid.
    if (MultiFrame() && GetParent()) return GetParent()->GetDropMarkerRect(x, y, width);
    const CRect g = GetParent() ? GetParent()->GetScrolledRect() : GetScrolledRect();
    const CRect r = GetScrolledRect();
    const int edge = x < r.left + r.Width() / 2 ? r.left : r.right;
    // Centres the marker on the nearer edge but lets it reach at most two pixels outside the
    // parent. With width 6 and a cell from 100 to 200 in a parent from 0 to 200, x = 120 gives 97
    // to 103, while x = 180 gives 197, pulled back to 196 to 202.
    int left = std::max<int>(edge - width / 2, g.left - 2);
    left = std::min<int>(left, g.right - width + 2);
    return CRect(left, r.top, left + width, r.bottom);
}

// For a single-frame cell this splits at the same middle as GetDropMarkerRect, so the drop lands
// on the side the marker shows. The middle pixel itself counts as after.
bool CPIAreaFrame::IsDropAfter(int x, int) {
    const CRect r = MultiFrame() && GetParent() ? GetParent()->GetScrolledRect() : GetScrolledRect();
    return x >= r.left + r.Width() / 2;
}
