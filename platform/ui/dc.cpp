/*
 * Keeps a drawing context's state and passes drawing calls to a backend painter bound to a pixel
 * surface. Fonts, pens, brushes and colours are copied into m_state, which goes along with the
 * painter's drawing calls. The area a call may reach is reported to m_watcher before its pixels
 * are read or changed. Without a backend m_impl is null and nothing is painted, though SetPixel
 * and GetPixel still work on the surface directly. Callers give logical coordinates,
 * m_state.origin turns them into device ones, and clipping is kept in device coordinates. The
 * window contexts at the end borrow a window's pixels.
 */
#include "platform/ui/dc.h"

#include "platform/ui/backend.h"
#include "platform/ui/wnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Without a backend, text is measured by a fixed estimate of the font's size.
int FontHeight(const LOGFONTW& font) { return font.lfHeight ? std::abs(static_cast<int>(font.lfHeight)) : 11; }

// A COLORREF has red in its lowest byte, a pixel has blue there, so the two ends change places and
// alpha is set to opaque: RGB(255, 0, 0), which is 0x000000FF, becomes 0xFFFF0000.
std::uint32_t ToPixel(COLORREF c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | static_cast<std::uint32_t>(GetBValue(c));
}

COLORREF FromPixel(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// Raster operations that take no source.
bool WithoutSource(DWORD rop) {
    // BitBlt and StretchBlt send these codes to PatBlt before they look at the source, so a null
    // source context is fine with them.
    return rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS;
}

// A rectangle from a corner and extents that may be negative (mirroring), kept as given.
CRect Extent(int x, int y, int width, int height) { return CRect(x, y, x + width, y + height); }

} // namespace

namespace NUi {

// Accepts uncompressed 8, 16, 24 and 32 bit images and fills the layout only on success. The
// bounds on width and height come first, so neither the abs nor the stride arithmetic below can
// overflow.
bool GetDibLayout(const BITMAPINFO& info, CDibLayout* layout) {
    const BITMAPINFOHEADER& h = info.bmiHeader;
    const int bpp = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biPlanes != 1 ||
        (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || h.biWidth <= 0 || h.biWidth > 65535 || h.biHeight == 0 ||
        h.biHeight < -65535 || h.biHeight > 65535)
        return false;
    if (bpp == 8 && h.biClrUsed > 256) return false;
    layout->width = h.biWidth;
    layout->height = std::abs(static_cast<int>(h.biHeight));
    layout->bitCount = bpp;
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 units, so 16 bytes.
    layout->stride = static_cast<int>((static_cast<std::size_t>(h.biWidth) * bpp + 31) / 32 * 4);
    // In an 8-bit image a count of 0 stands for the full table of 256 entries; deeper images get
    // no table here.
    layout->colors = bpp == 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 256) : 0;
    // A negative height marks an image whose first row in memory is the top one; the layout's
    // height itself is kept positive.
    layout->topDown = h.biHeight < 0;
    return true;
}

} // namespace NUi

namespace {

// The rectangle with left not right of right and top not below bottom.
CRect Ordered(CRect r) {
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    return r;
}

} // namespace

// What SaveDC keeps.
struct CDC::CSaved {
    // SaveDC fills this structure by position, so the order of the fields must match its braces.
    // The objects are plain pointers: a selected font, pen, brush or bitmap has to outlive the
    // saved level that names it.
    NUi::CDrawState state;
    std::shared_ptr<const NUi::CRects> userClip;
    CPoint current;
    CFont* font;
    CPen* pen;
    CBrush* brush;
    CBitmap* bitmap;
    CPalette* palette;
};

CDC::CDC() { m_state.font = NUi::MakeLogFont(L"MS Sans Serif", 8); }

CDC::~CDC() = default;

// Binds the context to a surface it does not own, so the pixels must stay alive until they are
// detached or replaced. The painter is created anew for them; null pixels or no backend leave
// m_impl null.
void CDC::AttachPixels(NUi::CPixels* pixels) {
    m_pixels = pixels;
    m_impl.reset();
    if (pixels)
        if (NUi::IUiBackend* backend = NUi::GetBackend()) m_impl = backend->CreateDCImpl(pixels);
}

void CDC::DetachPixels() {
    // The painter goes first, while the pixels it was created for are still attached.
    m_impl.reset();
    m_pixels = nullptr;
}

bool CDC::CreateCompatibleDC(CDC* reference) {
    // Only a context marked as memory accepts a bitmap in SelectObject, so this call has to come
    // before the bitmap is selected. The screen description is shared with the reference, which
    // makes GetDeviceCaps answer alike for both.
    m_bMemory = true;
    m_screen = reference ? reference->m_screen : nullptr;
    return true;
}

bool CDC::CreateScreenDC(const NUi::CScreenMode& screen) {
    DeleteDC();
    m_screen = std::make_shared<const NUi::CScreenMode>(screen);
    return true;
}

bool CDC::DeleteDC() {
    DetachPixels();
    m_pBitmap = nullptr;
    m_bMemory = false;
    m_screen = nullptr;
    return true;
}

