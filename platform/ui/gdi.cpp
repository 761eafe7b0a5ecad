/*
 * Holds the state behind the drawing objects: pixel memory, pixel buffers of 8, 16 or 32 bits,
 * region arithmetic on rectangle lists, and the pens, brushes, fonts, palettes, bitmaps and
 * regions themselves. Large pixel blocks pass through a locked cache shared by all threads, while
 * a per-thread flag, set by CSparsePixels, decides whether their pages are filled at once. Bitmaps
 * hold their CPixels through a shared pointer. Font handles have views in a second locked table,
 * and a font must leave that table before its handle dies.
 */
#include "platform/ui/gdi.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace NUi {

namespace {
// Below this, the heap's own blocks (often reused) serve.
constexpr std::size_t kMappedPixelBytes = 256 * 1024;

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Large blocks given back, kept for a block of the same size: a viewer's
// surfaces and bitmaps come back at the sizes they had (a study opened
// after another, a window restored), and a kept block spares the kernel's
// mapping and zeroing of fresh pages. The newest are kept, up to a bound.
class CKeptPixelBlocks {
public:
    // Only an exact size matches, searched from the newest. The block leaves the list and belongs
    // to the caller, with its last owner's bytes still in it.
    void* Take(std::size_t bytes) {
        const std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it)
            if (it->bytes == bytes) {
                void* block = it->block;
                m_kept -= bytes;
                // A reverse iterator's base() points one past its element, so the step by one
                // yields the element itself for erase.
                m_blocks.erase(std::next(it).base());
                return block;
            }
        return nullptr;
    }
    void Give(void* block, std::size_t bytes) {
        // Blocks to drop are collected under the lock and unmapped after it, so other threads do
        // not wait for the kernel.
        std::vector<SBlock> dropped;
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_blocks.push_back({block, bytes});
            m_kept += bytes;
            // A block above the bound pushes out everything, itself included: with 10 MiB kept,
            // giving 70 MiB drops the 10, then the 70, and leaves m_kept at 0.
            while (m_kept > kBound || m_blocks.size() > kMostBlocks) {
                dropped.push_back(m_blocks.front());
                m_kept -= m_blocks.front().bytes;
                m_blocks.erase(m_blocks.begin());
            }
        }
        for (const SBlock& old : dropped) ::munmap(old.block, old.bytes);
    }

private:
    static constexpr std::size_t kBound = 64u << 20;
    static constexpr std::size_t kMostBlocks = 16;
    struct SBlock {
        void* block;
        std::size_t bytes;
    };
    std::mutex m_lock;
    std::vector<SBlock> m_blocks; // oldest first
    std::size_t m_kept = 0;
};

// Never destroyed: pixels may be given back by the exit's own destructors.
CKeptPixelBlocks& KeptBlocks() {
    static auto* kept = new CKeptPixelBlocks;
    return *kept;
}
#endif

// True while a CSparsePixels lives on this thread; other threads' allocations are not affected.
thread_local bool t_sparse = false;

void* AllocatePixelBlock(std::size_t bytes) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (Sanitizer builds keep the heap, whose blocks they check.)
    if (bytes >= kMappedPixelBytes) {
        // A reused block holds old bytes, whereas a fresh mapping reads as zero, so callers must
        // not count on zeros.
        if (void* kept = KeptBlocks().Take(bytes)) {
            // A sparse block gives the pages of the kept one back.
            if (t_sparse) ::madvise(kept, bytes, MADV_DONTNEED);
            return kept;
        }
        // MAP_POPULATE brings in all pages in one call rather than by a fault at each page's first
        // use. A sparse block leaves it out, so pages never touched take no memory.
        const int populate = t_sparse ? 0 : MAP_POPULATE;
        void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
        // mmap reports failure with MAP_FAILED, not null. Throwing bad_alloc makes both paths fail
        // alike, as operator new does.
        if (block == MAP_FAILED) throw std::bad_alloc();
        return block;
    }
#endif
    return ::operator new(bytes);
}

// bytes must be the size given at allocation: it chooses between heap and mapping, and is the
// length later unmapped. A block of exactly 256 KiB is a mapped one.
void FreePixelBlock(void* block, [[maybe_unused]] std::size_t bytes) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (bytes >= kMappedPixelBytes) {
        KeptBlocks().Give(block, bytes);
        return;
    }
