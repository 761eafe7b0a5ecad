// CVAnnotViewport: a text that a viewport writes at a fixed place around
// its picture. Here are the permanent text at the top (the first line a
// surface shows: its drawing error, caption or the image's own remark) and
// the caliper switch per modality, which image contexts ask for.
#pragma once

#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/types.h"
#include "platform/ui/uitypes.h"

#include <memory>

class CDC;
class CVImageContext;
class CVSurface;

class CVAnnotViewport {
public:
    // The permanent text, centred at the top.
    static std::unique_ptr<CVAnnotViewport> CreatePermanentTextAnnot(const CString& text);

    void SetText(const CString& text) { m_text = text; }
    const CString& GetText() const { return m_text; }
    void SetColor(COLORREF colour) { m_colour = colour; }
    COLORREF GetColor() const { return m_colour; }
    // Where the text and its shadow were drawn last.
    const CRect& GetRectBounds() const { return m_bounds; }
    // Draws the text in the surface's picture through dc, in its colour over
    // a shadow one pixel down and right, no higher than minTop (and 4
    // pixels from the edges). Nothing for an empty text.
    void Draw(CVSurface* surface, CDC* dc, CVImageContext* context, int minTop);

    // The shadow's colour and the flags every text is drawn with.
    static COLORREF s_colorShadow;
    static UINT s_dtFormat;

    // Whether the caliper is shown for the modality at the basic or the full
    // annotation level; false while no answer is installed.
    static bool IsCaliperEnabled(const CString& modality, bool full);
    using FIsCaliperEnabled = bool (*)(const CString& modality, bool full);
    // Where IsCaliperEnabled turns until the viewport texts are read from the
    // configuration; null: always false.
    static void SetCaliperQuery(FIsCaliperEnabled query);

private:
    explicit CVAnnotViewport(UINT drawFlags) : m_drawFlags(drawFlags) {}

    UINT m_drawFlags;
    CString m_text;
    COLORREF m_colour = 0;
    CRect m_bounds;
};