// The font's description is copied into the state, and the pointer is kept only to be handed back
// by the next selection. Null changes nothing and simply returns the current font; pens, brushes
// and bitmaps behave the same way.
CFont* CDC::SelectObject(CFont* font) {
    CFont* old = m_pFont;
    if (font) {
        LOGFONTW lf;
        if (font->GetLogFont(&lf)) m_state.font = lf;
        // The copy above brings the font's own quality with it, so the aliased setting has to be
        // applied again at each selection.
        if (m_bAliasedText) m_state.font.lfQuality = NONANTIALIASED_QUALITY;
        m_pFont = font;
    }
    return old;
}

void CDC::SetTextAntialiasing(bool allow) {
    m_bAliasedText = !allow;
    if (m_bAliasedText) m_state.font.lfQuality = NONANTIALIASED_QUALITY;
}

CPen* CDC::SelectObject(CPen* pen) {
    CPen* old = m_pPen;
    if (pen) {
        m_state.penColor = pen->m_color;
        m_state.penWidth = pen->m_nWidth;
        m_state.penStyle = pen->m_nStyle;
        m_pPen = pen;
    }
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* old = m_pBrush;
    if (brush) {
        // Undoes an earlier SelectNullBrush, after which shapes would otherwise stay unfilled.
        m_state.hasBrush = true;
        m_state.brushColor = brush->m_color;
        m_pBrush = brush;
    }
    return old;
}

// Unlike the other selections, null is stored here too, so a caller can put back the absence of a
// palette.
CPalette* CDC::SelectPalette(CPalette* palette, BOOL) { return std::exchange(m_pPalette, palette); }

UINT CDC::RealizePalette() { return 0; }

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    CBitmap* old = m_pBitmap;
    // Outside a memory context the bitmap is ignored and the present one returned, so a window's
    // surface can't be swapped away by a selection.
    if (bitmap && m_bMemory) {
        m_pBitmap = bitmap;
        AttachPixels(bitmap->GetPixels());
    }
    return old;
}

void CDC::SelectNullBrush() { m_state.hasBrush = false; }

COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(m_state.textColor, color); }
COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(m_state.bkColor, color); }
int CDC::SetBkMode(int mode) { return std::exchange(m_state.bkMode, mode); }

// Moves only what is drawn from now on. The clipping already set is in device coordinates and
// stays where it is.
CPoint CDC::SetViewportOrg(int x, int y) { return std::exchange(m_state.origin, CPoint(x, y)); }

int CDC::SetROP2(int mode) {
    // A mode out of range leaves the state untouched and returns 0, which is no valid mode, so a
    // caller can tell failure from a former mode.
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(m_state.rop2, mode);
}

int CDC::SetStretchBltMode(int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(m_state.stretchMode, mode);
}

int CDC::SetPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(m_state.polyFillMode, mode);
}

int CDC::SaveDC() {
    // The returned level counts from 1, so the first save gives 1. The clip lists are shared
    // pointers to constant data, which makes a save cheap however complex the clipping is.
    m_saved.push_back({m_state, m_userClip, m_current, m_pFont, m_pPen, m_pBrush, m_pBitmap, m_pPalette});
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int saved) {
    const int levels = static_cast<int>(m_saved.size());
    // Negative values count back from the newest level: with 3 saved, -1 gives 3 + 1 - 1 = 3 and
    // -3 gives 1. Zero fails the check below.
    const int level = saved < 0 ? levels + 1 + saved : saved;
    if (level < 1 || level > levels) return FALSE;
    CSaved s = std::move(m_saved[static_cast<std::size_t>(level - 1)]);
    // Drops the restored level and the ones saved after it, so a level can be restored once only.
    // It was moved out just before, since the resize destroys it.
    m_saved.resize(static_cast<std::size_t>(level - 1));
    m_state = std::move(s.state);
    m_userClip = std::move(s.userClip);
    m_current = s.current;
    m_pFont = s.font;
    m_pPen = s.pen;
    m_pBrush = s.brush;
    m_pPalette = s.palette;
    // Attaching creates a new painter, so it is done only when the bitmap really differs.
    if (s.bitmap != m_pBitmap) {
        m_pBitmap = s.bitmap;
        if (m_bMemory) AttachPixels(m_pBitmap ? m_pBitmap->GetPixels() : nullptr);
    }
    // The system clip is not part of a save. It may have changed since, so the restored state's
    // clip is computed afresh from the saved user clip and the present system clip.
    UpdateClip();
    return TRUE;
}

void CDC::ClipToLentPaint(NUi::CRects area) {
    // A paint that lends the window system's own pixels shows only its area:
    // what is drawn beyond it would stay in the picture unpainted.
    if (m_pixels && m_pixels->lent && !area.empty()) SetSystemClip(std::move(area));
}

// Sets the limit that a paint imposes, apart from the user's own clipping, so that SelectClipRgn
// can never widen drawing beyond it. An empty list means no limit.
void CDC::SetSystemClip(NUi::CRects area) {
    m_systemClip = std::move(area);
    UpdateClip();
}

