// CDlgModifySource: the editor of one study source of a list definition.
// It shows the fields the chosen kind of source needs, labelled for that
// kind, tests the connection, and keeps OK from closing while the source
// is not valid. A PACS source picks one of the views of "worklists.xml".
#pragma once

#include "tasklane/sources/source.h"
#include "widgetry/dialogex.h"

#include "platform/cstring.h"
#include "platform/ui/controls.h"

#include <memory>

class CComboBoxExPacs;

class CDlgModifySource : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 28003;
    static constexpr int kTypeCombo = 1032;
    static constexpr int kLabel1 = 1059;
    static constexpr int kEdit1 = 1060;
    static constexpr int kLabel2 = 1057;
    static constexpr int kEdit2 = 1058;
    static constexpr int kLabel3 = 1119;
    static constexpr int kEdit3 = 1120;
    static constexpr int kPortLabel = 1055;
    static constexpr int kPortEdit = 1056;
    static constexpr int kPacsLabel = 1066;
    static constexpr int kPacsCombo = 1068;
    static constexpr int kTestButton = 3;

    // What a source is for: its list offers the PACS views of that kind.
    static constexpr int kStudyList = 0;
    static constexpr int kPatientList = 1;
    static constexpr int kOtherList = -1;

    // Edits a copy of source; listKind is one of the three kinds above.
    CDlgModifySource(CWnd* parent, const CSource& source, int listKind);
    ~CDlgModifySource() override;

    // The edited source; the caller takes it after IDOK.
    const CSource& GetSource() const { return m_source; }

    BOOL OnInitDialog() override;
    // Closes only with a valid source; else says so and stays open.
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnChangeType();
    void OnChangeField();
    void OnTest();
    // The controls into the fields, the fields into the source by its type.
    void CollectFields();
    // The source's values by its type into the fields and the controls.
    void FillFields();
    // The views of the data folder's "worklists.xml" for this kind of list.
    void FillPacsWorklists(const CString& selectedId);
    // Whether the connection test can run with the source as it is.
    bool CanTest() const;

    CSource m_source;
    int m_listKind;
    CString m_text1;
    CString m_text2;
    CString m_text3;
    unsigned int m_number = 0;
    // Change notifications are ignored until the dialog is filled, and
    // while FillFields writes the controls.
    bool m_ready = false;
    bool m_filling = false;
    std::unique_ptr<CComboBoxExPacs> m_pacsCombo;
    CUIControl<CComboBox> m_typeCombo;

    DECLARE_MESSAGE_MAP()
};
