/*
 * Keeps the vertices of an annotation, hit-tests and drags them, and has the surface repainted
 * when its look changes. Such changes invalidate the old rectangle, apply the change, call Draw to
 * record the new rectangle and invalidate again; the plain position setters and MoveAll leave that
 * to their caller. Positions are held in image coordinates, and the transform to the screen is
 * reached through the image context and its surface. While no surface is bound, ToImage takes
 * screen and image units as equal. Hit testing and dragging share a mutable cache of one point and
 * one vertex.
 */
#include "inkmarks/annotimpl.h"

#include "inkmarks/annotcursors.h"
#include "inkmarks/annotsettings.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"

#include <cmath>
#include <typeinfo>

namespace NAnnot {

// For a = (0, 0), b = (10, 0) and p = (4, 3), t is 40 and l is 100, so the foot lies on the
// segment and the result is 900 / 100 = 9. For p = (12, 3), t is 120, beyond l, and the result is
// 0xFFFFFFFF.
UINT CalculateDistanceSquare(CPoint p, CPoint a, CPoint b) {
    const long long px = p.x - a.x, py = p.y - a.y;
    // Without this case l would be 0 and the division below would have no valid result.
    if (a == b) return static_cast<UINT>(px * px + py * py);
    const long long bx = b.x - a.x, by = b.y - a.y;
    const long long t = px * bx + py * by;
    if (t < 0) return 0xFFFFFFFF;
    const long long l = bx * bx + by * by;
    if (t > l) return 0xFFFFFFFF;
    const double c = static_cast<double>(px * by - bx * py);
    return static_cast<UINT>(std::floor(c * c / static_cast<double>(l) + 0.5));
}

} // namespace NAnnot

CAnnotImpl::CAnnotImpl(const NVAnnot::INFO& info, NVAnnot::EROIType role, CMenuMask menuItems)
    : CVAnnotCLS(info, CAnnotSettings::Get()->CreateSettings(info.type, role)), m_menuItems(menuItems) {}

CAnnotImpl::CAnnotImpl(const CAnnotImpl& other)
    : CVAnnotCLS(other), m_menuItems(other.m_menuItems), m_visible(other.m_visible) {
    CopyVertices(other.m_vertices);
}

CAnnotImpl::~CAnnotImpl() = default;

// The source must not be this annotation's own list, which the first step empties; CopyStateFrom
// rules that out by returning early for itself.
void CAnnotImpl::CopyVertices(const CVertices& source) {
    m_vertices.clear();
    m_vertices.reserve(source.size());
    for (const auto& vertex : source) {
        m_vertices.push_back(std::make_unique<NAnnot::CVertex>(*vertex));
        // The copied vertex would otherwise still refer to the annotation it came from, which may
        // be gone sooner.
        m_vertices.back()->SetAnnot(this);
    }
}

// The returned reference outlives later additions, because the vector holds pointers and the
// vertex itself does not move when the vector grows.
NAnnot::CVertex& CAnnotImpl::AddVertex(NAnnot::EVxType type, NAnnot::EAction action, const CString& text) {
    m_vertices.push_back(std::make_unique<NAnnot::CVertex>(this, type, action, text));
    return *m_vertices.back();
}

void CAnnotImpl::RemoveAllVertices() {
    m_vertices.clear();
    // The cached index could point at a vertex that no longer exists.
    SetLastHit(CPoint(INT_MAX, INT_MAX), -1);
}

CVAnnot::CVertexList CAnnotImpl::GetVertexList() const {
    CVertexList list;
    list.reserve(m_vertices.size());
    for (const auto& vertex : m_vertices) list.push_back(*vertex);
    return list;
}

// The copy's image coordinates are the screen coordinates under the given transform, so it belongs
// on a picture laid out in those.
ref_ptr<CVAnnot> CAnnotImpl::CreateCopyTransformed(const CVTransform& transform) {
    ref_ptr<CVAnnot> copy = CreateCopy();
    if (auto* impl = dynamic_cast<CAnnotImpl*>(copy.get())) {
        for (auto& vertex : impl->m_vertices) {
            const NVTransform::CPointScr p = transform.ToScreen(vertex->GetPositionImg());
            vertex->SetPosition(NVTransform::CPointImg{p.x, p.y});
        }
    }
    return copy;
}

// Takes over just the vertices; text, other settings and visibility stay. The first invalidation
// must precede Draw, which overwrites the old rectangle.
void CAnnotImpl::CopyStateFrom(const CVAnnot* other) {
    const auto* impl = dynamic_cast<const CAnnotImpl*>(other);
    if (!impl || impl == this) return;
    InvalidateSurface();
    CopyVertices(impl->m_vertices);
    SetModifiedFlag(true);
    // Drawn again so that the new place is repainted too, not only the old.
    Draw();
    InvalidateSurface();
    OnMoveCompleted();
}

// Vertices ------------------------------------------------------------------

