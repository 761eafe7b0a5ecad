// CDlgModifyField: edits one field of an internal worklist's query or
// collapse criteria: a DICOM tag (tag edit with picker) and, for queries,
// the value in its display form, offered from the tag's known values.
#pragma once

#include "platform/ui/controls.h"
#include "tagstream/tag.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include <memory>

namespace NVevavAzo {
class CUIEditTag;
}

class CDlgModifyField : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 28008;
    static constexpr int kTagEdit = 1011;
    static constexpr int kValueCombo = 1013;
    // The tag picker offers the fields of these information levels.
    static constexpr unsigned long kTagLevels = 3;

    // tag (FFFE,FFFF): none yet; not editable: the value combo is disabled.
    CDlgModifyField(CWnd* parent, NDcm::CTag tag, const CString& value, bool editable);
    ~CDlgModifyField() override;

    NDcm::CTag GetTag() const { return m_tag; }
    // The entered value in its stored (DICOM) form.
    CString GetValue() const;
    // For tests: the tag edit in the placeholder's place (null before it shows).
    NVevavAzo::CUIEditTag* GetTagEdit() const { return m_tagEdit.get(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Offers the known values of the tag now entered, keeping the text typed.
    void OnChangeTag();

    NDcm::CTag m_tag;
    CString m_value;
    bool m_editable;
    std::unique_ptr<NVevavAzo::CUIEditTag> m_tagEdit;
    CUIControl<CEdit> m_placeholder;
    CUIControl<CComboBox> m_valueCombo;

    DECLARE_MESSAGE_MAP()
};