// Combines the user's and the system's clipping into the one the painter sees, and must run after
// either changes. A null clip means unclipped, whereas an existing but empty list means nothing
// may be drawn; that is why the user clip is a pointer and not just a list.
void CDC::UpdateClip() {
    if (!m_userClip && m_systemClip.empty())
        m_state.clip.reset();
    else if (!m_userClip)
        m_state.clip = std::make_shared<const NUi::CRects>(m_systemClip);
    else if (m_systemClip.empty())
        m_state.clip = m_userClip;
    else
        m_state.clip = std::make_shared<const NUi::CRects>(NUi::CombineRects(*m_userClip, m_systemClip, RGN_AND));
}

// Where drawing may land now (device coordinates): the clipping, or the
// whole surface without one.
NUi::CRects CDC::ClipArea() const { return m_state.clip ? *m_state.clip : NUi::CRects{Surface()}; }

// Without pixels there are no bounds to give, so a huge rectangle stands in. Its limits are half
// the int range, which keeps its width, 0x7FFFFFFE, from overflowing.
CRect CDC::Surface() const {
    return m_pixels ? CRect(0, 0, m_pixels->width, m_pixels->height)
                    : CRect(-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF);
}

// Tells the watcher of an area in device coordinates, cut to the clipping and the surface; nothing
// is reported if nothing remains. The clip's bounding box is used, so a ragged clip may report
// more than is drawn, but not less.
void CDC::TouchDevice(CRect area) const {
    if (!m_watcher) return;
    area = Ordered(area);
    if (m_state.clip && !area.IntersectRect(area, NUi::BoundingRect(*m_state.clip))) return;
    if (area.IntersectRect(area, Surface())) m_watcher->OnTouch(area);
}

void CDC::Touch(CRect area) const {
    if (!m_watcher) return;
    area.OffsetRect(m_state.origin.x, m_state.origin.y);
    TouchDevice(area);
}

void CDC::TouchLines(const POINT* points, int count) const {
    if (!m_watcher || count < 1) return;
    // Each point counts as a full pixel, since a rectangle without width or height is empty and
    // UnionRect would ignore it.
    CRect bounds(points[0].x, points[0].y, points[0].x + 1, points[0].y + 1);
    for (int i = 1; i < count; ++i)
        bounds.UnionRect(bounds, CRect(points[i].x, points[i].y, points[i].x + 1, points[i].y + 1));
    // A wide pen reaches half its width beyond the line, its joins a little more.
    const int reach = std::max(m_state.penWidth, 1) + 2;
    // With a pen of width 1 the reach is 3, so a line from (10, 10) to (20, 10) reports columns 7
    // to 23 and rows 7 to 13.
    bounds.InflateRect(reach, reach);
    Touch(bounds);
}

void CDC::TouchTextRows(int y) const {
    if (!m_watcher) return;
    // Glyphs may stand out of their cell: a line's height above it and below.
    TEXTMETRICW metrics;
    GetTextMetrics(&metrics);
    const int height = std::max<int>(metrics.tmHeight, 1);
    const int top = y + m_state.origin.y;
    // The text's width is not measured; the whole width of the surface is reported. For a height
    // of 16 at device row 100 the rows run from 84 up to, but not including, 132.
    TouchDevice(CRect(Surface().left, top - height, Surface().right, top + 2 * height));
}

// Installs or, with clipped false, removes the user's clipping, and returns the type of what is
// visible after the system clip has been applied too.
int CDC::ApplyClip(NUi::CRects userClip, bool clipped) {
    m_userClip = clipped ? std::make_shared<const NUi::CRects>(std::move(userClip)) : nullptr;
    UpdateClip();
    return NUi::RegionType(ClipArea());
}

int CDC::SelectClipRgn(CRgn* region) { return SelectClipRgn(region, RGN_COPY); }

