// CLVChooseTagDlg: a small modal dialog in which the user types or picks one
// DICOM tag; DwSelectTagModal runs it and gives the tag as a number.
#pragma once

#include "tagwidgets/edittag.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include "platform/ui/controls.h"
#include "tagstream/tag.h"

// The tag the user chose (group in the high, element in the low 16 bits);
// 0 when the user cancelled or confirmed without a tag.
unsigned long DwSelectTagModal(CWnd* parent);

class CLVChooseTagDlg : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 30377;
    static constexpr int kTagPlace = 30100;

    explicit CLVChooseTagDlg(CWnd* parent);
    ~CLVChooseTagDlg() override;

    // After IDOK: the chosen tag, whether it is one, and its dictionary description.
    NDcm::CTag GetTag() const { return m_tag; }
    bool IsValid() const { return m_bValid; }
    CString GetDescription() const { return m_sDescription; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_tagPlace;
    CString m_sDescription;
    // (FFFE,FFFF) until the user confirms: the edit opens empty.
    NDcm::CTag m_tag;
    bool m_bValid = false;
    NVevavAzo::CUIEditTag m_editTag;

    DECLARE_MESSAGE_MAP()
};
