// CUIDlgHPEditor: the dialog in which the user edits one hanging protocol
// on a miniature of its layout. An edit mode chosen by a button applies to
// the area clicked in the miniature: reset the layout, split the area into
// a grid, give it a display property, a hang criterion, a time order, an
// orientation or a plug-in. Every click that changed the layout can be
// undone. The dialog works on a protocol of its own, built from the texts
// it is given; after IDOK the caller takes the edited texts back.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "layoutrules/editor/protocol_editor/hpeditorwizards.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/ui/controls.h"
#include "platform/ui/updown.h"
#include "widgetry/bitmapbutton.h"
#include "widgetry/comboboxex.h"
#include "widgetry/dialogex.h"
#include "widgetry/monitorconfig.h"

#include <array>
#include <memory>
#include <vector>

class CUIDlgHPMgrList;
class CUIHPMgrInfo;
class CVDICOMInfo;
class CVHangInfo;
class CVHangSeriesInfo;
class CVHangViewportInfo;
class CVHangingProtocol;
class CVHPsDICOMInfo;
class CVLayout;
class CVTreeDef;

class CUIDlgHPEditor : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 19471;

    // What a click into the miniature does; the numbers are those of the mode buttons' order.
    enum EEditMode : int {
        modeNone = -1,
        modeResetLayout = 0,
        modeSplitGrid2x2 = 1,
        modeSplitRows2 = 2,
        modeSplitRows3 = 3,
        modeSplitColumns2 = 4,
        modeSplitColumns3 = 5,
        modeSplitFree = 6,
        modeApplyWindow = 7,
        modeApplyZoom = 8,
        modeApplyAnnotation = 9,
        modeApplyCine = 10,
        modeApplyPin = 11,
        modeAddCriterion = 12,
        modeApplyTimeOrder = 13,
        modeApplyOrientation = 14,
        modeApplyPlugIn = 15,
    };

    // The manager gives the configuration key, the monitor group and the
    // option flags; the list (may be null) the protocols a new name must
    // not clash with, the one at rowIndex (-1 for a new protocol) aside.
    // An empty selection text gives the protocol its kind's default one.
    CUIDlgHPEditor(CWnd* parent, CString context, const CUIHPMgrInfo* manager, CUIDlgHPMgrList* list,
                   const CCtlMonitorConfig* monitorConfig, const CVHPsDICOMInfo* dicomInfo, bool defaultSet,
                   CString layoutDefinition, CString selectionCriteria, int rowIndex);
    ~CUIDlgHPEditor() override;

    CString GetLayoutDefinition(const CString& indent, bool singleLine) const;
    // The body of the protocol's selection function.
    CString GetSelectionCriteria() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void AutoPlaceDescendants() override;

    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnModeButton(UINT id);
    void OnLayoutModeCheck() { EndEditMode(); }
    void OnScopeGiven();
    void OnUndo();
    void OnGridRowsKillFocus();
    void OnGridColumnsKillFocus();
    // An editor wizard, or the script fine-tuning dialog, rewrites the protocol's texts.
    void OnWizard();
    void OnFineTuning();

    // The property panels.
    void OnLevel() { ApplyLevelRule(); }
    void OnPinGiven() { ApplyPinRule(); }
    void OnWindowKind() { ApplyWindowKindRule(); }
    void OnWindowFunction() { ApplyWindowFunctionRule(); }
    void OnZoomType() { ApplyZoomRule(); }
    void OnCineType() { ApplyCineRule(); }
    void OnCineGiven() { EnableCineSpeed(true); }
    void OnCineNotGiven() { EnableCineSpeed(false); }
    void OnOrientation() { ApplyOrientationRule(); }
    void OnCentreKillFocus();
    void OnWidthKillFocus();
    void OnParameter1KillFocus();
    void OnParameter2KillFocus();
    void OnZoomFactorKillFocus();
    void OnCineSpeedKillFocus();

    DECLARE_MESSAGE_MAP()

