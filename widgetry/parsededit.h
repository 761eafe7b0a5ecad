// CUIParsedEdit: an edit whose input follows a short format text (which
// characters may enter, case mapping, length, beeping, trimming, Return as
// a commit).
#pragma once

#include "widgetry/wndmove.h"

#include "platform/ui/controls.h"

class CUIParsedEdit : public CEdit {
public:
    // No mask: every character, the text read back trimmed.
    CUIParsedEdit();
    // The format's maximum length has no window to go to yet and is lost.
    explicit CUIParsedEdit(const CString& format);

    // False when the window could not be made or the format's character part starts with a lone backslash.
    BOOL Create(DWORD style, const RECT& rect, const CString& format, CWnd* parent, UINT id);
    void SetStyle(const CString& format);
    // Whether the character may enter; out gets it as it is to be entered (case-mapped).
    bool ConvertChar(UINT* out, UINT ch) const;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Style letters of the format, as bits.
    enum : DWORD { kTrim = 1, kBeep = 2, kLower = 4, kUpper = 8, kReturnCommits = 16 };
    DWORD GetStyleFlags() const { return m_dwStyle; }

protected:
    // Every refused character or paste; beeps when the format asks for it.
    virtual void OnBadInput();

    LRESULT OnChar(WPARAM ch, LPARAM flags);
    LRESULT OnGetText(WPARAM size, LPARAM buffer);
    LRESULT OnGetTextLength(WPARAM, LPARAM);
    LRESULT OnSetSel(WPARAM start, LPARAM end);
    LRESULT OnPaste(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    class CScan;
    bool ParseFormat(const CString& format);
    // Takes the focus away and gives it back, so that the owner sees the field committed.
    void Commit();
    CString ReadText();

    CString m_sAllowed;
    CString m_sExcluded;
    DWORD m_dwStyle = kTrim;
    bool m_bReading = false;
};
