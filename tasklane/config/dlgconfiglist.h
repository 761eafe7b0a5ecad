// CDlgConfigList: the base of the configuration pages that list the
// definitions of one kind (patient/study lists, DICOM worklists, internal
// worklists) from the dialog's working copy, with Add, Delete, Modify and
// Copy. Changes go into the working copy only; Modify edits a copy that
// takes the definition's place when its edit dialog ends with OK.
#pragma once

#include "tasklane/config/dlgconfig.h"

#include "basecraft/rgr.h"
#include "orderlink/rismetalistitem.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"

#include <functional>

class CMetaListItem;

class CDlgConfigList : public CDlgConfig {
public:
    static constexpr UINT kTemplate = 136;
    static constexpr int kList = 1026;
    static constexpr int kAddButton = 1022;
    static constexpr int kDeleteButton = 1023;
    static constexpr int kModifyButton = 1024;
    static constexpr int kCopyButton = 1025;

    // Runs the edit dialog of a definition (modal) with the working copy, in
    // which a description must stay unique; IDOK when the user confirmed.
    using CEditDialogRunner =
        std::function<INT_PTR(CWnd* parent, CMetaListItem* definition, const RGR<IRisMetaListItem>& definitions)>;
    // Replaces the runner of the edit dialogs (null: the built-in one).
    static void SetEditDialogRunner(CEditDialogRunner runner);

    // Creates the page window under parent at once.
    CDlgConfigList(CWnd* parent, RGR<IRisMetaListItem>* definitions);

    void InitPage() override {}
    // Lists the working copy's definitions of the page's kind.
    void RefreshPage() override;
    // Every change is in the working copy already.
    void OnOK() override {}
    BOOL OnInitDialog() override;

    virtual void OnAdd();
    virtual void OnDelete();
    virtual void OnModify();
    virtual void OnCopy();

protected:
    // Whether the definition is of the page's kind.
    virtual bool IsShown(const IRisMetaListItem* definition) const = 0;
    // A new definition of the page's kind.
    virtual ref_ptr<CMetaListItem> CreateNew() const = 0;
    // A copy of a definition of the page's kind (made with its copy constructor).
    virtual ref_ptr<CMetaListItem> CreateCopy(const CMetaListItem& definition) const = 0;
    INT_PTR RunEditDialog(CMetaListItem* definition);
    // The working-copy index of the selected row, or -1 (with the message box under caption).
    int SelectedDefinition(const wchar_t* caption);
    // A copy of the selected definition (its index in *index), or null.
    ref_ptr<CMetaListItem> CopyOfSelected(const wchar_t* caption, int* index);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    RGR<IRisMetaListItem>* m_definitions; // not owned
    CUIControl<CListCtrl> m_list;
    CUIControl<CButton> m_add;
    CUIControl<CButton> m_delete;
    CUIControl<CButton> m_modify;
    CUIControl<CButton> m_copy;

    DECLARE_MESSAGE_MAP()
};