private:
    // One click of the miniature's edit modes: the point, the level, and the
    // engine's reason of a refusal in detail.
    struct SClick {
        CPoint point;
        bool seriesLevel;
        CString* detail;
    };

    // Miniature and mouse editing.
    void UpdateFrameRect();
    CVTreeDef* FindArea(CPoint point, bool seriesLevel);
    void ShowAreaInfo(CPoint point);
    void EndEditMode();
    // False with the message of the refusal in failure.
    bool ApplyEditMode(int mode, const SClick& click, CString* failure);
    bool Split(const SClick& click);
    void ShowLayoutModes();
    // The dialog's values from its controls; false (the user told why) when one is no number.
    bool TakeData() { return UpdateData(TRUE) != FALSE; }
    bool Validate();
    bool CheckName(CString* reason);

    // The property panels.
    void FillPropertyCombos();
    void FillPlugIns();
    void SetSpinRanges();
    void ApplyLevelRule();
    void ApplyPinRule();
    void ApplyCineRule();
    void EnableCineSpeed(bool enable);
    void ApplyWindowKindRule();
    void ApplyWindowFunctionRule();
    void ApplyZoomRule();
    void ApplyOrientationRule();
    bool IsWindowKindSpecified();
    void Enable(std::initializer_list<int> ids, bool enable);
    // Takes the dialog's values and puts the field back inside its limits.
    template <class T>
    void ClampField(T* value, T lower, T upper);
    // The hanging information of the area clicked at the chosen level.
    CVHangInfo* FindHangInfo(const SClick& click);
    // The viewport clicked, when it lies in a series area (given back too).
    CVHangViewportInfo* FindViewport(const SClick& click, CVHangSeriesInfo** series);
    bool ApplyWindow(const SClick& click);
    bool ApplyZoom(const SClick& click);
    bool ApplyAnnotation(const SClick& click);
    bool ApplyOrientation(const SClick& click);
    bool ApplyPlugIn(const SClick& click);
    void ApplyCine(const SClick& click);
    void ApplyPin(const SClick& click);

    // What a selection script may use, for the fine-tuning dialog.
    CString HelpText() const;
    // The layout, miniature and modes again after the protocol's texts changed.
    void ShowChangedTexts();

    // Hang criteria and time order.
    void FillTagList();
    void FillCriteriaCombos();
    bool AddCriterion(const SClick& click);
    bool ApplyTimeOrder(const SClick& click);

    int Selected(int comboId);
    CComboBox& Combo(int id);
    CWnd* Item(int id) const { return GetDlgItem(id); }

    // Controls, by ids in template order.
    std::array<CUIControl<CButton>, 5> m_frames;
    std::array<CUIControl<CButton>, 12> m_buttons; // 19479 to 19490
    std::array<CUIControl<CUIBitmapButton>, 16> m_modeButtons;
    std::array<CUIComboBoxEx, 14> m_combos; // 19507 to 19520
    std::array<CUIControl<CEdit>, 11> m_edits; // 19521 to 19531
    std::array<CUIControl<CSpinButtonCtrl>, 8> m_spins; // 19532 to 19539
    std::array<CUIControl<CStatic>, 11> m_statics; // 19540 to 19549, 19551
    std::array<CUIControl<CButton>, 5> m_dialogButtons; // OK, Cancel, Help, 33144, 33145

    // Dialog data.
    CString m_name;
    CString m_criteriaValues;
    CString m_areaInfo;
    double m_parameter1 = 4.0;
    double m_parameter2 = 0.0;
    double m_zoomFactor = 1.0;
    int m_level = 0;
    int m_showReports = 2;
    int m_showTooltabs = 2;
    int m_showSelector = 2;
    int m_showThumbnails = 2;
    int m_keyImagesOnly = 2;
    int m_centre = 518;
    DWORD m_gridColumns = 3;
    DWORD m_gridRows = 3;
    DWORD m_width = 1549;
    DWORD m_cineSpeed = 30;
    int m_scopeGiven = 0;
    int m_pinGiven = 0;

    CString m_context;
    std::unique_ptr<CVHangingProtocol> m_protocol;
    ref_ptr<CVLayout> m_layout;
    bool m_modified = false;
    CString m_initialName;
    int m_initialScope = 0;
    int m_initialKeyImages = 2;
    int m_initialTooltabs = 2;
    int m_initialThumbnails = 2;
    int m_initialSelector = 2;
    int m_initialReports = 2;
    RG<CVDICOMInfo*> m_tagInfos; // the manager's
    int m_editMode = modeNone;
    CRect m_frameRect;
    CRect m_drawRect;
    CCtlMonitorConfig m_monitorConfig;
    bool m_default;
    CUIDlgHPMgrList* m_list;
    const CUIHPMgrInfo* m_manager;
    const CVHPsDICOMInfo* m_dicomInfo;
    // The layouts before each click that changed the layout, the most recent last.
    std::vector<ref_ptr<CVLayout>> m_undo;
    int m_rowIndex;
    HCURSOR m_savedCursor = nullptr;
    bool m_toldUndrawable = false;
    CHPEditorWizards m_wizards;
};
