// Toolbar buttons: objects a custom toolbar holds and paints through a
// device context (no window of their own), made by button class from the
// toolbar's button map. A window button holds a real child control of the
// toolbar; a combo button is that control, a combo box.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/uitypes.h"

#include <map>
#include <memory>
#include <vector>

class CBitmap;
class CDC;
class SECCustomToolBar;
class SECStdBtn;

// Button styles the toolbar keeps per button.
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKBOX = 0x0002;
constexpr UINT TBBS_DISABLED = 0x0400;
constexpr UINT TBBS_INDETERMINATE = 0x1000;
constexpr UINT SEC_TBBS_PRESSED = 0x10000;
constexpr UINT SEC_TBBS_CHECKED = 0x20000;
// A plain click on it does not press it (the owner handles the mouse).
constexpr UINT SEC_TBBS_NOPRESS = 0x40000;
// The mouse is over it (drawn raised in the cool look).
constexpr UINT SEC_TBBS_RAISED = 0x02000000;
// A window button's entry in a button map.
constexpr UINT SEC_TBBS_WINDOW = 0x10000000;

// How a kind of button is made from a button map.
struct SECButtonClass {
    const char* m_lpszClassName;
    SECStdBtn* (*m_pfnCreateButton)();
    SECStdBtn* CreateObject() const { return m_pfnCreateButton ? m_pfnCreateButton() : nullptr; }
};

// One row of a button map: which class makes the button of a command id,
// its style and the class's parameters (a window button: control id,
// control style, width in the low and height in the high 16 bits, extra).
// A row of zeros ends the map.
struct SECBtnMapEntry {
    SECButtonClass* m_pBtnClass = nullptr;
    UINT m_nID = 0;
    UINT m_nStyle = 0;
    UINT m_nParams[5] = {};
};

// The images of a frame's toolbars, one per command id, all of one size.
class SECBmpMgr {
public:
    SECBmpMgr();
    ~SECBmpMgr();
    SECBmpMgr(const SECBmpMgr&) = delete;
    SECBmpMgr& operator=(const SECBmpMgr&) = delete;

    // The command's image from 32-bit pixels (rows top first, 0x00RRGGBB);
    // false when their count is not width x height or the size differs
    // from the images already held.
    bool SetImage(UINT id, int width, int height, const std::vector<UINT>& pixels);
    // Its index, or -1 when the command has no image.
    int IDToBmpIndex(UINT id) const;
    const CBitmap* GetImage(int index) const;
    CSize GetImageSize() const { return m_size; }
    // No images; the next may have another size.
    void Clear();
    // The images are those of large buttons, drawn at that size (else a
    // toolbar with large buttons makes room for twice their size).
    void SetLarge(bool large) { m_large = large; }
    bool IsLarge() const { return m_large; }

private:
    CSize m_size{16, 15};
    bool m_large = false;
    std::map<UINT, int> m_index;
    std::vector<std::unique_ptr<CBitmap>> m_images;
};

// A button with an image (or a separator, id 0).
class SECStdBtn {
public:
    SECStdBtn() = default;
    SECStdBtn(const SECStdBtn&) = delete;
    SECStdBtn& operator=(const SECStdBtn&) = delete;
    virtual ~SECStdBtn();

    static SECButtonClass classSECStdBtn;
    static SECStdBtn* CreateButton();
    virtual SECButtonClass* GetButtonClass() const { return &classSECStdBtn; }

    // Kinds of buttons.
    enum { BtnStandard = 0, BtnSeparator = 1, BtnWindow = 3, BtnCombo = 6 };
    virtual int GetType() const { return m_nID ? BtnStandard : BtnSeparator; }

    // Joins the toolbar; data is the button map's parameters of its class (or null).
    virtual void Init(SECCustomToolBar* toolbar, const UINT* data);
    virtual void SetMode(int mode) { m_nMode = mode; }
    // Whether the user may drag it to another place.
    virtual BOOL CanDrag() const { return TRUE; }
    // Its size on its toolbar (a separator: its width and the button height).
    virtual CSize GetSize() const;
    // Takes its place (toolbar client coordinates); window buttons move their control.
    virtual void SetPos(int x, int y);
    CRect GetRect() const { return CRect(CPoint(m_x, m_y), GetSize()); }
    // The toolbar shows or hides it (a window button its control).
    virtual void Show(BOOL show) { (void)show; }

