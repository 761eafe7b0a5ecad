// CUIDlgViewAdd: the dialog that makes a new view below the view manager's
// key: the user names it, picks the RIS list it shows and the existing view
// whose settings it starts from.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CGKeyEnumParent;
class CWnd;
class IUIWLView;

class CUIDlgViewAdd : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10039;
    static constexpr int kNameEdit = 232;
    static constexpr int kListCombo = 233;
    static constexpr int kModelCombo = 234;
    static constexpr int kHelpButton = 57670;

    // key: the view manager's views key, under which the new view is written.
    CUIDlgViewAdd(CWnd* parent, CGKeyEnumParent* key);
    ~CUIDlgViewAdd() override;

    // The view made on OK (written below the key, not yet in the manager's
    // list); empty otherwise.
    const ref_ptr<IUIWLView>& GetView() const { return m_view; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    CUIControl<CStatic> m_nameLabel;
    CUIControl<CStatic> m_listLabel;
    CUIControl<CStatic> m_modelLabel;
    CUIControl<CEdit> m_nameEdit;
    CUIControl<CComboBox> m_listCombo;
    CUIControl<CComboBox> m_modelCombo;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;

private:
    CString m_name;
    int m_list = -1;
    int m_model = -1;
    CGKeyEnumParent* m_key; // not owned
    // The views offered as models, in the order of combo 234.
    RGR<IUIWLView> m_models;
    ref_ptr<IUIWLView> m_view;
};