#endif
    ::operator delete(block);
}

// Counts bytes handed out and not yet given back; blocks waiting in the cache are not included.
// Relaxed order is enough for a counter that guards no other data.
std::atomic<std::size_t> g_pixelMemoryInUse{0};
} // namespace

// The former value is saved, so when scopes nest, the end of the inner one leaves the outer one
// sparse.
CSparsePixels::CSparsePixels() : m_was(t_sparse) { t_sparse = true; }
CSparsePixels::~CSparsePixels() { t_sparse = m_was; }

std::size_t PixelMemoryInUse() { return g_pixelMemoryInUse.load(std::memory_order_relaxed); }

void* AllocatePixelMemory(std::size_t bytes) {
    void* block = AllocatePixelBlock(bytes);
    // Counted after the allocation, so a throw leaves the total unchanged.
    g_pixelMemoryInUse.fetch_add(bytes, std::memory_order_relaxed);
    return block;
}

void FreePixelMemory(void* block, std::size_t bytes) {
    g_pixelMemoryInUse.fetch_sub(bytes, std::memory_order_relaxed);
    FreePixelBlock(block, bytes);
}

// Makes a 32-bit buffer with each pixel set to fill; negative sizes count as 0.
void CPixels::Resize(int w, int h, std::uint32_t fill) {
    width = std::max(0, w);
    height = std::max(0, h);
    bitsPerPixel = 32;
    stride = width * 4;
    lent = nullptr;
    bits.assign(static_cast<std::size_t>(width) * height, fill);
}

// Like Resize but without the fill. Values kept by the vector do not stay at their coordinates
// when the width changes, so callers must write every pixel they read.
void CPixels::Reshape(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    bitsPerPixel = 32;
    stride = width * 4;
    lent = nullptr;
    bits.resize(static_cast<std::size_t>(width) * height);
}

bool CPixels::Allocate(int w, int h, int depth) {
    if (!AllocateUnset(w, h, depth)) return false;
    // The padding at the end of each row is cleared as well.
    std::fill(bits.begin(), bits.end(), 0u);
    return true;
}

bool CPixels::AllocateUnset(int w, int h, int depth) {
    // A refused depth leaves the buffer as it was.
    if (depth != 8 && depth != 16 && depth != 32) return false;
    width = std::max(0, w);
    height = std::max(0, h);
    bitsPerPixel = depth;
    // Rows are rounded up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 =
    // 2 words, a stride of 8 bytes. The product is formed in size_t so that a large width does not
    // overflow int.
    stride = static_cast<int>((static_cast<std::size_t>(width) * depth + 31) / 32 * 4);
    lent = nullptr;
    // bits holds 32-bit words at every depth, so the stride is divided by 4, which is exact.
    bits.resize(static_cast<std::size_t>(stride / 4) * height);
    return true;
}

namespace {
// Luminance with the weights the painting backend uses for grey surfaces.
int Grey(std::uint32_t rgb) { return (((rgb >> 16) & 0xFF) * 11 + ((rgb >> 8) & 0xFF) * 16 + (rgb & 0xFF) * 5) / 32; }
} // namespace

std::uint32_t CPixels::GetRgb(int x, int y) const {
    std::uint32_t g = 0;
    switch (bitsPerPixel) {
    case 8: g = Row(y)[x]; break;
    // The high byte is the grey level, which undoes the factor of 257 in SetRgb: 0x8080 gives
    // 0x80.
    case 16: g = reinterpret_cast<const std::uint16_t*>(Row(y))[x] >> 8; break;
    default: return 0xFF000000u | At(x, y);
    }
    return 0xFF000000u | (g << 16) | (g << 8) | g;
}

void CPixels::SetRgb(int x, int y, std::uint32_t rgb) {
    // The weights 11, 16 and 5 add up to 32, so white stays 255 and black 0.
    const int g = Grey(rgb);
    switch (bitsPerPixel) {
    case 8: Row(y)[x] = static_cast<BYTE>(g); break;
    // Multiplying by 257 stretches 0..255 over the full 16-bit range: 255 becomes 65535.
    case 16: reinterpret_cast<std::uint16_t*>(Row(y))[x] = static_cast<std::uint16_t>(g * 257); break;
    default: reinterpret_cast<std::uint32_t*>(Row(y))[x] = 0xFF000000u | rgb;
    }
}