int CAnnotImpl::GetValidIndex(int index) const {
    const int count = GetVertexCount();
    if (index >= 0 && index < count) return index;
    if (count == 0) return 0;
    // The remainder takes the sign of the index, hence the correction: with 4 vertices, 5 gives 1,
    // while -1 gives remainder -1 and so 3. An empty list yields 0, on which GetVertex throws.
    const int r = index % count;
    return r < 0 ? r + count : r;
}

NVTransform::CPointImg CAnnotImpl::GetImagePosition(int index) const { return GetVertex(index).GetPositionImg(); }

void CAnnotImpl::SetImagePosition(int index, const NVTransform::CPointImg& position) {
    GetVertex(index).SetPosition(position);
}

CPoint CAnnotImpl::GetScreenPosition(int index, bool shadow) const { return GetVertex(index).GetScreenPosition(shadow); }

void CAnnotImpl::SetScreenPosition(int index, CPoint point) { GetVertex(index).SetScreenPosition(point); }

void CAnnotImpl::MoveAll(const NVTransform::CSizeImg& d) {
    for (auto& vertex : m_vertices) vertex->Move(d);
}

bool CAnnotImpl::IsClosedContour() const {
    return !m_vertices.empty() && m_vertices.front()->GetAction() != NAnnot::ACTION_MOVE;
}

CVSurface* CAnnotImpl::GetSurface() const {
    CVImageContext* context = GetImageContext();
    return context ? context->GetSurface() : nullptr;
}

const CVTransform* CAnnotImpl::GetTransform() const {
    CVSurface* surface = GetSurface();
    return surface ? &surface->GetTransform() : nullptr;
}

NVTransform::CPointImg CAnnotImpl::ToImage(CPoint point) const {
    const CVTransform* transform = GetTransform();
    const NVTransform::CPointScr p{static_cast<double>(point.x), static_cast<double>(point.y)};
    return transform ? transform->ToImage(p) : NVTransform::CPointImg{p.x, p.y};
}

NVTransform::CSizeImg CAnnotImpl::ToImage(CSize size) const {
    const CVTransform* transform = GetTransform();
    const NVTransform::CSizeScr s{static_cast<double>(size.cx), static_cast<double>(size.cy)};
    // A size has no origin, so only the scale applies: at scale 2, a drag of 10 screen pixels is 5
    // image pixels.
    return transform ? s / transform->GetScale() : NVTransform::CSizeImg{s.cx, s.cy};
}

// Visibility ------------------------------------------------------------------

bool CAnnotImpl::IsVisible() const {
    // The annotation's own flag and a bound surface are required first. After that one switch of
    // the context decides, by kind: shutter, cutline set or anything else.
    if (!m_visible) return false;
    CVImageContext* context = GetImageContext();
    if (!context || !context->GetSurface()) return false;
    if (IsShutter()) return context->GetShutterState() != NVAnnot::SHUTTER_NONE;
    if (GetType() == NVAnnot::TYPE_CUTLINESET) return context->GetCutlinesShow() != CUTLINES_NONE;
    return context->GetShowImageAnnots();
}

void CAnnotImpl::SetVisibleFlag(bool visible) {
    if (visible == m_visible) return;
    // InvalidateSurface does nothing while hidden, so it stands on both sides of the change: when
    // hiding, this call clears the old place; when showing, the last one paints the new.
    InvalidateSurface();
    m_visible = visible;
    Draw();
    InvalidateSurface();
}

void CAnnotImpl::SetText(const CString& text) {
    InvalidateSurface();
    Settings().text = text;
    Draw();
    InvalidateSurface();
}

// Creation and dragging -------------------------------------------------------

void CAnnotImpl::SetInitialScreenPos(CVImageContext* context, CPoint point, UINT size) {
    // The context comes first, since the surface that Draw needs is reached through it.
    StoreImageContext(context);
    SetInitialScreenPosImpl(point, size);
    Draw();
}

// Without a vertex in reach the index may still be 0, so callers have to test the distance before
// they use the index.
std::pair<UINT, int> CAnnotImpl::GetDistanceSquareVertex(CPoint point) const {
    std::pair<UINT, int> best{0xFFFFFFFF, 0};
    for (int i = 0; i < GetVertexCount(); ++i) {
        const UINT d = m_vertices[i]->CalculateDistanceSquare(point);
        if (d <= best.first) best = {d, i};
    }
    return best;
}

