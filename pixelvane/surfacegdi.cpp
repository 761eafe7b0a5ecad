#include "pixelvane/surfacegdi.h"

#include "basecraft/eventlog.h"
#include "pixelvane/langtable.h"
#include "platform/ui/wnd.h"
#include "widgetry/digo.h"
#include "widgetry/monitorsystem.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

CVSurfaceGDI::CVSurfaceGDI(CWnd* window, EVDisplayMode mode) : CVSurface(window, mode) {}

CVSurfaceGDI::~CVSurfaceGDI() { ReleaseImageContext(); }

int CVSurfaceGDI::GetBitCount() const {
    switch (GetDisplayMode()) {
    case eDisplayColor: return 32;
    case eDisplayGray12:
    case eDisplayGray16: return 16;
    default: return 8;
    }
}

int CVSurfaceGDI::GetIndexedColorCount() const { return GetBitCount() == 8 ? 256 : 3; }

int CVSurfaceGDI::GetStride() const { return m_bitmap.GetPixels() ? m_bitmap.GetPixels()->stride : 0; }

void* CVSurfaceGDI::GetData() {
    NUi::CPixels* pixels = m_bitmap.GetPixels();
    if (!pixels) throw CVDrawingException(LE_SURFACE_ERROR);
    return pixels->Data();
}

void CVSurfaceGDI::PrepareOffScreenDCX(CSize size) {
    m_dc.reset();
    m_dcUsers = 0;
    m_shadow.DeleteObject();
    m_bitmap.DeleteObject();
    if (size.cx <= 0 || size.cy <= 0 || !m_bitmap.CreateBitmap(size.cx, size.cy, 1, static_cast<UINT>(GetBitCount()), nullptr)) {
        NGEventLog::LogIf(NGEventLog::Error, 11612, NGEventLog::CMessage(L"failed to create DIB for output"));
        SetSizeDIB(CSize());
        throw CVDrawingException(LE_SURFACE_ERROR);
    }
    SetSizeDIB(size);
    Invalidate();
    if (GetBitCount() != 8) {
        CreateLUT(nullptr);
        return;
    }
    // The monitor's palette in the palette mode, a grey ramp otherwise.
    std::array<RGBQUAD, 256> palette;
    for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    if (GetDisplayMode() == eDisplayPalette && GetWindow()) {
        // The monitor's hardware palette, else its logical one.
        try {
            CCtlMonitor& monitor = CCtlMonitorSystem::Instance()->GetMonitorForWindow(GetWindow());
            LOGPALETTE logical{};
            PALETTEENTRY* entries = logical.palPalEntry;
            bool have = monitor.GetMonitorPalette(&logical);
            if (!have && monitor.GetDigo())
                have = monitor.GetDigo()->GetPalette()->GetPaletteEntries(0, 256, entries) == 256;
            if (have)
                for (int i = 0; i < 256; ++i)
                    palette[static_cast<std::size_t>(i)] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        } catch (const CGException&) {
            // Without monitors the grey ramp stays.
        }
    }
    CreateLUT(&palette);
}

std::uint32_t CVSurfaceGDI::PixelOf(COLORREF color) const {
    const unsigned r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    switch (GetBitCount()) {
    case 32: return b | g << 8 | r << 16;
    case 16: {
        const unsigned grey = (r * 306 + g * 601 + b * 117) / 1024;
        return GetDisplayMode() == eDisplayGray12 ? grey * 4095 / 255 : grey * 257;
    }
    default: {
        // The nearest palette entry.
        int best = 0, distance = INT_MAX;
        for (int i = 0; i < 256 && distance; ++i) {
            const RGBQUAD& e = GetColorTable()[static_cast<std::size_t>(i)];
            const int d = std::abs(e.rgbRed - int(r)) + std::abs(e.rgbGreen - int(g)) + std::abs(e.rgbBlue - int(b));
            if (d < distance) distance = d, best = i;
        }
        return static_cast<std::uint32_t>(best);
    }
    }
}

