// CDlgAddToStudy: asks whether newly made data is to be added to the study,
// as secondary-capture images, as a structured report or both. The choices
// are remembered under the caller's key; set not to show, it confirms itself
// with them (Shift shows it all the same).
#pragma once

#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include "platform/ui/controls.h"

class CDlgAddToStudy : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 30933;
    static constexpr int kAddData = 30937;
    static constexpr int kAsSC = 30934;
    static constexpr int kAsSR = 30935;
    // The question when a skipped dialog's answer differs from the remembered one, and its caption.
    static constexpr unsigned int kKeepQuestion = 30938;
    static constexpr unsigned int kKeepCaption = 30939;

    // Reads the stored choices below key\name; titleId is the string shown as the window title.
    CDlgAddToStudy(const CGKey& key, CString name, unsigned int titleId, CWnd* parent);
    ~CDlgAddToStudy() override;

    // After IDOK: the data goes into the study in that form.
    bool AddDataAsSC() const { return m_bAddData && m_bAsSC; }
    bool AddDataAsSR() const { return m_bAddData && m_bAsSR; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ReadFromRegistry() override;
    void WriteToRegistry() override;
    void OnClickedAddData();
    // The two forms can be chosen only while the data is to be added.
    void UpdateControls();

    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_addData;
    CUIControl<CButton> m_asSC;
    CUIControl<CButton> m_asSR;
    CUIControl<CButton> m_skip;
    // The answer of this call.
    bool m_bAddData = true;
    bool m_bAsSR = true;
    bool m_bAsSC = true;
    // The choices kept in the configuration.
    bool m_bStoredAddData = true;
    bool m_bStoredAsSR = true;
    bool m_bStoredAsSC = true;
    unsigned int m_titleId;

    DECLARE_MESSAGE_MAP()
};
