// CViewKeyNotePropertiesDlg: edits the title (a label of the key-note label
// list) and the description of one key-image note. A note whose title is
// not in the list keeps it, offered as an entry of its own.
#pragma once

#include "modelcore/codeditem.h"
#include "platform/cstring.h"
#include "widgetry/comboboxex.h"
#include "widgetry/dialogex.h"

class CDKeyNote;

class CViewKeyNotePropertiesDlg : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 15581;
    static constexpr UINT kComboLabel = 1051, kEditDescription = 398, kStaticLabel = 1053,
                          kStaticDescription = 1052, kHelp = 57670;
    static constexpr UINT kTitleEdit = 15007, kTitleName = 15010;

    // The note is not owned; its description and label are copied.
    CViewKeyNotePropertiesDlg(CWnd* parent, CDKeyNote* note);
    ~CViewKeyNotePropertiesDlg() override;

    // After OK: what the user chose.
    const CString& GetDescription() const { return m_description; }
    const CDCodedItem& GetLabel() const { return m_label; }
    CUIComboBoxEx& GetLabelCombo() { return m_combo; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString m_description;
    CDCodedItem m_label;
    // The note's own label, the item data of its entry when the list lacks it.
    CDCodedItem m_ownLabel;
    CDKeyNote* m_note;
    CUIComboBoxEx m_combo;
    CUIControl<CEdit> m_edit;
    CUIControl<CStatic> m_labelText;
    CUIControl<CStatic> m_descriptionText;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;
};
