// CUISeriesAreaWnd: the part of a series area inside one viewing-area
// window; its viewports are its children. It paints a grey frame and may
// carry a title line (CSeriesAreaWndTitle) above the viewports that names
// the series and shows whether the area is the active one.
#pragma once

#include "platform/geometry.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

#include <memory>

class CUISeriesArea;
class CUISeriesAreaWnd;

class CSeriesAreaWndTitle : public CStatic {
public:
    explicit CSeriesAreaWndTitle(CUISeriesAreaWnd* owner) : m_owner(owner) {}
    // The control with the monitor group's font, italic and at least 16
    // pixels high; false when the window cannot be made.
    bool CreateTitle();
    void SetShow(bool show) { m_show = show; }
    bool IsShown() const { return m_show; }
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    void SetTitle(const CString& text) { m_text = text; }
    const CString& GetTitle() const { return m_text; }
    CFont* GetTitleFont() { return m_font.GetSafeHandle() ? &m_font : nullptr; }

    DECLARE_MESSAGE_MAP()

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);

private:
    CUISeriesAreaWnd* m_owner;
    CString m_text;
    CFont m_font;
    bool m_active = false;
    bool m_show = false;
};

class CUISeriesAreaWnd : public CWnd {
public:
    static constexpr UINT CONTROL_ID = 100;
    // Frame width around the viewports of an area with a title object.
    static constexpr int FRAME = 3;

    CUISeriesAreaWnd() = default;
    CUISeriesAreaWnd(const CRect& rect, CWnd* parent, CUISeriesArea* area) { Create(rect, parent, area); }
    ~CUISeriesAreaWnd() override;

    // The child window; reads "ShowSeriesTitle" and "SeriesTitleFormat"
    // when the area belongs to a sub-area. 0 when the window cannot be made.
    virtual int Create(const CRect& rect, CWnd* parent, CUISeriesArea* area);

    // Where the viewports go, in client coordinates.
    void GetSeriesAreaRect(RECT* rect) const;
    void OnActivate(bool active);
    void UpdateTitle(const CString& text);
    CUISeriesArea* GetSeriesArea() const { return m_area; }
    CSeriesAreaWndTitle* GetTitle() const { return m_title.get(); }
    void OnTitleSelected();

    // The title format every series area expands: the last window made sets it.
    static const CString& GetTitleFormat();

    DECLARE_MESSAGE_MAP()

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);

private:
    void UpdateLayout();

    std::unique_ptr<CSeriesAreaWndTitle> m_title;
    CUISeriesArea* m_area = nullptr;
};
