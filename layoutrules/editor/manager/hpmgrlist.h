// CUIDlgHPMgrList: the protocol list of the manager dialog: the protocols of
// the shown set in priority order as rows of a two-column report list, the
// operations on them (new, edit, copy, enable or disable, delete, move,
// import, export), what the user added, changed and removed since the
// dialog opened, and the creation wizards with the choice that the
// manager's configuration key keeps between dialogs. A protocol of the
// manager is never changed: its first change replaces it here by a copy.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "layoutrules/editor/manager/hpwizard.h"
#include "platform/cstring.h"
#include "widgetry/monitorconfig.h"

#include <memory>
#include <vector>

class CListCtrl;
class CUIHPMgrInfo;
class CVHangingProtocol;
class CVHPsDICOMInfo;
class CWnd;

class CUIDlgHPMgrList {
public:
    // The caption id of the selection rules that shows no message.
    static constexpr unsigned kSilent = 0xFFFFFFFFu;
    static constexpr int kStateColumnWidth = 100;

    // Reads "UseWizard" and "WizardIndex" of the manager key's "Wizards"
    // (both sub-keys, it and "Dialog", are made when missing).
    CUIDlgHPMgrList(CListCtrl* listControl, CWnd* dialog, CString context, const CUIHPMgrInfo* manager,
                    const CVHPsDICOMInfo* dicomInfo);
    // Writes the wizard choice back; the added and changed protocols go.
    virtual ~CUIDlgHPMgrList();
    CUIDlgHPMgrList(const CUIDlgHPMgrList&) = delete;
    CUIDlgHPMgrList& operator=(const CUIDlgHPMgrList&) = delete;

    // Loading, the list takes the four lists over and leaves them empty
    // (what it owned before is deleted); storing, it hands its own over the
    // same way, the receiving lists' protocols deleted first. Rows are not touched.
    void ExchangeSet(RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>* changed, RG<CVHangingProtocol*>* removed,
                     RG<CVHangingProtocol*>* all, bool load);
    // Replaces the list's contents by the shown protocols, in their order.
    void GetHangingProtocols(RG<CVHangingProtocol*>* protocols) const;

    // The list control: its two columns (name, state), then the rows.
    bool InitColumns();
    // One row per protocol; the row at *position is selected, and the row
    // selected before (when there was one) is written back for next time.
    void Refill(int* position);
    // The protocol of the first selected row; false when none is.
    bool GetPreviewProtocol(CVHangingProtocol** protocol) const;
    bool IsFirstSelectedEnabled() const;
    int GetSelectedCount() const;
    // Scrolls the row (-1: the first selected one) into view and focuses the list.
    void EnsureVisible(int row);

    // The operations: false when the selection did not suit (the user was
    // told); changed says whether the shown set changed.
    bool NewProtocol(bool defaultSet, bool* changed);
    bool EditProtocol(bool defaultSet, bool* changed);
    bool CopyProtocols(bool* changed);
    bool ToggleEnabled(bool* changed);
    bool DeleteProtocols(bool* changed);
    bool MoveUp(bool* changed);
    bool MoveDown(bool* changed);
    // changed only when every protocol of the file was added.
    bool ImportProtocols(bool defaultSet, bool* changed);
    bool ExportProtocols(bool* changed);

    // Loads the creation wizards once; whether any can be used.
    bool LoadWizards();
    const RG<CString>& GetWizardNames() const { return m_wizardNames; }
    // Adds the protocol before *position (moved past it); with check, its
    // name and layout are checked first (the user asked and told). False
    // when it was refused, and then it is gone.
    bool AddProtocol(int* position, std::unique_ptr<CVHangingProtocol> protocol, bool check);

    const CUIHPMgrInfo* GetManager() const { return m_manager; }
    const CVHPsDICOMInfo* GetDICOMInfo() const { return m_dicomInfo; }
    const CCtlMonitorConfig& GetMonitorConfig() const { return m_monitorConfig; }
    const CString& GetContext() const { return m_context; }
    bool GetUseWizard() const { return m_useWizard; }
    void SetUseWizard(bool use) { m_useWizard = use; }
    int GetWizardIndex() const { return m_wizardIndex; }
    void SetWizardIndex(int index) { m_wizardIndex = index; }

private:
    // The selection rules: rows in ascending order; without a suitable
    // selection the user is told under the caption (unless kSilent).
    bool GetSelection(RG<int>* rows, unsigned captionId) const;
    bool GetSingleSelection(int* row, unsigned captionId) const;
    bool Select(RG<int>* rows, unsigned captionId, bool single) const;
    bool GetFirstSelected(int* row) const;
    void SelectRow(int row);
    void AddRow(int row, const CVHangingProtocol& protocol);
    // Row changes that keep every row's selected and focused state.
    std::vector<UINT> RowStates() const;
    void RestoreRowStates(const std::vector<UINT>& states);
    void InsertRow(int row, const CString& name, const CString& state);
    void SetCellText(int row, int column, const CString& text);
    void DeleteRow(int row);
    // Column 1: empty for an enabled protocol.
    static CString StateText(bool enabled);
    // Where New and Import insert: before the first selected row, whose
    // selection (with every other) is cleared; 0 without one.
    int InsertPosition();

    // The lists behind the rows.
    void InsertAt(int* position, std::unique_ptr<CVHangingProtocol> protocol);
    void DeleteAt(int index);
    CVHangingProtocol* GetModifiable(int index);
    void ShiftPriorities(bool up, int from, int to);
    bool ApplyEdit(int index, bool defaultSet, const CString& definition, const CString& criteria,
                   const CString& oldName);
    void Swap(int a, int b);
    void Wrap(bool firstToEnd);
    bool ImportOne(int* position, std::unique_ptr<CVHangingProtocol> protocol, const CString& module,
                   const CString& ownModule, bool defaultSet);

    RG<CVHangingProtocol*> m_all;
    const CUIHPMgrInfo* m_manager;
    CListCtrl* m_listControl;
    CWnd* m_dialog;
    CString m_context;
    RGQ<CVHangingProtocol> m_new;
    RGQ<CVHangingProtocol> m_changed;
    RG<CVHangingProtocol*> m_deleted;
    CCtlMonitorConfig m_monitorConfig;
    const CVHPsDICOMInfo* m_dicomInfo;
    bool m_wizardsLoaded = false;
    RG<CString> m_wizardNames;
    RG<CString> m_wizardDescriptions;
    RG<PFHPWizardCreateHP> m_wizardEntries;
    CGKey m_wizardsKey;
    bool m_useWizard = false;
    int m_wizardIndex = 0;
    CGKey m_dialogKey;
};
