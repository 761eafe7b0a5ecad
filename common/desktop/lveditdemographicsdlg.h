// CLVEditDemographicsDlg: the modal dialog that shows the DICOM information
// of one or more patients: the object tree on the left, the attributes of
// the selected item on the right. Read-only, or, with a caller's editable
// area, over a copy of the patient whose edits OK merges back.
#pragma once

#include "common/desktop/lvinfotree.h"

#include "basecraft/rgq.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

#include <memory>
#include <vector>

class CAutoWriteLock;
class CLVInfoDlgArea;
class CLVModuleInfo;
class CUIQueueGrid;
class CUISplitterEx;

class CLVEditDemographicsDlg : public CUIDialogEx, public ILVInfoTreeOwner {
public:
    enum { IDD_AREA = 30365, IDD_READONLY = 30376, IDC_PLACEHOLDER = 30371, IDC_HELP_BUTTON = 57670 };

    // With an area the dialog edits (template 30365), else it only shows
    // (template 30376); wrap shows the area below the read-only one. The
    // area stays the caller's.
    CLVEditDemographicsDlg(CWnd* parent, const CLVModuleInfo* moduleInfo, CLVInfoDlgArea* area, bool wrap);
    // Releases the locks first, then the patients the dialog holds.
    ~CLVEditDemographicsDlg() override;
    CLVEditDemographicsDlg(const CLVEditDemographicsDlg&) = delete;
    CLVEditDemographicsDlg& operator=(const CLVEditDemographicsDlg&) = delete;

    // Shows the caller's patient, or, when editing, a copy of it; current
    // (an object of the patient, may be null) is selected first. False for
    // a null patient.
    bool InitFromPatient(CDPatient* patient, const CDDicomIOD* current);
    // Loads and write-locks the studies selected in the control (null: the
    // active one) until the dialog is destroyed, and selects the control's
    // current item first. False when nothing loaded.
    bool InitFromWorklist(const CUIQueueGrid* control);

    // The shown area's update of that level; false without an area.
    bool UpdateInfoArea(const CDPatient* patient);
    bool UpdateInfoArea(const CDStudy* study);
    bool UpdateInfoArea(const CDSeries* series);
    bool UpdateInfoArea(const CDDicomIOD* object);
    bool UpdateInfo(ELevel level, DWORD_PTR object) override;

    const std::vector<CDPatient*>& GetShownPatients() const { return m_shown; }
    // The tree item data of the object selected first; 0 when none.
    DWORD_PTR GetCurrentObject() const { return m_current; }
    // Null before the dialog's window is initialised.
    CLVInfoTree* GetTree() const { return m_tree.get(); }
    CLVInfoDlgArea* GetShownArea() const { return m_area; }
    int GetLockCount() const { return m_locks.GetSize(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    // Merges the edited copy into the caller's patient: the containers and
    // images the user changed, matched by position.
    void StoreChanges();

private:
    // The deep copy the dialog edits; the current object becomes its copy.
    void CopyForEditing(const CDPatient& source);

    CUIControl<CButton> m_help, m_ok, m_cancel;
    CStatic m_placeholder;
    CLVInfoDlgArea* m_area = nullptr;
    std::unique_ptr<CLVInfoTree> m_tree;
    CLVInfoDlgArea* m_given;
    // The area the dialog made (read-only or the composite); m_area points to it or to m_given.
    std::unique_ptr<CLVInfoDlgArea> m_made;
    std::unique_ptr<CUISplitterEx> m_splitter;
    CDPatient* m_source = nullptr;
    const CLVModuleInfo* m_moduleInfo;
    std::vector<CDPatient*> m_shown;
    RGQ<CDPatient> m_owned;
    RGQ<CAutoWriteLock> m_locks;
    DWORD_PTR m_current = 0;
    bool m_wrap;
};