namespace {

bool InCombination(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    // RGN_COPY ends here: the second operand has no say.
    default: return a;
    }
}

// Whether a band [y0, y1) and column [x0, x1) lies in one of the rectangles.
bool Covers(const CRects& rects, int x0, int y0, int x1, int y1) {
    // Testing one rectangle at a time is enough, as the grid is cut at every edge and no cell can
    // be shared between two neighbours.
    for (const CRect& r : rects)
        if (r.left <= x0 && r.right >= x1 && r.top <= y0 && r.bottom >= y1) return true;
    return false;
}

} // namespace

// Cuts the plane at every edge of both operands: each cell of that grid
// lies wholly inside or outside each operand, so the operation decides
// per cell. Cells in a band merge into runs, and equal bands merge.
CRects CombineRects(const CRects& a, const CRects& b, int mode) {
    // Example with RGN_XOR: (0,0,10,10) and (5,0,15,10) give ys 0, 10 and xs 0, 5, 10, 15. The
    // middle cell lies in both and is left out, so (0,0,5,10) and (10,0,15,10) remain. With RGN_OR
    // the three cells merge into (0,0,15,10).
    std::vector<int> ys, xs;
    for (const CRects* set : {&a, &b})
        for (const CRect& r : *set) {
            if (r.IsRectEmpty()) continue;
            ys.insert(ys.end(), {static_cast<int>(r.top), static_cast<int>(r.bottom)});
            xs.insert(xs.end(), {static_cast<int>(r.left), static_cast<int>(r.right)});
        }
    // Edges are sorted and made unique so that each cell has a positive width and height.
    for (std::vector<int>* v : {&ys, &xs}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    CRects out;
    std::size_t previousBand = 0; // where the previous band's runs start in out
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
        const int y0 = ys[j], y1 = ys[j + 1];
        const std::size_t bandStart = out.size();
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            const int x0 = xs[i], x1 = xs[i + 1];
            if (!InCombination(mode, Covers(a, x0, y0, x1, y1), Covers(b, x0, y0, x1, y1))) continue;
            // Only a run of this band may grow; without the size test the last run of the band
            // above could be widened.
            if (out.size() > bandStart && out.back().right == x0)
                out.back().right = x1;
            else
                out.emplace_back(x0, y0, x1, y1);
        }
        // A band whose runs repeat the band just above it extends that one.
        const std::size_t runs = out.size() - bandStart;
        // The bands must touch and have the same number of runs with equal sides. For example,
        // (0,0,4,2) joined with (0,2,4,5) becomes (0,0,4,5).
        const bool same =
            runs > 0 && bandStart - previousBand == runs && out[previousBand].bottom == y0 &&
            std::equal(out.begin() + static_cast<std::ptrdiff_t>(bandStart), out.end(),
                       out.begin() + static_cast<std::ptrdiff_t>(previousBand),
                       [](const CRect& p, const CRect& q) { return p.left == q.left && p.right == q.right; });
        if (same) {
            // previousBand stays where it is after a merge, so a third equal band can extend the
            // same runs.
            for (std::size_t k = previousBand; k < bandStart; ++k) out[k].bottom = y1;
            out.resize(bandStart);
        } else if (runs > 0) {
            // An empty band does not move previousBand; the check of its bottom against y0
            // prevents merging across the gap.
            previousBand = bandStart;
        }
    }
    return out;
}