int CDC::SelectClipRgn(CRgn* region, int mode) {
    // A null region removes the clipping, but only for a plain copy; combining with nothing is an
    // error and leaves the clipping as it was.
    if (!region) return mode == RGN_COPY ? ApplyClip({}, false) : RGN_ERROR;
    if (!region->IsCreated() || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    if (mode == RGN_COPY) return ApplyClip(region->GetRects(), true);
    // Without a clipping region the current one is the whole surface.
    const NUi::CRects current = m_userClip ? *m_userClip : NUi::CRects{Surface()};
    // The user's clip is combined without the system's, so a temporary paint limit does not get
    // baked into it and outlive the paint.
    return ApplyClip(NUi::CombineRects(current, region->GetRects(), mode), true);
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
    CRgn rect;
    // Regions are in device coordinates while the arguments are logical, hence the origin on all
    // four edges: left 5 with an origin of 20 clips from device column 25.
    rect.CreateRectRgn(l + m_state.origin.x, t + m_state.origin.y, r + m_state.origin.x, b + m_state.origin.y);
    return SelectClipRgn(&rect, RGN_AND);
}

int CDC::ExcludeClipRect(int l, int t, int r, int b) {
    CRgn rect;
    rect.CreateRectRgn(l + m_state.origin.x, t + m_state.origin.y, r + m_state.origin.x, b + m_state.origin.y);
    // Without a user clip this cuts the hole out of the whole surface, as SelectClipRgn takes that
    // for the current region.
    return SelectClipRgn(&rect, RGN_DIFF);
}

int CDC::GetClipBox(RECT* rect) const {
    if (!rect) return RGN_ERROR;
    const NUi::CRects area = ClipArea();
    CRect box = NUi::BoundingRect(area);
    // The box goes back to logical coordinates, so the caller can compare it directly with what it
    // is about to draw.
    box.OffsetRect(-m_state.origin.x, -m_state.origin.y);
    *rect = box;
    return NUi::RegionType(area);
}

BOOL CDC::RectVisible(const RECT* rect) const {
    if (!rect) return FALSE;
    CRect r = NUi::Covered(*rect);
    r.OffsetRect(m_state.origin.x, m_state.origin.y);
    // Tests the clip's rectangles one by one, not their bounding box, so a rectangle lying in a
    // gap between them counts as hidden. Sharing just an edge is no overlap.
    for (const CRect& c : ClipArea())
        if (std::max(c.left, r.left) < std::min(c.right, r.right) &&
            std::max(c.top, r.top) < std::min(c.bottom, r.bottom))
            return TRUE;
    return FALSE;
}

CPoint CDC::MoveTo(int x, int y) {
    if (m_bPathOpen) {
        // A move starts a new figure; a lone point adds nothing.
        if (!m_path.empty() && !m_path.back().closed && m_path.back().points.size() < 2) m_path.pop_back();
        NUi::CPathFigure figure;
        figure.points.push_back(CPoint(x, y));
        m_path.push_back(std::move(figure));
    }
    // The position moves whether or not a path is open, and the former one is returned so that a
    // caller can put it back.
    return std::exchange(m_current, CPoint(x, y));
}

BOOL CDC::LineTo(int x, int y) {
    if (m_bPathOpen) {
        // A line continues the open figure, or starts one at the current position.
        if (m_path.empty() || m_path.back().closed || m_path.back().kind != NUi::CPathFigure::EKind::Lines) {
            NUi::CPathFigure figure;
            figure.points.push_back(m_current);
            m_path.push_back(std::move(figure));
        }
        m_path.back().points.push_back(CPoint(x, y));
        m_current = CPoint(x, y);
        return TRUE;
    }
    // A null pen draws and reports nothing, yet the position still moves below and the call
    // succeeds as long as there is a painter.
    if (m_impl && m_state.penStyle != PS_NULL) {
        const POINT ends[2] = {{m_current.x, m_current.y}, {x, y}};
        TouchLines(ends, 2);
        m_impl->Line(m_state, m_current, CPoint(x, y));
    }
    m_current = CPoint(x, y);
    return m_impl != nullptr;
}

// Adds the points as a figure of their own while a path is open. False means that no path is open
// and the caller should draw at once.
bool CDC::RecordLines(const POINT* points, int count, bool closed) {
    if (!m_bPathOpen) return false;
    NUi::CPathFigure figure;
    figure.points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) figure.points.push_back(CPoint(points[i].x, points[i].y));
    figure.closed = closed;
    m_path.push_back(std::move(figure));
    return true;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    if (m_bPathOpen) {
        // The outline a pen draws lies inside the rectangle, so the figure's
        // far corner is the last pixel, not the exclusive edge.
        const CRect n = Ordered(CRect(l, t, r, b));
        // For (0, 0, 10, 5) the corners are (0, 0), (9, 0), (9, 4) and (0, 4).
        const POINT corners[4] = {{n.left, n.top}, {n.right - 1, n.top}, {n.right - 1, n.bottom - 1}, {n.left, n.bottom - 1}};
        RecordLines(corners, 4, true);
        return TRUE;
    }
    if (!m_impl) return FALSE;
    const CRect n = Ordered(CRect(l, t, r, b));
    const POINT corners[2] = {{n.left, n.top}, {n.right, n.bottom}};
    TouchLines(corners, 2);
    m_impl->Rectangle(m_state, CRect(l, t, r, b));
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    if (m_bPathOpen) {
        NUi::CPathFigure figure;
        figure.kind = NUi::CPathFigure::EKind::Ellipse;
        figure.bounds = Ordered(CRect(l, t, r, b));
        // An ellipse has bounds and no points. Being closed keeps MoveTo and EndPath from taking
        // it for a lone point and dropping it, and makes a following LineTo start a new figure.
        figure.closed = true;
        m_path.push_back(std::move(figure));
        return TRUE;
    }
    if (!m_impl) return FALSE;
    const CRect n = Ordered(CRect(l, t, r, b));
    const POINT corners[2] = {{n.left, n.top}, {n.right, n.bottom}};
    TouchLines(corners, 2);
    m_impl->Ellipse(m_state, CRect(l, t, r, b));
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    if (RecordLines(points, count, false)) return TRUE;
    if (!m_impl) return FALSE;
    TouchLines(points, count);
    m_impl->Polyline(m_state, points, count);
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    if (RecordLines(points, count, true)) return TRUE;
    if (!m_impl) return FALSE;
    TouchLines(points, count);
    m_impl->Polygon(m_state, points, count);
    return TRUE;
}

