// CDlgSelectPaletteColorLUT: lets the user choose the palette colour LUT
// (or none) with which the active image is shown, from Common's palette
// repository, each entry drawn as its name beside a colour strip.
#pragma once

#include "basecraft/refobject.h"
#include "modelcore/palettecolorlut.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CDlgSelectPaletteColorLUT : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 30381;
    static constexpr int kLUTList = 636;
    static constexpr int kHelp = 57670;
    // The name of the entry without a palette.
    static constexpr UINT kNoPaletteName = 30671;

    // current: the LUT the image shows now (a reference is taken); null for none.
    CDlgSelectPaletteColorLUT(CWnd* parent, const CDPaletteColorLUT* current);
    ~CDlgSelectPaletteColorLUT() override;

    // After IDOK: the chosen LUT; null for no palette.
    const CDPaletteColorLUT* GetSelectedColorLUT() const { return m_selected.get(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDblClkColorLUT();
    LRESULT OnDrawItem(WPARAM id, LPARAM item);

    // The entry's list data is the plain pointer: the repository keeps its LUTs while the dialog runs.
    void AddColorLUTItem(const CDPaletteColorLUT* lut);
    const CDPaletteColorLUT* GetCurSelColorLUT() const;
    static CString GetColorLUTDisplayName(const CDPaletteColorLUT* lut);

    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_help;
    CUIControl<CButton> m_cancel;
    CUIControl<CListBox> m_list;
    ref_ptr<const CDPaletteColorLUT> m_selected;

    DECLARE_MESSAGE_MAP()
};
