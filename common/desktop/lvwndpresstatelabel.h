// CLVWndPresstateLabel: the child dialog in which the user gives a saved
// presentation state its content label (a predefined label or a typed one
// of at most 16 digits, upper-case letters, underscores and spaces) and
// its description; it tells its owner of every change of the label.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/childwndex.h"
#include "widgetry/parsedcombobox.h"
#include "widgetry/wndmove.h"

class ILVPresstateLabelChanged;

class CLVWndPresstateLabel : public CUIChildWndEx {
public:
    static constexpr UINT kTemplate = 30406;
    static constexpr int kLabelCaption = 1056;
    static constexpr int kLabelCombo = 1060;
    static constexpr int kDescriptionCaption = 1057;
    static constexpr int kDescriptionEdit = 1059;
    static constexpr int kMaxLabel = 16;
    static constexpr int kMaxDescription = 64;

    // callback: not owned; may be null.
    explicit CLVWndPresstateLabel(ILVPresstateLabelChanged* callback);

    BOOL Create(CWnd* parent);
    // label: in its DICOM form. Offers the predefined labels (and the given
    // one when it is none of them) and selects the given label.
    void Init(const CString& label, const CString& description);

    // The values last exchanged with the controls (by Init or the owner's UpdateData).
    CString GetLabel() const;
    CString GetLabelForDisplay() const { return m_sLabelForDisplay; }
    CString GetDescription() const { return m_sDescription; }
    bool IsValid() const { return m_bValid; }

    // Enables or disables both fields; enabling gives the label the focus.
    void SetEnableWindow(bool enable);

    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnEditLabel();
    void OnChangeLabel();

    CUIControl<CStatic> m_labelCaption;
    CUIParsedComboBox m_label;
    CUIControl<CStatic> m_descriptionCaption;
    CUIControl<CEdit> m_description;

    DECLARE_MESSAGE_MAP()

private:
    // The label text as typed or picked becomes the valid flag; the owner hears of it.
    void LabelChangedTo(const CString& text);

    CString m_sLabelForDisplay;
    CString m_sDescription;
    bool m_bValid = false;
    ILVPresstateLabelChanged* m_pCallback;
};