BOOL CDC::PolyPolygon(const POINT* points, const int* counts, int polygons) {
    if (!points || !counts || polygons < 1) return FALSE;
    // The counts are checked before anything is recorded or drawn, so a bad one in the middle
    // leaves no half-finished path.
    for (int i = 0; i < polygons; ++i)
        if (counts[i] < 2) return FALSE;
    if (m_bPathOpen) {
        // The points of the polygons lie one after another, so the pointer moves on by this
        // polygon's count before the index does.
        for (int i = 0; i < polygons; points += counts[i], ++i) RecordLines(points, counts[i], true);
        return TRUE;
    }
    if (!m_impl) return FALSE;
    int total = 0;
    for (int i = 0; i < polygons; ++i) total += counts[i];
    TouchLines(points, total);
    m_impl->PolyPolygon(m_state, points, counts, polygons);
    return TRUE;
}

// A path goes from open, where drawing calls are recorded, to done, where it waits for DrawPath.
// Starting one discards whatever an earlier path left behind.
BOOL CDC::BeginPath() {
    m_path.clear();
    m_bPathOpen = true;
    m_bPathDone = false;
    return TRUE;
}

BOOL CDC::EndPath() {
    if (!m_bPathOpen) return FALSE;
    // A trailing MoveTo without a line leaves a figure of one point, which is removed here just as
    // the next MoveTo would have done.
    if (!m_path.empty() && !m_path.back().closed && m_path.back().points.size() < 2) m_path.pop_back();
    m_bPathOpen = false;
    m_bPathDone = true;
    return TRUE;
}

BOOL CDC::AbortPath() {
    m_path.clear();
    m_bPathOpen = m_bPathDone = false;
    return TRUE;
}

BOOL CDC::CloseFigure() {
    if (!m_bPathOpen || m_path.empty() || m_path.back().closed) return FALSE;
    // Only marks the figure; no point is added and the current position stays, so a following
    // LineTo begins a new figure from there.
    m_path.back().closed = true;
    return TRUE;
}

BOOL CDC::DrawPath(bool stroke, bool fill) {
    if (!m_bPathDone) return FALSE;
    // Drawing uses the path up, even when there is no painter: a second stroke or fill needs a new
    // BeginPath and EndPath. That is why StrokeAndFillPath does both in one call.
    NUi::CPath path = std::move(m_path);
    m_path.clear();
    m_bPathDone = false;
    if (!m_impl) return FALSE;
    if (m_watcher) {
        std::vector<POINT> corners;
        for (const NUi::CPathFigure& figure : path) {
            for (const CPoint& point : figure.points) corners.push_back({point.x, point.y});
            if (figure.kind == NUi::CPathFigure::EKind::Ellipse) {
                // An ellipse contributes the corners of its bounds, as it has no points that would
                // widen the reported area.
                corners.push_back({figure.bounds.left, figure.bounds.top});
                corners.push_back({figure.bounds.right, figure.bounds.bottom});
            }
        }
        TouchLines(corners.data(), static_cast<int>(corners.size()));
    }
    // A null pen or null brush silently switches off its half of the work, and the call still
    // succeeds.
    m_impl->DrawPath(m_state, path, stroke && m_state.penStyle != PS_NULL, fill && m_state.hasBrush);
    return TRUE;
}

BOOL CDC::StrokeAndFillPath() { return DrawPath(true, true); }
BOOL CDC::StrokePath() { return DrawPath(true, false); }
BOOL CDC::FillPath() { return DrawPath(false, true); }

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
    if (!m_impl || !rect) return;
    Touch(CRect(*rect));
    m_impl->Fill(m_state, CRect(*rect), color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    const CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, color);
}

namespace {

// Whether the device pixel lies on a line of the hatch.
bool OnHatch(int style, int x, int y) {
    // Masking with 7 repeats the pattern every 8 pixels and also holds for negative coordinates:
    // -1 & 7 is 7, so the pattern runs on unbroken across zero.
    const int col = x & 7;
    const int row = y & 7;
    switch (style) {
    case HS_HORIZONTAL: return row == 7;
    case HS_VERTICAL: return col == 7;
    case HS_FDIAGONAL: return col == row;
    case HS_BDIAGONAL: return col + row == 7;
    case HS_CROSS: return row == 7 || col == 7;
    default: return col == row || col + row == 7;
    }
}

} // namespace

