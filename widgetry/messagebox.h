// CUIMessageBox: the system's own message box. The type word has the
// layout of the platform's message-box flags (buttons 0x7, icon 0x70,
// default button 0x300); the box takes its button texts from the language
// resources, follows its monitor group's scale and font, and sizes itself
// to its text. CUIMessageBoxShift also remembers the last pressed button
// and offers to stop asking (the skip check box of the dialog base).
#pragma once

#include "widgetry/dialogex.h"

#include "platform/ui/controls.h"

#include <memory>
#include <vector>

class CUIMessageBox : public CUIDialogEx {
public:
    // Template 0 selects the plain box (19001). An empty caption takes the application's name.
    CUIMessageBox(CWnd* parent, const CString& text, const CString& caption, unsigned int type, bool beep,
                  unsigned int templateId = 0);
    ~CUIMessageBox() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // Takes the control values and ends the dialog with the code.
    virtual void DoButton(int code);
    // How much the box must grow (positive) or shrink (negative) to fit its text.
    virtual CSize GetSizeDifference() const;

    void OnButOk() { DoButton(IDOK); }
    void OnButCancel() { DoButton(IDCANCEL); }
    void OnButAbort() { DoButton(IDABORT); }
    void OnButRetry() { DoButton(IDRETRY); }
    void OnButIgnore() { DoButton(IDIGNORE); }
    void OnButYes() { DoButton(IDYES); }
    void OnButNo() { DoButton(IDNO); }

    // One push button with the code as its id; false for a code outside 1 to 7 or when it cannot be made.
    bool CreateButton(unsigned int code, const CRect& rect);
    // Remembers the pressed button as the default of the next showing.
    void SetDefaultButton(unsigned int code);
    int GetIndexDefaultButton() const { return static_cast<int>(m_nDefaultButton); }
    void SetIndexDefaultButton(int bits) { m_nDefaultButton = static_cast<unsigned int>(bits) & 0x300u; }
    unsigned int GetButtonSet() const { return m_nButtonSet; }

    CUIControl<CStatic> m_icon;
    CUIControl<CStatic> m_message;
    std::vector<std::unique_ptr<CUIControl<CButton>>> m_buttons; // left to right
    CString m_text;
    CString m_caption;
    unsigned int m_nButtonSet;
    unsigned int m_nIcon;
    unsigned int m_nDefaultButton;
    bool m_bBeep;
    CUIControl<CButton> m_placeholders[5]; // controls 1002 to 1006

    DECLARE_MESSAGE_MAP()
};

class CUIMessageBoxShift : public CUIMessageBox {
public:
    // A null key or an empty name: nothing is read or stored.
    CUIMessageBoxShift(CWnd* parent, const CString& text, const CString& caption, unsigned int type, bool beep,
                       const CGKey* key, const CString& name);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void ReadFromRegistry() override;
    void WriteToRegistry() override;
    void DoButton(int code) override;
    CSize GetSizeDifference() const override;

    CUIControl<CButton> m_skip;
};