    // Paints the button at its place.
    virtual void Render(CDC& dc);

    UINT m_nID = 0;
    UINT m_nStyle = 0;
    int m_nImage = -1;
    int m_nMode = 0;
    int m_x = 0;
    int m_y = 0;
    int m_cx = 0; // 0: the toolbar's button width
    SECCustomToolBar* m_pToolBar = nullptr;

protected:
    // The parts of painting a derived button may draw its own way.
    virtual void DrawFace(CDC& dc, const CRect& rect, bool pressed);
    virtual void DrawDisabled(CDC& dc, const CRect& imageRect);
    virtual void DrawIndeterminate(CDC& dc, const CRect& imageRect);
    virtual void DrawSeparator(CDC& dc, const CRect& rect);
    virtual void BlitFace(CDC& dc, const CRect& imageRect);
    virtual void EraseBkgnd(CDC& dc, const CRect& rect);
};

// A button that holds a real child control of its toolbar.
class SECWndBtn : public SECStdBtn {
public:
    ~SECWndBtn() override;
    int GetType() const override { return BtnWindow; }
    // Makes the control from the map's parameters (control id, style,
    // width and height, extra); the width is the button's.
    void Init(SECCustomToolBar* toolbar, const UINT* data) override;
    CSize GetSize() const override;
    void SetPos(int x, int y) override;
    void Show(BOOL show) override;
    void Render(CDC& dc) override;
    virtual CWnd* GetWnd() = 0;
    // While its toolbar is customised the window (its children too) lets
    // the pointer's presses through to the toolbar, which drags the button
    // as it drags the others; afterwards the window takes them again.
    void FollowConfigMode();

    UINT m_nWndID = 0;
    DWORD m_dwWndStyle = 0;
    int m_nDropHeight = 0;
    UINT m_nExtra = 0;

protected:
    // The control as a child of parent at rect; false when it could not be made.
    virtual BOOL CreateWnd(CWnd* parent, DWORD style, const CRect& rect, UINT id) = 0;
};

class SECComboBtn;

// The edit part of an editable combo button: a child edit of the combo,
// owned by it, that has the keyboard focus while the user types. Gaining
// and losing the focus reach the toolbar as the combo's CBN_SETFOCUS and
// CBN_KILLFOCUS.
class SECComboBtnEdit : public CEdit {
public:
    // The child id an editable combo gives its edit.
    static constexpr UINT kEditId = 1001;
    BOOL Create(SECComboBtn* combo);
    SECComboBtn* GetComboBtn() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A combo box on a toolbar: its notifications (CBN_SELCHANGE, ...) reach
// the toolbar's owner as WM_COMMAND with the button's command id. An
// editable one (CBS_DROPDOWN) has its edit part and hands it the focus.
class SECComboBtn : public CComboBox, public SECWndBtn {
public:
    ~SECComboBtn() override;
    static SECButtonClass classSECComboBtn;
    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override { return &classSECComboBtn; }
    int GetType() const override { return BtnCombo; }
    CWnd* GetWnd() override { return this; }
    // The edit part, or null for a drop-down list.
    SECComboBtnEdit* GetEdit() { return m_edit.GetSafeHwnd() ? &m_edit : nullptr; }
    // The registered "WM_SECTOOLBARWNDNOTIFY" a toolbar's window control
    // sends its frame: wParam's high word the code, lParam the control.
    static UINT ToolBarWndNotifyMessage();
    // The code of Enter pressed in the combo.
    static constexpr UINT kNotifyEnterKey = 513;
    // Enter pressed in the combo tells its frame (the key goes on as before).
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL CreateWnd(CWnd* parent, DWORD style, const CRect& rect, UINT id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    SECComboBtnEdit m_edit;
};
