// CLVDlgModifyPresentationLabel: asks for the label and description of a
// presentation state, when the states are saved (Add) or when the label of
// the active viewport's group is changed (Modify). Common's label window
// does the editing; OK is possible only with a valid label. In Add mode a
// user may choose not to be asked again: the automatic label is then taken.
#pragma once

#include "common/desktop/lvpresstatelabelchanged.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include <memory>

class CLVWndPresstateLabel;
class CVPresentationStateGroup;

class CLVDlgModifyPresentationLabel : public CUIDialogEx, public ILVPresstateLabelChanged {
public:
    static constexpr UINT kTemplate = 30403;
    static constexpr int kText = 659;
    static constexpr int kLabelPlace = 667;
    static constexpr int kButton7 = 7;
    static constexpr int kHelp = 57670;
    // The caption in Modify mode, with the label as shown.
    static constexpr UINT kModifyCaption = 30670;
    enum EMode : int { MODE_ADD = 0, MODE_MODIFY = 1 };

    // group: the group whose label is changed (Modify); null when states are
    // saved (Add). Reads the dialog's settings of that mode.
    CLVDlgModifyPresentationLabel(CWnd* parent, const CVPresentationStateGroup* group, int mode);
    ~CLVDlgModifyPresentationLabel() override;

    // The label (DICOM value) and description taken at OK.
    CString GetLabel() const { return m_sLabel; }
    CString GetDescription() const { return m_sDescription; }

    void OnLabelChanged() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ReadFromRegistry() override;
    void WriteToRegistry() override;

    CUIControl<CStatic> m_text;
    CUIControl<CStatic> m_labelPlace;
    CUIControl<CButton> m_skip;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_button7;
    CUIControl<CButton> m_help;
    std::unique_ptr<CLVWndPresstateLabel> m_labelWnd;
    CString m_sLabel;
    CString m_sDescription;
    int m_mode;
    int m_defaultButton = IDOK;
};
