// CDlgSaveData: asks whether the work on the studies being left is saved,
// which kinds of it, with which study status, and how the new presentation
// states and key-image note are labelled. It only collects the answers: the
// caller fills it, shows it or skips it, and saves what it reads back.
#pragma once

#include "basecraft/rg.h"
#include "common/desktop/lvpresstatelabelchanged.h"
#include "modelcore/codeditem.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/comboboxex.h"
#include "widgetry/dialogex.h"

#include <memory>

class CLVWndPresstateLabel;

class CDlgSaveData : public CUIDialogEx, public ILVPresstateLabelChanged {
public:
    static constexpr UINT kTemplate = 15043;
    // Controls of the template.
    static constexpr int kStatusCaption = 1048, kStatus = 145;
    static constexpr int kAdvancedTop = 1046, kAdvancedBottom = 1055, kLabelPlace = 1056;
    static constexpr int kCaption1054 = 1054, kCaption1047 = 1047, kCaption1052 = 1052, kCaption1058 = 1058;
    static constexpr int kPresentationStates = 534, kReports = 405, kImages = 406, kKeyNote = 408;
    static constexpr int kKeyNoteLabel = 1051, kKeyNoteText = 398, kAdvanced = 1053, kHelp = 57670;
    // Texts: the one status of read-only studies, the one status when no new
    // status is possible, button 1053 while the advanced area is open / closed.
    static constexpr UINT kReadOnlyStatus = 15027, kNoStatus = 15028, kAdvancedOpen = 15029, kAdvancedClosed = 15030;

    // readOnly: the viewer may not change the status of any study being left.
    CDlgSaveData(CWnd* parent, bool readOnly);
    ~CDlgSaveData() override;

    // ---- filled by the caller, in this order, before DoModal ----------------
    void SetLabels(const CString& currentStatus, const RG<CString>& possibleStatuses);
    // Empty keeps the template's title.
    void SetCaption(const CString& caption) { m_caption = caption; }
    // The change mask (EViewChanges); bits 4 to 7 tick the four boxes.
    void SetChangeFlags(DWORD mask);
    void SetPresentationStatesChanged(bool changed);
    // A new key-image note has no label yet.
    void SetNewKeyNotes(bool newKeyNotes);
    // Read-only studies with nothing to save: the caller goes on as after "Do not save".
    bool CanSkip() const;

    // ---- read back after IDYES ----------------------------------------------
    DWORD GetChangeFlags() const { return m_changes; }
    CString GetStatus() const { return m_status; }
    CString GetPresentationLabel() const;
    CString GetPresentationDescription() const;
    CString GetKeyNoteText() const { return m_keyNoteText; }
    const CDCodedItem& GetKeyNoteLabel() const { return m_keyNoteLabel; }

    bool IsAdvancedShown() const { return m_advancedShown; }

    // The label window's label changed: Save follows its validity.
    void OnLabelChanged() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void ReadFromRegistry() override;
    void WriteToRegistry() override;

    void OnClickPresentationStates();
    void OnClickKeyNote();
    void OnSelchangeKeyNoteLabel();
    void OnClickAdvanced();
    void OnSave();
    void OnDoNotSave();

    DECLARE_MESSAGE_MAP()

private:
    // Opens or closes the advanced area; nothing when it already is so.
    void ShowAdvanced(bool show);
    void ApplyPresentationStateRule();
    void ApplyKeyNoteRule();
    void ReadBack();

    CUIControl<CStatic> m_statusCaption;
    CUIControl<CComboBox> m_statusCombo;
    CUIControl<CStatic> m_advancedTop;
    CUIControl<CStatic> m_caption1054, m_caption1047, m_caption1052, m_caption1058;
    CUIControl<CStatic> m_labelPlace;
    CUIControl<CButton> m_presentationStatesBox, m_reportsBox, m_imagesBox, m_keyNoteBox;
    CUIComboBoxEx m_keyNoteLabelCombo;
    CUIControl<CEdit> m_keyNoteTextEdit;
    CUIControl<CButton> m_advancedBottom;
    CUIControl<CButton> m_save, m_doNotSave, m_cancel, m_help, m_skip, m_advancedButton;

    int m_presentationStates = 0;
    int m_reports = 0;
    int m_images = 0;
    int m_keyNote = 0;
    CString m_status;
    CString m_keyNoteText;
    DWORD m_changes = 0;
    RG<CString> m_statuses;
    CString m_caption;
    CString m_offeredStatus;
    bool m_readOnly;
    CDCodedItem m_keyNoteLabel;
    bool m_presentationStatesChanged = false;
    std::unique_ptr<CLVWndPresstateLabel> m_labelWnd;
    bool m_newKeyNotes = false;
    bool m_keyNoteAtStart = false;
    bool m_advancedShown = true;
    bool m_advancedStored = false;
    int m_advancedHeight = 0;
};
