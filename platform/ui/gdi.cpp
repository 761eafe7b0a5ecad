#include "platform/ui/gdi.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace NUi {

void CPixels::Resize(int w, int h, std::uint32_t fill) {
    width = std::max(0, w);
    height = std::max(0, h);
    bits.assign(static_cast<std::size_t>(width) * height, fill);
}

LOGFONTW MakeLogFont(const CString& face, int points, LONG weight, bool italic) {
    LOGFONTW lf;
    // Character height in pixels at 96 per inch, rounded as the system does.
    lf.lfHeight = -static_cast<LONG>(std::lround(points * 96.0 / 72.0));
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    const std::wstring& name = face.Str();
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
    m_bCreated = true;
    return true;
}

namespace {

// Views of font handles that the layer hands out (GetFont), one per handle.
std::mutex g_viewLock;
std::unordered_map<HFONT, std::unique_ptr<CFont>>& FontViews() {
    static auto* views = new std::unordered_map<HFONT, std::unique_ptr<CFont>>;
    return *views;
}

void ForgetView(HFONT font) {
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
    if (m_font) ForgetView(m_font.get());
}

bool CFont::CreateFontIndirect(const LOGFONTW* logFont) {
    if (!logFont || m_font || m_borrowed) return false;
    m_font = std::make_unique<HFONT__>();
    m_font->logFont = *logFont;
    return true;
}

bool CFont::CreatePointFont(int pointSize, const wchar_t* faceName) {
    LOGFONTW lf = NUi::MakeLogFont(faceName ? faceName : L"", 0);
    lf.lfHeight = -static_cast<LONG>(std::lround(pointSize * 96.0 / 720.0));
    return CreateFontIndirect(&lf);
}

bool CFont::DeleteObject() {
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

bool CFont::Attach(HFONT font) {
    if (!font || m_font || m_borrowed) return false;
    m_borrowed = font;
    return true;
}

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
    for (UINT i = start; i < m_entries.size() && copied < count; ++i) entries[copied++] = m_entries[i];
    return copied;
}

CFont* CFont::FromHandle(HFONT font) {
    if (!font) return nullptr;
    std::lock_guard lock(g_viewLock);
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
    m_pixels.reset();
    return true;
}

CSize CBitmap::GetSize() const { return m_pixels ? CSize(m_pixels->width, m_pixels->height) : CSize(); }