int RegionType(const CRects& rects) {
    // Counting works because CombineRects merges cells: a union that forms one rectangle comes out
    // as a single entry.
    return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

CRect BoundingRect(const CRects& rects) {
    if (rects.empty()) return CRect();
    // Starting from the first rectangle keeps the origin out of the box unless a rectangle reaches
    // it.
    CRect box = rects.front();
    for (const CRect& r : rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

// The height is negative because that asks for character height, not cell height: 12 points give
// -16, and 10 points, 13.33 pixels, give -13.
LOGFONTW MakeLogFont(const CString& face, int points, LONG weight, bool italic) {
    LOGFONTW lf;
    // Character height in pixels at 96 per inch, rounded as the system does.
    lf.lfHeight = -static_cast<LONG>(std::lround(points * 96.0 / 72.0));
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    const std::wstring& name = face.Str();
    // wcsncpy writes no terminator when the name fills the count, so the last element is set
    // separately; longer names are cut.
    std::wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
    return lf;
}

} // namespace NUi

bool CPen::CreatePen(int style, int width, COLORREF color) {
    m_nStyle = style;
    m_nWidth = width < 1 ? 1 : width;
    m_color = color;
    m_bCreated = true;
    return true;
}

bool CBrush::CreateSolidBrush(COLORREF color) {
    m_color = color;
    // -1 marks a solid brush; CreateHatchBrush stores a style here instead.
    m_hatch = -1;
    m_bCreated = true;
    return true;
}

bool CBrush::CreateHatchBrush(int style, COLORREF color) {
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return false;
    m_color = color;
    m_hatch = style;
    m_bCreated = true;
    return true;
}

namespace {

// Views of font handles that the layer hands out (GetFont), one per handle.
std::mutex g_viewLock;
// Never destroyed, because fonts that die during process exit still look in this table.
std::unordered_map<HFONT, std::unique_ptr<CFont>>& FontViews() {
    static auto* views = new std::unordered_map<HFONT, std::unique_ptr<CFont>>;
    return *views;
}

void ForgetView(HFONT font) {
    // Declared before the lock, so it is destroyed after the lock is released. The destructor of a
    // CFont can call this function, and g_viewLock is not recursive.
    std::unique_ptr<CFont> view;
    std::lock_guard lock(g_viewLock);
    auto it = FontViews().find(font);
    if (it != FontViews().end()) {
        view = std::move(it->second);
        FontViews().erase(it);
    }
}

} // namespace

CFont::~CFont() {
    // The view goes before the handle's memory does, else the table would keep a view onto freed
    // memory. Any pointer FromHandle gave for this font ends here too.
    if (m_font) ForgetView(m_font.get());
}

bool CFont::CreateFontIndirect(const LOGFONTW* logFont) {
    // A font that already owns or borrows a handle is refused, so no handle is lost by
    // overwriting.
    if (!logFont || m_font || m_borrowed) return false;
    m_font = std::make_unique<HFONT__>();
    m_font->logFont = *logFont;
    return true;
}

bool CFont::CreatePointFont(int pointSize, const wchar_t* faceName) {
    LOGFONTW lf = NUi::MakeLogFont(faceName ? faceName : L"", 0);
    // pointSize is in tenths of a point, hence 720 for 72: 120 gives 16 pixels. The record above
    // is made with 0 points just for its face and other fields.
    lf.lfHeight = -static_cast<LONG>(std::lround(pointSize * 96.0 / 720.0));
    return CreateFontIndirect(&lf);
}

bool CFont::DeleteObject() {
    // Only an owned font can be deleted; a borrowed handle is let go with Detach.
    if (!m_font) return false;
    ForgetView(m_font.get());
    m_font.reset();
    return true;
}

int CFont::GetLogFont(LOGFONTW* logFont) const {
    const HFONT font = m_font ? m_font.get() : m_borrowed;
    if (!font || !logFont) return 0;
    *logFont = font->logFont;
    return static_cast<int>(sizeof(LOGFONTW));
}

// Borrows the handle: its owner must outlive this use, and the destructor here does not free it.
bool CFont::Attach(HFONT font) {
    if (!font || m_font || m_borrowed) return false;
    m_borrowed = font;
    return true;
}

// Returns null for a font that owns its handle, which keeps it.
HFONT CFont::Detach() { return std::exchange(m_borrowed, nullptr); }

bool CPalette::CreatePalette(const LOGPALETTE* palette) {
    if (!palette || m_bCreated || palette->palNumEntries == 0 || palette->palNumEntries > kMaxPaletteEntries)
        return false;
    m_entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    m_bCreated = true;
    return true;
}

bool CPalette::DeleteObject() {
    if (!m_bCreated) return false;
    m_entries.clear();
    m_bCreated = false;
    return true;
}

UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const {
    UINT copied = 0;
    // Stops at the palette's end: with 10 entries, start 8 and count 5 copy 2. A start past the
    // end copies none.
    for (UINT i = start; i < m_entries.size() && copied < count; ++i) entries[copied++] = m_entries[i];
    return copied;
}

CFont* CFont::FromHandle(HFONT font) {
    if (!font) return nullptr;
    std::lock_guard lock(g_viewLock);
    // Indexing adds an empty slot for a new handle. Lookup and creation share one lock, so two
    // threads get the same view; the table owns it, and callers must not delete it.
    std::unique_ptr<CFont>& view = FontViews()[font];
    if (!view) {
        view = std::make_unique<CFont>();
        view->m_borrowed = font;
    }
    return view.get();
}

bool CBitmap::CreateBitmap(int width, int height) {
    if (width <= 0 || height <= 0 || m_pixels) return false;
    m_pixels = std::make_shared<NUi::CPixels>();
    m_pixels->Resize(width, height, 0xFF000000u);
    return true;
}

bool CBitmap::DeleteObject() {
    if (!m_pixels) return false;
    // Drops this bitmap's share only; the pixels live on while another holder has them.
    m_pixels.reset();
    return true;
}

bool CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (width <= 0 || height <= 0 || planes != 1 || m_pixels) return false;
    auto pixels = std::make_shared<NUi::CPixels>();
    // (Each pixel is written once below: from the bits, else as black.)
    if (!pixels->AllocateUnset(width, height, static_cast<int>(bitCount))) return false;
    if (bits) {
        // bits must supply stride * height bytes, with rows padded to 4 bytes: a row of 5 pixels
        // at 8 bits takes 8.
        std::memcpy(pixels->Data(), bits, static_cast<std::size_t>(pixels->stride) * height);
        if (bitCount == 32)
            for (std::uint32_t& p : pixels->bits) p |= 0xFF000000u;
    } else {
        std::fill(pixels->bits.begin(), pixels->bits.end(), bitCount == 32 ? 0xFF000000u : 0u);
    }
    // Stored last, so a refused depth leaves the bitmap empty and ready for another try.
    m_pixels = std::move(pixels);
    return true;
}

bool CBitmap::CreateSparseBitmap(int width, int height, UINT bitCount) {
    if (width <= 0 || height <= 0 || m_pixels) return false;
    auto pixels = std::make_shared<NUi::CPixels>();
    {
        // The scope covers just this allocation. The pixels are not filled here, since writing
        // them would bring in every page.
        const NUi::CSparsePixels sparse;
        if (!pixels->AllocateUnset(width, height, static_cast<int>(bitCount))) return false;
    }
    m_pixels = std::move(pixels);
    return true;
}

CSize CBitmap::GetSize() const { return m_pixels ? CSize(m_pixels->width, m_pixels->height) : CSize(); }

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    if (m_bCreated) return FALSE;
    // Corners may come in any order. An empty rectangle still creates a region, one without
    // rectangles.
    const CRect r(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    m_rects.clear();
    if (!r.IsRectEmpty()) m_rects.push_back(r);
    m_bCreated = true;
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    if (!a || !a->m_bCreated || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    if (mode != RGN_COPY && (!b || !b->m_bCreated)) return RGN_ERROR;
    // The result is complete before it is assigned, so this region may also be a or b. It need not
    // have been created before.
    m_rects = mode == RGN_COPY ? a->m_rects : NUi::CombineRects(a->m_rects, b->m_rects, mode);
    m_bCreated = true;
    return NUi::RegionType(m_rects);
}

int CRgn::OffsetRgn(int dx, int dy) {
    if (!m_bCreated) return RGN_ERROR;
    // A common shift keeps the rectangles' arrangement, so nothing has to be merged again.
    for (CRect& r : m_rects) r.OffsetRect(dx, dy);
    return NUi::RegionType(m_rects);
}

BOOL CRgn::PtInRegion(int x, int y) const {
    for (const CRect& r : m_rects)
        if (r.PtInRect(CPoint(x, y))) return TRUE;
    return FALSE;
}

int CRgn::GetRgnBox(RECT* rect) const {
    // A created region without rectangles is no error: it gives an empty box and NULLREGION.
    if (!m_bCreated || !rect) return RGN_ERROR;
    *rect = NUi::BoundingRect(m_rects);
    return NUi::RegionType(m_rects);
}

BOOL CRgn::DeleteObject() {
    if (!m_bCreated) return FALSE;
    m_rects.clear();
    m_bCreated = false;
    return TRUE;
}