void CDC::FillRect(const RECT* rect, CBrush* brush) {
    if (!brush || !rect) return;
    // A negative hatch marks a solid brush, which needs no pattern and leaves the background mode
    // out of account.
    if (brush->m_hatch < 0) return FillSolidRect(rect, brush->m_color);
    if (!m_impl) return;
    const CRect r(*rect);
    Touch(r);
    // Only an opaque background is filled between the lines; in transparent mode what lay there
    // stays visible.
    if (m_state.bkMode == OPAQUE) FillSolidRect(&r, m_state.bkColor);
    // The pattern keeps to the device's pixels wherever the rectangle lies;
    // runs along a row are filled at once.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (!OnHatch(brush->m_hatch, x + m_state.origin.x, y + m_state.origin.y)) continue;
            int end = x + 1;
            while (end < r.right && OnHatch(brush->m_hatch, end + m_state.origin.x, y + m_state.origin.y)) ++end;
            m_impl->Fill(m_state, CRect(x, y, end, y + 1), brush->m_color);
            // The pixel at end is already known to be off the hatch or past the edge, so the
            // loop's own increment may skip it.
            x = end;
        }
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    if (!m_impl) return FALSE;
    // The escapement is in tenths of a degree, 3600 being a full turn. Turned text can leave its
    // rows in either direction, so the whole surface is reported for it.
    if (m_state.font.lfEscapement % 3600 != 0)
        TouchDevice(Surface()); // turned about its point
    else
        TouchTextRows(y);
    m_impl->TextOut(m_state, x, y, text);
    return TRUE;
}

int CDC::DrawText(const CString& text, RECT* rect, UINT format) {
    if (!rect) return 0;
    if (m_impl) {
        // The painter works on a copy, and the caller's rectangle is changed only when a
        // calculation was asked for.
        CRect r(*rect);
        // Text is cut to its rectangle, unless it may run beyond.
        if (format & DT_NOCLIP)
            TouchDevice(Surface());
        else if (!(format & DT_CALCRECT))
            Touch(r);
        const int height = m_impl->DrawText(m_state, text, &r, format);
        if (format & DT_CALCRECT) *rect = r;
        return height;
    }
    // Without a painter nothing is drawn, but measuring still works, so layout code gets usable
    // sizes before a surface exists.
    const CSize extent = GetTextExtent(text);
    if (format & DT_CALCRECT) {
        rect->right = rect->left + extent.cx;
        rect->bottom = rect->top + extent.cy;
    }
    return extent.cy;
}

CSize CDC::GetTextExtent(const CString& text) const {
    if (m_impl) return m_impl->TextExtent(m_state.font, text);
    if (NUi::IUiBackend* backend = NUi::GetBackend()) return backend->TextExtent(m_state.font, text);
    const int h = FontHeight(m_state.font);
    return CSize(text.GetLength() * ((h + 1) / 2), h + h / 4);
}

BOOL CDC::GetTextMetrics(TEXTMETRICW* metrics) const {
    if (!metrics) return FALSE;
    if (m_impl) {
        *metrics = m_impl->Metrics(m_state.font);
    } else if (NUi::IUiBackend* backend = NUi::GetBackend()) {
        *metrics = backend->Metrics(m_state.font);
    } else {
        // The same arithmetic as in GetTextExtent, and the two must be changed together, or a
        // line's height would differ between them.
        const int h = FontHeight(m_state.font);
        metrics->tmAscent = h;
        metrics->tmDescent = h / 4;
        metrics->tmHeight = h + h / 4;
        metrics->tmAveCharWidth = (h + 1) / 2;
        metrics->tmMaxCharWidth = h;
    }
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
    // Built before the origin is added, because RectVisible adds it itself; device coordinates
    // here would be shifted twice.
    const RECT pixel{x, y, x + 1, y + 1};
    x += m_state.origin.x;
    y += m_state.origin.y;
    if (!m_pixels || x < 0 || y < 0 || x >= m_pixels->width || y >= m_pixels->height) return static_cast<COLORREF>(-1);
    if (m_state.clip && !RectVisible(&pixel)) return static_cast<COLORREF>(-1);
    TouchDevice(CRect(x, y, x + 1, y + 1));
    m_pixels->SetRgb(x, y, ToPixel(color));
    // Reads the pixel back, so the caller learns the colour the surface holds now. A pixel outside
    // the surface or the clipping gives -1 instead.
    return FromPixel(m_pixels->GetRgb(x, y));
}

