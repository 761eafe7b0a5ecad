// CDlgAddWindowLevel: names a new window/level preset before the window card
// stores it, shows the preset group it joins (the modality, or the modality
// and the body part), lets the user keep it to the image's body part and
// pick a shortcut key for its command. It stores nothing itself.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

class CDlgAddWindowLevel : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 30000;
    static constexpr int kLabel = 577, kName = 30106, kBodyPartOnly = 30107, kGroup = 30108, kShortcut = 555,
                         kHelp = 57670;
    // The caption (one slot: the modality) and the refusal of an empty name, with its caption.
    static constexpr UINT kTextCaption = 30683, kTextEmptyName = 30684, kTextPresetCaption = 30704;

    CDlgAddWindowLevel(CWnd* parent, const CString& modality, const CString& bodyPart, bool bodyPartOnly);
    ~CDlgAddWindowLevel() override;

    void SetName(const CString& name) { m_name = name; }
    CString GetName() const { return m_name; }
    bool IsBodyPartOnly() const { return m_bodyPartOnly; }
    bool HasShortcut() const { return m_hasShortcut; }
    // The key picked, as the key-assignment dialog gives it (hot-key form).
    DWORD GetShortcut() const { return m_shortcut; }
    CString GetGroupText() const { return m_groupText; }

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAssignShortcut();
    void OnBodyPartCheck();

private:
    void UpdateGroupText();

    CUIControl<CStatic> m_label;
    CUIControl<CEdit> m_nameEdit;
    CUIControl<CButton> m_bodyPartCheck;
    CUIControl<CEdit> m_groupEdit;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_shortcutButton;
    CUIControl<CButton> m_help;

    bool m_hasShortcut = false;
    DWORD m_shortcut = 0;
    CString m_name;
    CString m_groupText;
    CString m_modality;
    CString m_bodyPart;
    bool m_bodyPartOnly;
};
