// CUIDlgHPMgr: the dialog in which the user keeps the default and the
// automated hanging-protocol sets of one manager and the options of the
// automated choice. It shows one set at a time in its protocol list,
// previews the selected layout, and never saves: after OK the manager reads
// back the options, which sets changed and what changed in them.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "layoutrules/hpmgrdialog.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "widgetry/bitmapbutton.h"
#include "widgetry/dialogex.h"

#include <array>
#include <memory>

class CUIDlgHPMgrList;

class CUIDlgHPMgr : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 19472;

    // The sets are shown, not changed: the manager's protocols stay its own.
    explicit CUIDlgHPMgr(const CUIDlgHPMgrArgs& args);
    ~CUIDlgHPMgr() override;

    void GetOptions(bool* startWithAutomated, bool* useFunctionality, bool* bestOneOnly) const;
    // IUIDlgHPMgr::editedAutomated and editedDefault.
    unsigned GetChangedSets() const { return m_changedSets; }
    void GetHPLists(bool defaultSet, RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>* changed,
                    RG<CVHangingProtocol*>* removed);
    // For tests: the list behind control 19578.
    CUIDlgHPMgrList& GetList() { return *m_list; }

    // The factory the library registers for the manager.
    static FUIDlgHPMgrFactory Factory();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void AutoPlaceDescendants() override;

    void OnPaint();
    void OnNew();
    void OnEdit();
    void OnCopy();
    void OnEnable();
    void OnDelete();
    void OnUp();
    void OnDown();
    void OnImport();
    void OnExport();
    void OnDefaultSet() { SwitchSet(false); }
    void OnAutomatedSet() { SwitchSet(false); }
    void OnUseFunctionality() { UpdateControlStates(m_shownSet == 0); }

    DECLARE_MESSAGE_MAP()

private:
    // The four lists of one set; "all" does not own, "deleted" neither.
    struct SSet {
        RGQ<CVHangingProtocol> added;
        RGQ<CVHangingProtocol> changed;
        RG<CVHangingProtocol*> removed;
        RG<CVHangingProtocol*> all;
    };
    SSet& Set(bool defaultSet) { return defaultSet ? m_defaultSet : m_automatedSet; }
    bool IsDefaultShown() const { return m_shownSet == 0; }

    void SwitchSet(bool initial);
    void UpdateControlStates(bool defaultSet);
    void UpdateEnableText();
    void UpdatePreviewRect();
    void OnSelectionChanged();
    void MarkChanged();
    // Runs a list operation and marks the shown set when it changed it.
    template <class Operation>
    void Run(Operation operation);

    CUIControl<CStatic> m_setLabel;
    CUIControl<CUIBitmapButton> m_upButton;
    CUIControl<CUIBitmapButton> m_downButton;
    CUIControl<CListCtrl> m_listControl;
    CUIControl<CStatic> m_previewFrame;
    std::array<CUIControl<CButton>, 7> m_operations; // New, Edit, Copy, Enable, Delete, Import, Export
    CUIControl<CEdit> m_hint;
    CUIControl<CStatic> m_separator;
    CUIControl<CButton> m_optionsFrame;
    std::array<CUIControl<CButton>, 4> m_options; // 19575, 19576, 19577, 19583
    std::array<CUIControl<CButton>, 3> m_buttons; // OK, Cancel, Help

    CString m_context;
    const CUIHPMgrInfo* m_manager;
    int m_shownSet;
    int m_useFunctionality;
    int m_bestOneOnly;
    unsigned m_changedSets = 0;
    int m_listPosition = 0;
    CRect m_previewRect;
    std::unique_ptr<CUIDlgHPMgrList> m_list;
    SSet m_defaultSet;
    SSet m_automatedSet;
};