void CVSurfaceGDI::FillSolidRect(const CRect& rect, COLORREF color) {
    NUi::CPixels* pixels = m_bitmap.GetPixels();
    CRect r;
    if (!pixels || !r.IntersectRect(rect, CRect(CPoint(0, 0), GetSizeDIB()))) return;
    const std::uint32_t value = PixelOf(color);
    // The bands beside a picture can be half the area: whole runs, not pixels.
    const auto count = static_cast<std::size_t>(r.Width());
    for (int y = r.top; y < r.bottom; ++y) {
        BYTE* row = pixels->Row(y);
        switch (GetBitCount()) {
        case 8: std::memset(row + r.left, static_cast<int>(value), count); break;
        case 16: {
            const auto v = static_cast<std::uint16_t>(value);
            for (std::size_t x = 0; x < count; ++x) std::memcpy(row + 2 * (static_cast<std::size_t>(r.left) + x), &v, 2);
            break;
        }
        default:
            for (std::size_t x = 0; x < count; ++x) std::memcpy(row + 4 * (static_cast<std::size_t>(r.left) + x), &value, 4);
            break;
        }
    }
}

namespace {

// The shadow's colour of each 12-bit grey level.
const std::array<std::uint32_t, 4096>& Grey12Shadow() {
    static const std::array<std::uint32_t, 4096> table = [] {
        std::array<std::uint32_t, 4096> t;
        for (unsigned v = 0; v < t.size(); ++v) t[v] = 0xFF000000u | (v * 255u / 4095) * 0x010101u;
        return t;
    }();
    return table;
}

} // namespace

void CVSurfaceGDI::ToShadow(int y, int left, int right) {
    const BYTE* in = m_bitmap.GetPixels()->Row(y);
    auto* out = reinterpret_cast<std::uint32_t*>(m_shadow.GetPixels()->Row(y));
    if (GetBitCount() == 8) {
        for (int x = left; x < right; ++x) out[x] = 0xFF000000u | m_paletteShadow[in[x]];
        return;
    }
    const std::array<std::uint32_t, 4096>& grey12 = Grey12Shadow();
    const bool twelve = GetDisplayMode() == eDisplayGray12;
    for (int x = left; x < right; ++x) {
        std::uint16_t v;
        std::memcpy(&v, in + 2 * x, 2);
        out[x] = twelve ? grey12[std::min<unsigned>(v, 4095)] : 0xFF000000u | (v >> 8) * 0x010101u;
    }
}

void CVSurfaceGDI::OnTouch(const CRect& area) {
    // The shadow is made as drawing reaches it, one run of each row: corner
    // texts and a caliper touch little of the picture, and every paint would
    // otherwise copy all of it there and back.
    for (int y = area.top; y < area.bottom; ++y) {
        CRun& run = m_shadowRuns[static_cast<std::size_t>(y)];
        if (run.left == run.right) {
            ToShadow(y, area.left, area.right);
            run = {area.left, area.right};
            continue;
        }
        // The run grows over any gap between it and the area.
        const CRun grown{std::min(run.left, static_cast<int>(area.left)), std::max(run.right, static_cast<int>(area.right))};
        if (grown.left < run.left) ToShadow(y, grown.left, run.left);
        if (grown.right > run.right) ToShadow(y, run.right, grown.right);
        run = grown;
    }
}

