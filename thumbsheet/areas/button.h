// CPIButton: the push-button behaviour of clickable areas (pressed while
// the pointer stays inside, a command to the parent on release inside),
// and CPIHeader, the button heading a study or a series with its
// description on one or more lines and an optional count.
#pragma once

#include "thumbsheet/areas/area.h"

#include "platform/cstring.h"

#include <vector>

class CPIColorTable;

// Commands a header sends its parent: collapse or expand, or with Shift
// show this series alone.
constexpr UINT kPICmdToggle = 100;
constexpr UINT kPICmdSolo = 101;

class CPIButton : public CPIArea {
public:
    enum EState { kIdle = 0, kPressedInside = 1, kPressedOutside = 2 };

    explicit CPIButton(CPIArea* parent) : CPIArea(parent) {}
    int GetType() const override { return kAreaButton; }
    virtual int GetHeight() { return 16; }
    virtual int GetWidth() { return 16; }
    // Across the top of r, GetHeight() high; down the left of r, GetWidth() wide.
    void PlaceTop(const RECT& r);
    void PlaceLeft(const RECT& r);
    int GetState() const { return m_state; }
    // The 3-D frame, raised or sunk while pressed inside, and the face
    // inside it; the face's rectangle.
    CRect PaintFace(CDC* dc, const CPIColorTable& colors) const;

    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;

private:
    int m_state = kIdle;
};

class CPIHeader : public CPIButton {
public:
    enum EKind : BYTE { kSeries = 0, kStudy = 1 };

    CPIHeader(CPIArea* parent, const CString& text, BYTE kind);
    int GetType() const override { return kAreaHeader; }
    // Lines split at every CR-LF, empty ones kept; an empty text has none.
    void SetText(const CString& text);
    const std::vector<CString>& GetLines() const { return m_lines; }
    // The number shown after the text with its localised suffix; -1: none.
    void SetCount(int count) { m_count = count; }
    int GetCount() const { return m_count; }
    // The line height of the header's font times the lines (a vertical
    // layout's height, a horizontal one's width).
    int GetHeight() override;
    int GetWidth() override { return GetHeight(); }
    void Paint(CDC* dc) override;

    // The text, or as many of its leading characters as fit with "..."
    // after them, or "..." alone, in the font selected in dc.
    static CString FitText(CDC* dc, const CString& text, int maxWidth);

private:
    std::vector<CString> m_lines;
    BYTE m_kind;
    int m_count = -1;
};