BOOL CDC::DrawState(CPoint at, CSize size, CBitmap* bitmap, UINT flags) {
    if ((flags & 0xF) != DST_BITMAP || !bitmap || !bitmap->GetPixels()) return FALSE;
    const NUi::CPixels& pixels = *bitmap->GetPixels();
    // The size can cut the bitmap but not enlarge it, which also keeps the reads below inside its
    // pixels.
    const int width = std::min(size.cx, pixels.width), height = std::min(size.cy, pixels.height);
    if (!(flags & DSS_DISABLED)) {
        CDC source;
        source.CreateCompatibleDC(this);
        source.SelectObject(bitmap);
        return BitBlt(at.x, at.y, width, height, &source, 0, 0, SRCCOPY);
    }
    // Dark is what a one-bit bitmap would hold as 0.
    auto dark = [&](int x, int y) {
        const std::uint32_t rgb = pixels.GetRgb(x, y);
        // Weighs the channels by brightness: pure blue gives 255 * 11 / 100 = 28 and is dark,
        // yellow gives 255 * 89 / 100 = 226 and is light.
        return ((rgb >> 16 & 0xFF) * 30 + (rgb >> 8 & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100 < 128;
    };
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT), shadow = ::GetSysColor(COLOR_BTNSHADOW);
    // The first pass draws the dark pixels in the highlight colour, one pixel right and down; the
    // second draws them in shadow at their place. The passes can't be merged, since the shadow has
    // to cover highlights of neighbouring pixels.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (dark(x, y))
                    SetPixel(at.x + x + (pass == 0), at.y + y + (pass == 0), pass == 0 ? highlight : shadow);
    return TRUE;
}

BOOL CDC::DrawEdge(RECT* rect, UINT edge, UINT flags) { return ::DrawEdge(this, rect, edge, flags); }

// Inverts every second pixel of the border, so on a surface that keeps colours exactly a second
// call with the same rectangle takes the frame away again. This relies on visiting no pixel twice,
// which the start and end of each side see to.
void CDC::DrawFocusRect(const RECT* rect) {
    const CRect r(*rect);
    if (r.IsRectEmpty()) return;
    auto invert = [this](int x, int y) {
        const COLORREF now = GetPixel(x, y);
        if (now != static_cast<COLORREF>(-1)) SetPixel(x, y, now ^ 0xFFFFFF);
    };
    // Clockwise from the top-left corner, one step in two.
    int step = 0;
    // The step count runs on around the corners, so the dots stay evenly spaced. A 4 by 3
    // rectangle has sides of 4, 2, 3 and 1 pixels, and 5 of those 10 are inverted.
    for (int x = r.left; x < r.right; ++x, ++step)
        if (step % 2 == 0) invert(x, r.top);
    for (int y = r.top + 1; y < r.bottom; ++y, ++step)
        if (step % 2 == 0) invert(r.right - 1, y);
    // The extra condition skips this side for a rectangle one row high, where it would run back
    // over the top side and undo its dots; the left side has the like for one column.
    for (int x = r.right - 2; x >= r.left && r.bottom - 1 > r.top; --x, ++step)
        if (step % 2 == 0) invert(x, r.bottom - 1);
    for (int y = r.bottom - 2; y > r.top && r.right - 1 > r.left; --y, ++step)
        if (step % 2 == 0) invert(r.left, y);
}

COLORREF CDC::GetPixel(int x, int y) const {
    x += m_state.origin.x;
    y += m_state.origin.y;
    if (!m_pixels || x < 0 || y < 0 || x >= m_pixels->width || y >= m_pixels->height) return static_cast<COLORREF>(-1);
    if (m_watcher) m_watcher->OnTouch(CRect(x, y, x + 1, y + 1)); // (a read is not clipped)
    return FromPixel(m_pixels->GetRgb(x, y));
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, DWORD rop) {
    if (WithoutSource(rop)) return PatBlt(x, y, width, height, rop);
    return StretchBlt(x, y, width, height, source, srcX, srcY, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, int srcWidth, int srcHeight,
                     DWORD rop) {
    if (WithoutSource(rop)) return PatBlt(x, y, width, height, rop);
    if (!m_impl || !source || !source->m_pixels) return FALSE;
    // An empty source or destination is a success with nothing to do, unlike in StretchDIBits,
    // where it returns 0.
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
    const NUi::CPixels& pixels = *source->m_pixels;
    // The source's origin is added here because the painter receives only the source's pixels and
    // not its state. The destination stays logical, as m_state goes along with it.
    CRect from = Extent(srcX + source->m_state.origin.x, srcY + source->m_state.origin.y, srcWidth, srcHeight);
    const CRect dest = Extent(x, y, width, height);
    if (source->m_watcher) {
        // (What the source's clipping leaves out is read all the same.)
        CRect read = NUi::Covered(from);
        if (read.IntersectRect(read, CRect(0, 0, pixels.width, pixels.height))) source->m_watcher->OnTouch(read);
    }
    Touch(NUi::Covered(dest));
    // The surfaces are compared, not the contexts, so two contexts on the same pixels also take
    // the copying way below.
    if (&pixels != m_pixels) return m_impl->Blit(m_state, dest, pixels, from, rop) ? TRUE : FALSE;
    // From this context's own pixels: the source rectangle is copied first,
    // so that overlapping areas read what was there before.
    CRect part = NUi::Covered(from);
    // Only the part inside the surface can be copied; if the source lies wholly outside, there is
    // nothing to draw and the call succeeds.
    if (!part.IntersectRect(part, CRect(0, 0, pixels.width, pixels.height))) return TRUE;
    NUi::CPixels copy;
    copy.Allocate(part.Width(), part.Height(), pixels.bitsPerPixel);
    const std::size_t rowBytes = static_cast<std::size_t>(part.Width()) * pixels.bitsPerPixel / 8;
    // Row copies start at the part's first column: at 24 bits per pixel, column 4 is 12 bytes into
    // the row.
    const std::size_t offset = static_cast<std::size_t>(part.left) * pixels.bitsPerPixel / 8;
    for (int row = 0; row < part.Height(); ++row)
        std::memcpy(copy.Row(row), pixels.Row(part.top + row) + offset, rowBytes);
    // The copy's corner is where the source rectangle's corner lands in it.
    from.OffsetRect(-part.left, -part.top);
    return m_impl->Blit(m_state, dest, copy, from, rop) ? TRUE : FALSE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    if (!m_impl) return FALSE;
    Touch(NUi::Covered(Extent(x, y, width, height)));
    // The painter gets the covered rectangle, the same one as reported, since a fill has no image
    // that negative extents could mirror.
    return m_impl->PatBlt(m_state, NUi::Covered(Extent(x, y, width, height)), rop) ? TRUE : FALSE;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                       const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    NUi::CDibLayout layout;
    // The layout is worked out before any drawing, so an unsupported header returns 0 without a
    // touch reported.
    if (!m_impl || !bits || !info || usage != DIB_RGB_COLORS || !NUi::GetDibLayout(*info, &layout)) return 0;
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return 0;
    Touch(NUi::Covered(Extent(x, y, width, height)));
    if (!m_impl->BlitDib(m_state, Extent(x, y, width, height), bits, *info, layout,
                         Extent(srcX, srcY, srcWidth, srcHeight), rop))
        return 0;
    // Success is told by the number of source rows, which a mirrored source must not make
    // negative: a height of -20 returns 20.
    return std::abs(srcHeight);
}

int CDC::GetDeviceCaps(int index) const {
    // A screen given by CreateScreenDC, or inherited through CreateCompatibleDC, takes precedence
    // over the window's. For a context that is none of the three window kinds, wnd stays null
    // below.
    if (m_screen) return NUi::ScreenModeCaps(index, *m_screen);
    // A window's context answers for the screen the window is on.
    const CWnd* wnd = nullptr;
    if (const auto* paint = dynamic_cast<const CPaintDC*>(this))
        wnd = paint->GetWindow();
    else if (const auto* client = dynamic_cast<const CClientDC*>(this))
        wnd = client->GetWindow();
    else if (const auto* whole = dynamic_cast<const CWindowDC*>(this))
        wnd = whole->GetWindow();
    return NUi::ScreenDeviceCaps(index, wnd);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd) {
    if (!wnd) return;
    // The whole client area is the default; it is replaced below only if the peer names an area to
    // paint.
    wnd->GetClientRect(&m_ps.rcPaint);
    if (NUi::IWndPeer* peer = wnd->GetPeer()) {
        NUi::CRects area = peer->GetPaintArea();
        if (!area.empty()) {
            // The bounding box must be taken before the area is moved into the clip, which leaves
            // the list without its rectangles.
            m_ps.rcPaint = NUi::BoundingRect(area);
            m_ps.fErase = TRUE;
            SetSystemClip(std::move(area));
        }
        AttachPixels(peer->GetBackingStore());
    }
    if (CFont* font = wnd->GetFont()) SelectObject(font);
}

// Presents nothing, unlike the client and window contexts, which show their drawing themselves.
CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* wnd) : m_pWnd(wnd) {
    if (!wnd) return;
    if (NUi::IWndPeer* peer = wnd->GetPeer()) {
        // The pixels must be attached first, because ClipToLentPaint looks at them to learn
        // whether they are lent.
        AttachPixels(peer->GetBackingStore());
        ClipToLentPaint(peer->GetPaintArea());
    }
    if (CFont* font = wnd->GetFont()) SelectObject(font);
}

CClientDC::~CClientDC() {
    // Without pixels there was nothing to show, and the window may be null. Otherwise the window
    // is used here, so it has to outlive the context.
    if (!GetPixels()) return;
    DetachPixels(); // ends the drawing before it is shown
    CRect client;
    m_pWnd->GetClientRect(&client);
    if (NUi::IWndPeer* peer = m_pWnd->GetPeer()) peer->Present(client);
}

CWindowDC::CWindowDC(CWnd* wnd) : m_pWnd(wnd) {
    if (!wnd) return;
    if (NUi::IWndPeer* peer = wnd->GetPeer()) {
        // Prefers the pixels of the whole window, frame included; without them the drawing goes to
        // the client area's, and m_bWhole remembers which for the destructor.
        NUi::CPixels* whole = peer->GetWindowStore();
        m_bWhole = whole != nullptr;
        NUi::CRects area = peer->GetFramePaintArea();
        // Noted before the area is moved away, after which its emptiness would tell nothing.
        m_bPainting = !area.empty();
        if (m_bPainting) SetSystemClip(std::move(area));
        AttachPixels(whole ? whole : peer->GetBackingStore());
        // (Outside a frame's paint its pixels are its own, never lent.)
        if (!whole) ClipToLentPaint(peer->GetPaintArea());
    }
    if (CFont* font = wnd->GetFont()) SelectObject(font);
}

CWindowDC::~CWindowDC() {
    if (!GetPixels()) return;
    DetachPixels(); // ends the drawing before it is shown
    if (m_bPainting) return; // the paint shows its own area
    CRect shown;
    m_pWnd->GetWindowRect(&shown);
    // GetWindowRect answers in screen coordinates, but presenting counts from the window's own
    // corner: a window at (300, 200) sized 80 by 60 becomes (0, 0, 80, 60).
    shown.MoveToXY(0, 0);
    if (!m_bWhole) m_pWnd->GetClientRect(&shown);
    if (NUi::IWndPeer* peer = m_pWnd->GetPeer()) m_bWhole ? peer->PresentWindow(shown) : peer->Present(shown);
}