void CVSurfaceGDI::FromShadow() {
    NUi::CPixels& to = *m_bitmap.GetPixels();
    const NUi::CPixels& from = *m_shadow.GetPixels();
    // What was touched lies in the rows' runs. A pixel whose shadow still
    // shows its own value was not drawn on and keeps its value: a palette
    // may hold a colour twice, and a 16-bit grey is finer than its shadow.
    // Only a drawn pixel takes the value of its colour, and a drawing has
    // few colours: each is looked up once.
    constexpr std::size_t kSlots = 512;
    std::array<std::uint32_t, kSlots> keys, values;
    keys.fill(0xFFFFFFFFu); // no colour: the shadow's are 24 bits
    const auto valueOf = [&](std::uint32_t rgb) {
        const std::size_t slot = (rgb * 2654435761u) >> 23;
        if (keys[slot] != rgb) {
            keys[slot] = rgb;
            values[slot] = PixelOf(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
        return values[slot];
    };
    if (GetBitCount() == 8) {
        for (int y = 0; y < to.height; ++y) {
            const CRun run = m_shadowRuns[static_cast<std::size_t>(y)];
            BYTE* out = to.Row(y);
            const auto* in = reinterpret_cast<const std::uint32_t*>(from.Row(y));
            for (int x = run.left; x < run.right; ++x) {
                const std::uint32_t rgb = in[x] & 0xFFFFFF;
                if (rgb != m_paletteShadow[out[x]]) out[x] = static_cast<BYTE>(valueOf(rgb));
            }
        }
        return;
    }
    const std::array<std::uint32_t, 4096>& grey12 = Grey12Shadow();
    const bool twelve = GetDisplayMode() == eDisplayGray12;
    for (int y = 0; y < to.height; ++y) {
        const CRun run = m_shadowRuns[static_cast<std::size_t>(y)];
        BYTE* out = to.Row(y);
        const auto* in = reinterpret_cast<const std::uint32_t*>(from.Row(y));
        for (int x = run.left; x < run.right; ++x) {
            std::uint16_t v;
            std::memcpy(&v, out + 2 * x, 2);
            const std::uint32_t shown = twelve ? grey12[std::min<unsigned>(v, 4095)] : (v >> 8) * 0x010101u;
            const std::uint32_t rgb = in[x] & 0xFFFFFF;
            if (rgb == (shown & 0xFFFFFF)) continue;
            v = static_cast<std::uint16_t>(valueOf(rgb));
            std::memcpy(out + 2 * x, &v, 2);
        }
    }
}

CDC* CVSurfaceGDI::GetDC() {
    NUi::CPixels* pixels = m_bitmap.GetPixels();
    if (!pixels) return nullptr;
    if (!m_dc) {
        m_dc = std::make_unique<CDC>();
        CDC screen;
        if (GetWindow()) {
            try {
                CCtlMonitorSystem::Instance()->GetMonitorForWindow(GetWindow()).CreateDCW(&screen);
            } catch (const CGException&) {
                // Without monitors the context has no screen of its own.
            }
        }
        m_dc->CreateCompatibleDC(&screen);
        // Palette and grey pictures take back only the colours drawn.
        m_dc->SetTextAntialiasing(false);
        // The shadow is written only where drawing reaches (OnTouch): its
        // memory is taken there alone.
        if (GetBitCount() != 32 && !m_shadow.GetPixels()) m_shadow.CreateSparseBitmap(pixels->width, pixels->height, 32);
        m_dc->SelectObject(GetBitCount() == 32 ? &m_bitmap : &m_shadow);
        if (GetBitCount() != 32) m_dc->SetPixelWatcher(this);
    }
    if (m_dcUsers++ == 0 && GetBitCount() != 32) {
        // The picture may have changed since: no row of the shadow shows it.
        m_shadowRuns.assign(static_cast<std::size_t>(pixels->height), CRun{});
        const std::array<RGBQUAD, 256>& table = GetColorTable();
        for (std::size_t i = 0; i < m_paletteShadow.size(); ++i)
            m_paletteShadow[i] = static_cast<std::uint32_t>(table[i].rgbRed << 16 | table[i].rgbGreen << 8 | table[i].rgbBlue);
    }
    return m_dc.get();
}

void CVSurfaceGDI::ReleaseDC(CDC* dc) {
    if (!dc || dc != m_dc.get() || m_dcUsers == 0) return;
    if (--m_dcUsers == 0 && GetBitCount() != 32) FromShadow();
}

void CVSurfaceGDI::Update(CDC* target) {
    if (!target || !m_bitmap.GetPixels()) return;
    // An indexed picture nobody draws on goes to the target through its
    // colour table in one pass: the shadow exists for drawing, and making
    // it first would cost a cine two more passes over every frame.
    if (GetBitCount() == 8 && m_dcUsers == 0) {
        const NUi::CPixels& pixels = *m_bitmap.GetPixels();
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info{};
        info.header.biSize = sizeof(info.header);
        info.header.biWidth = pixels.width;
        info.header.biHeight = -pixels.height; // top row first
        info.header.biPlanes = 1;
        info.header.biBitCount = 8;
        std::copy(GetColorTable().begin(), GetColorTable().end(), info.colours);
        target->StretchDIBits(0, 0, pixels.width, pixels.height, 0, 0, pixels.width, pixels.height, pixels.Data(),
                              reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    const bool held = m_dcUsers > 0;
    CDC* source = GetDC();
    if (!source) return;
    target->BitBlt(0, 0, GetSizeDIB().cx, GetSizeDIB().cy, source, 0, 0, SRCCOPY);
    // The copy only read the pixels: unless someone else still draws,
    // there is nothing to write back.
    if (held)
        ReleaseDC(source);
    else
        --m_dcUsers;
}

std::unique_ptr<CVSurface> CVSurfaceDirectDraw::Create(CWnd*, bool) { return nullptr; }
