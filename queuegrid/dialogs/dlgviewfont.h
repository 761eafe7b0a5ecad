// CUIDlgViewFont: the dialog that edits when a font of a view applies: the
// item kind, the tag and the value an item must have.
#pragma once

#include "basecraft/refobject.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include <memory>

class CUIWLFont;
class CWnd;

namespace NVevavAzo {
class CUIEditTag;
}

class CUIDlgViewFont : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10529;
    static constexpr int kKindEdit = 1074;
    static constexpr int kValueEdit = 1075;
    static constexpr int kTagPlaceholder = 1076;
    static constexpr int kHelpButton = 57670;

    CUIDlgViewFont(CWnd* parent, CUIWLFont* font);
    ~CUIDlgViewFont() override;

    // For tests: the tag edit in the placeholder's place (null before the dialog shows).
    NVevavAzo::CUIEditTag* GetTagEdit() const { return m_tagEdit.get(); }

    BOOL OnInitDialog() override;
    // Changes the font in place.
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    CUIControl<CStatic> m_placeholder;
    CUIControl<CEdit> m_kindEdit;
    CUIControl<CEdit> m_valueEdit;
    CUIControl<CStatic> m_labels[3];
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;

private:
    ref_ptr<CUIWLFont> m_font;
    CString m_kind;
    CString m_value;
    std::unique_ptr<NVevavAzo::CUIEditTag> m_tagEdit;
};
