// The mouse cursor: the standard shapes by id, shown by the backend.
#include "platform/ui/input.h"

#include "platform/ui/backend.h"
#include "platform/ui/imagecursor.h"

#include <atomic>
#include <cstdint>

namespace {

// Holds the handle last passed to SetCursor without owning it, so DestroyCursor has to clear it
// before freeing that cursor.
std::atomic<HCURSOR> g_cursor{nullptr};

// The ids lie in three separate ranges with gaps between them: 32646 and 32648 pass, 32647 does
// not.
bool IsStandardCursor(UINT id) {
    return (id >= IDC_ARROW && id <= IDC_UPARROW) || (id >= IDC_SIZENWSE && id <= IDC_SIZEALL) ||
           (id >= IDC_NO && id <= IDC_HELP);
}

} // namespace

HCURSOR LoadCursor(HINSTANCE instance, UINT id) {
    if (instance || !IsStandardCursor(id)) return nullptr;
    // The handle is the id itself cast to a pointer, with no object behind it, so it must never be
    // dereferenced or deleted.
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(id));
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR old = g_cursor.exchange(cursor);
    if (NUi::IUiBackend* backend = NUi::GetBackend()) {
        if (const NUi::CCursorImage* image = NUi::GetCursorImage(cursor))
            backend->SetImageCursor(image->pixels, image->hotSpot);
        else
            backend->SetCursor(NUi::StandardCursorId(cursor));
    }
    return old;
}

HCURSOR GetCursor() { return g_cursor.load(); }

namespace NUi {

UINT StandardCursorId(HCURSOR cursor) {
    const auto id = reinterpret_cast<std::uintptr_t>(cursor);
    // The size is tested before narrowing to UINT, since the low half of a 64-bit address could
    // otherwise pass for an id.
    return id <= 0xFFFF && IsStandardCursor(static_cast<UINT>(id)) ? static_cast<UINT>(id) : 0;
}

} // namespace NUi

// A cursor made from a bitmap: its handle points at this.
struct HCURSOR__ {
    NUi::CCursorImage image;
};

HCURSOR CreateBitmapCursor(const CBitmap& bitmap, CPoint hotSpot, COLORREF maskColour) {
    const NUi::CPixels* source = bitmap.GetPixels();
    if (!source || source->width <= 0 || source->height <= 0 || hotSpot.x < 0 || hotSpot.y < 0 ||
        hotSpot.x >= source->width || hotSpot.y >= source->height)
        return nullptr;
    auto* cursor = new HCURSOR__;
    cursor->image.hotSpot = hotSpot;
    NUi::CPixels& pixels = cursor->image.pixels;
    pixels.Resize(source->width, source->height, 0);
    // COLORREF keeps red in the low byte while the pixels keep blue there, so the two are swapped:
    // 0x008000FF becomes 0x00FF0080.
    const std::uint32_t mask = (maskColour & 0xFF) << 16 | (maskColour & 0xFF00) | (maskColour >> 16 & 0xFF);
    for (int y = 0; y < source->height; ++y)
        for (int x = 0; x < source->width; ++x) {
            const std::uint32_t rgb = source->GetRgb(x, y) & 0xFFFFFF;
            // The stride counts bytes, hence the division by 4 to step in pixels.
            pixels.bits[static_cast<std::size_t>(y) * (pixels.stride / 4) + x] = rgb == mask ? 0 : 0xFF000000u | rgb;
        }
    return cursor;
}

BOOL DestroyCursor(HCURSOR cursor) {
    if (!NUi::GetCursorImage(cursor)) return FALSE;
    HCURSOR expected = cursor;
    // Clears the current cursor only if it is still this one, so that GetCursor cannot give back a
    // freed handle.
    g_cursor.compare_exchange_strong(expected, nullptr);
    delete cursor;
    return TRUE;
}

namespace NUi {

const CCursorImage* GetCursorImage(HCURSOR cursor) {
    // Standard cursors are their ids, never an address.
    return reinterpret_cast<std::uintptr_t>(cursor) > 0xFFFF ? &cursor->image : nullptr;
}

} // namespace NUi