std::pair<UINT, int> CAnnotImpl::GetDistanceSquareEdge(CPoint point, bool skipHidden) const {
    std::pair<UINT, int> best{0xFFFFFFFF, -1};
    if (m_vertices.empty()) return best;
    // Starting from the last vertex makes edge 0 the closing edge. In an open figure the first
    // vertex has ACTION_MOVE, and that edge is skipped.
    CPoint prev = m_vertices.back()->GetScreenPosition(false);
    for (int i = 0; i < GetVertexCount(); ++i) {
        const CPoint cur = m_vertices[i]->GetScreenPosition(false);
        const NAnnot::EAction action = m_vertices[i]->GetAction();
        if (action == NAnnot::ACTION_LINE || (action == NAnnot::ACTION_HIDDEN && !skipHidden)) {
            const UINT d = NAnnot::CalculateDistanceSquare(point, cur, prev);
            if (d < best.first) best = {d, i};
        }
        prev = cur;
    }
    return best;
}

UINT CAnnotImpl::GetDistanceSquare(CPoint point) const {
    if (m_rectLabel.PtInRect(point)) return 0;
    const UINT vertex = GetDistanceSquareVertex(point).first;
    // Hidden edges are left out, so a click near a line that is not drawn does not count as near
    // the figure.
    const UINT edge = GetDistanceSquareEdge(point, true).first;
    return vertex <= edge ? vertex : edge;
}

void CAnnotImpl::SetLastHit(CPoint point, int vertex) const {
    m_lastHitPoint = point;
    m_lastHitVertex = vertex;
}

int CAnnotImpl::GetVertexMove(CPoint point) const {
    if (GetType() == NVAnnot::TYPE_FREEHAND) return -1;
    // Keeps a drag on its vertex: MoveImpl carries the cache along with the mouse, so passing over
    // another vertex starts no new search.
    if (point == m_lastHitPoint) return m_lastHitVertex;
    const auto [d, i] = GetDistanceSquareVertex(point);
    // The limit is exclusive: 7 pixels away (49) grabs the vertex, 8 pixels (64) does not and
    // caches -1.
    SetLastHit(point, d < NAnnot::kGrabDistanceSquare ? i : -1);
    return m_lastHitVertex;
}

int CAnnotImpl::GetEdgeMove(CPoint point, bool skipHidden) const {
    const auto [d, i] = GetDistanceSquareEdge(point, skipHidden);
    return d < NAnnot::kGrabDistanceSquare ? i : -1;
}

WORD CAnnotImpl::GetCursorId(CPoint point) const {
    return GetVertexMove(point) >= 0 ? NAnnot::IDC_ANNOT_VERTEX : GetInfo().cursor;
}

HICON CAnnotImpl::GetCursor(CPoint point) const {
    const WORD id = GetCursorId(point);
    return id ? reinterpret_cast<HICON>(NAnnot::LoadAnnotCursor(id)) : nullptr;
}

// A zero movement still counts as an access but neither repaints nor marks the annotation
// modified. The callback comes last and so receives the new positions.
void CAnnotImpl::Move(CSize delta, CPoint from) {
    if (!IsEditable()) return;
    SetLastAccessTime(GetCurrentTick());
    if (delta.cx == 0 && delta.cy == 0) return;
    InvalidateSurface();
    MoveImpl(delta, from);
    Draw();
    InvalidateSurface();
    SetModifiedFlag(true);
    if (ICallback* callback = GetCallback()) callback->OnMove(this, GetVertexList());
}

void CAnnotImpl::MoveImpl(CSize delta, CPoint from) {
    const int v = GetVertexMove(from);
    // Stored for the point where the mouse will be, so the next Move from there finds the same
    // vertex, or -1 for the whole figure.
    SetLastHit(CPoint(from.x + delta.cx, from.y + delta.cy), v);
    if (m_vertices.empty()) return;
    if (v < 0) MoveAll(ToImage(delta));
    else m_vertices[v]->Move(ToImage(delta));
}

void CAnnotImpl::OnMoveCompleted() {
    if (ICallback* callback = GetCallback()) callback->OnMoveCompleted(this, GetVertexList());
}

// Text, other settings and visibility play no part. Positions are compared without tolerance, so a
// move by any fraction makes a difference.
bool CAnnotImpl::Equals(const CVAnnot* other) const {
    const auto* impl = dynamic_cast<const CAnnotImpl*>(other);
    if (!impl || impl->GetType() != GetType() || impl->GetROIType() != GetROIType()) return false;
    if (impl->GetVertexCount() != GetVertexCount()) return false;
    for (int i = 0; i < GetVertexCount(); ++i)
        if (!(impl->m_vertices[i]->GetPositionImg() == m_vertices[i]->GetPositionImg())) return false;
    return true;
}

std::unique_ptr<CMenu> CAnnotImpl::CreatePopupMenu() {
    // Clears the disabled entries from the kind's own: items 1110 with 0100 disabled leave 1010.
    // The callback may then alter the menu, which the caller owns.
    const unsigned long mask = m_menuItems.GetBits() & ~static_cast<unsigned long>(GetSettings().disabledMenuItems);
    std::unique_ptr<CMenu> menu = CAnnotMenu::Create(mask, *this);
    if (menu)
        if (ICallback* callback = GetCallback()) callback->OnCreatePopupMenu(this, menu.get());
    return menu;
}
