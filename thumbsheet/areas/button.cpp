/*
 * Buttons that follow a mouse press and send their parent a command on release, and headers, which
 * are buttons showing lines of text with an optional count. Painting takes colours, fonts and
 * direction from the host; a header without a host has height 0 and paints nothing. In a vertical
 * layout text is fitted to the width, otherwise to the height.
 */
#include "thumbsheet/areas/button.h"

#include "platform/ui/dc.h"
#include "thumbsheet/areas/draw.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/colortable.h"
#include "thumbsheet/linkedfont.h"
#include "thumbsheet/localisation.h"

// Buttons.

void CPIButton::PlaceTop(const RECT& r) { SetRect(CRect(r.left, r.top, r.right, r.top + GetHeight())); }

void CPIButton::PlaceLeft(const RECT& r) { SetRect(CRect(r.left, r.top, r.left + GetWidth(), r.bottom)); }

void CPIButton::OnLButtonDown(UINT, int, int) {
    m_state = kPressedInside;
    Invalidate();
}

// A press survives leaving the button: dragging out and back in makes it pressed inside again.
// Moves that change nothing return without a repaint.
void CPIButton::OnMouseMove(UINT, int x, int y) {
    const bool inside = GetScrolledRect().PtInRect(CPoint(x, y));
    if (m_state == kPressedInside && !inside)
        m_state = kPressedOutside;
    else if (m_state == kPressedOutside && inside)
        m_state = kPressedInside;
    else
        return;
    Invalidate();
}

void CPIButton::OnLButtonUp(UINT flags, int, int) {
    // A release that no press on this button preceded is ignored.
    if (m_state == kIdle) return;
    const bool inside = m_state == kPressedInside;
    m_state = kIdle;
    Invalidate();
    // The command goes last, after the state is reset and the repaint asked for, so nothing of
    // this button is used once the parent's handler has run. A release outside sends nothing.
    if (inside && GetParent()) GetParent()->OnCommand((flags & kPIMouseShift) ? kPICmdSolo : kPICmdToggle);
}

// Returns the face without its one-pixel border, which is where a header puts its text.
CRect CPIButton::PaintFace(CDC* dc, const CPIColorTable& colors) const {
    const bool pressed = m_state == kPressedInside;
    CRect r = GetScrolledRect();
    NPIDraw::Draw3dRect(dc, r, colors.GetColor(pressed ? 5 : 3), colors.GetColor(pressed ? 3 : 4));
    r.DeflateRect(1, 1);
    dc->FillSolidRect(&r, colors.GetColor(6));
    return r;
}

// Headers.

CPIHeader::CPIHeader(CPIArea* parent, const CString& text, BYTE kind) : CPIButton(parent), m_kind(kind) {
    SetText(text);
}

// Splits at "\r\n" pairs; a lone "\n" stays in its line. "A\r\nB" gives two lines, "A\r\n" gives
// "A" and an empty one, and empty text gives none, which makes the height 0.
void CPIHeader::SetText(const CString& text) {
    m_lines.clear();
    if (text.IsEmpty()) return;
    const std::wstring& s = text.Str();
    std::size_t start = 0;
    for (std::size_t end; (end = s.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        m_lines.emplace_back(s.substr(start, end - start));
    m_lines.emplace_back(s.substr(start));
}

int CPIHeader::GetHeight() {
    IPIHost* host = GetHost();
    if (!host) return 0;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // The metrics are those of the selected font, so it must be the one Paint uses for this kind.
    dc.SelectObject(host->GetFont(m_kind == kStudy ? kFontStudy : kFontNormal));
    TEXTMETRICW tm;
    dc.GetTextMetrics(&tm);
    return (tm.tmHeight + tm.tmExternalLeading + 4) * static_cast<int>(m_lines.size());
}

CString CPIHeader::FitText(CDC* dc, const CString& text, int maxWidth) {
    if (dc->GetTextExtent(text).cx <= maxWidth) return text;
    // The dots are added first, then the text's last remaining character is erased until the rest
    // fits: "abc..." becomes "ab...", then "a...". Bare dots are returned even when they are too
    // wide themselves.
    std::wstring working = text.Str() + L"...";
    for (std::size_t k = text.GetLength(); k-- > 0;) {
        working.erase(k, 1);
        if (dc->GetTextExtent(CString(working)).cx <= maxWidth) return CString(working);
    }
    return L"...";
}

void CPIHeader::Paint(CDC* dc) {
    IPIHost* host = GetHost();
    if (!host) return;
    const CPIColorTable& colors = host->GetColors();
    const bool pressed = GetState() == kPressedInside;
    CRect r = PaintFace(dc, colors);

    const EPIFontKind kind = m_kind == kStudy ? kFontStudy : kFontNormal;
    const int saved = dc->SaveDC();
    CFont* font = host->GetFont(kind);
    dc->SelectObject(font);
    dc->SetTextColor(colors.GetColor(7));
    dc->SetBkMode(TRANSPARENT);

    CString count;
    // A negative count means none is shown; zero is shown, and takes the plural suffix for images.
    if (m_count >= 0) {
        count.Format(L"%d ", m_count);
        count += NPILocale::Translate(m_kind == kStudy ? L"idsSuffixSeries"
                                      : m_count == 1   ? L"idsSuffixImage"
                                                       : L"idsSuffixImages");
    }
    const int n = static_cast<int>(m_lines.size());
    const bool centred = m_kind == kStudy && m_count < 0;
    const bool vertical = host->IsVertical();
    if (vertical) {
        r.left += 4, r.right -= 4;
        // Left and right move together, so pressed text shifts by a pixel but keeps its width and
        // is cut at the same place.
        if (pressed) ++r.left, ++r.top, ++r.right;
    } else {
        r.top += 4, r.bottom -= 4;
        if (pressed) ++r.left, ++r.top, ++r.bottom;
    }
    int available = vertical ? r.Width() : r.Height();
    if (!count.IsEmpty()) {
        const CSize size = dc->GetTextExtent(count);
        // The count sits on the last line, at index n - 1.
        if (vertical)
            dc->TextOut(r.right - size.cx, r.top + (n - 1) * (size.cy + 2), count);
        else
            dc->TextOut(r.left + (n - 1) * (size.cy + 2), r.top + size.cx, count);
        // The room is taken from all lines, not just the last: 200 wide with a count of 40 leaves
        // 156.
        available -= size.cx + 4;
    }
    for (int i = 0; i < n; ++i) {
        const CString fitted = FitText(dc, m_lines[static_cast<std::size_t>(i)], available);
        const std::unique_ptr<CGLinkedFont> linked = host->GetLinkedFonts(kind)->GetFontFor(dc, fitted);
        dc->SelectObject(linked.get());
        const CSize size = dc->GetTextExtent(fitted);
        const int offset = centred ? (available - size.cx) / 2 : 0;
        if (vertical)
            dc->TextOut(r.left + offset, r.top + i * (size.cy + 2), fitted);
        else
            dc->TextOut(r.left + i * (size.cy + 2), r.bottom - offset, fitted);
        // The host's font goes back in before the linked one is destroyed at the end of the pass,
        // and the next line is again fitted with it.
        dc->SelectObject(font);
    }
    dc->RestoreDC(saved);
}
