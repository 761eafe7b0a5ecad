// CDlgModifyPSL: adds or modifies a patient or study list definition: its
// description, whether it lists studies or patients, and its ordered study
// sources, each edited in the source dialog. The dialog edits its own copy
// of the sources; OK checks the fields and writes them, with the list type
// they make, into the definition.
#pragma once

#include "basecraft/rgq.h"
#include "basecraft/rgr.h"
#include "orderlink/rismetalistitem.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

class CMetaListItemPSL;
class CSource;

class CDlgModifyPSL : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 28002;
    static constexpr int kDescriptionEdit = 1011;
    static constexpr int kTypeCombo = 1032;
    static constexpr int kSourceList = 1034;
    static constexpr int kAddButton = 57671;
    static constexpr int kModifyButton = 57674;
    static constexpr int kDeleteButton = 57675;
    // Entries of the type combo.
    static constexpr int kStudyList = 0;
    static constexpr int kPatientList = 1;

    // A new definition (type -1) becomes a study list at once, even when
    // the dialog is cancelled later.
    CDlgModifyPSL(CWnd* parent, ref_ptr<CMetaListItemPSL> item, const RGR<IRisMetaListItem>* definitions);
    ~CDlgModifyPSL() override;

    // The list type of a patient (kind 1) or study list (kind 0) over the
    // sources: local ("Local", "KXS") or remote ("DICOM", "DICOM_VOLUME",
    // "PACS", "Archeon") when single, multi when several; -1 for a single
    // source of another type.
    static ERisListType ListTypeFor(int kind, const RGQ<CSource>& sources);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAdd();
    void OnDelete();
    void OnModify();
    void OnDblclkSources();
    void OnSelchangeType() {}
    void FillSources();
    void Refuse(const wchar_t* message, int control);

    ref_ptr<CMetaListItemPSL> m_item;
    const RGR<IRisMetaListItem>* m_definitions; // not owned
    CString m_description;
    RGQ<CSource> m_sources;
    CUIControl<CEdit> m_descriptionEdit;
    CUIControl<CComboBox> m_type;
    CUIControl<CButton> m_group;
    CUIControl<CListBox> m_list;
    CUIControl<CButton> m_add;
    CUIControl<CButton> m_modify;
    CUIControl<CButton> m_delete;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;

    DECLARE_MESSAGE_MAP()
};
