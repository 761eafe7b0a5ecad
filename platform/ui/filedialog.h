// CFileDialog: the dialog in which the user picks a file to open or names
// one to save. It is the toolkit's own dialog, not the desktop's native
// one, so that it looks alike everywhere and tests can drive it. Without a
// window toolkit it ends at once as cancelled.
#pragma once

#include "platform/ui/uitypes.h"
#include "platform/cstring.h"

class CWnd;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// Why the last dialog ended without a choice (CommDlgExtendedError): 0 when the user cancelled.
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
DWORD CommDlgExtendedError();

struct OPENFILENAMEW {
    DWORD Flags = 0;
    const wchar_t* lpstrTitle = nullptr; // null: the toolkit's title
};

class CFileDialog {
public:
    // filter: pairs of description and patterns ("Text (*.txt)|*.txt|"), each part ended by "|".
    explicit CFileDialog(BOOL openFileDialog, const wchar_t* defaultExt = nullptr, const wchar_t* fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const wchar_t* filter = nullptr,
                         CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;
    virtual ~CFileDialog() = default;

    // IDOK with a chosen path, else IDCANCEL (CommDlgExtendedError tells why).
    virtual INT_PTR DoModal();
    // The chosen full path; before DoModal, the initial file name.
    CString GetPathName() const { return m_strPath; }
    CString GetFileName() const;
    CString GetFileExt() const;

    OPENFILENAMEW m_ofn;

private:
    bool m_bOpen;
    CString m_strDefExt;
    CString m_strPath;
    CString m_strFilter;
    CString m_strTitle;
    CWnd* m_pParent;
};
