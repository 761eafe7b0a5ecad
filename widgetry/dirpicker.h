// CUIDirPickerDlg: the folder browser, scaled to its owner's monitor group
// and centred over it, starting at a folder. A non-empty root keeps the
// choice inside the starting folder. Not a window itself.
#pragma once

#include "platform/cstring.h"

class CWnd;

class CUIDirPickerDlg {
public:
    // The flags are not used.
    CUIDirPickerDlg(const CString& title = CString(), unsigned long flags = 0, CWnd* parent = nullptr,
                    const CString& path = CString(), const CString& root = CString());
    CUIDirPickerDlg(const CUIDirPickerDlg&) = default;
    CUIDirPickerDlg& operator=(const CUIDirPickerDlg&) = default;
    virtual ~CUIDirPickerDlg() = default;

    // 1 (IDOK) when the user chose a folder, now the path; 2 (IDCANCEL) otherwise, the path unchanged.
    virtual int DoModal();
    CString GetPathName() const { return m_strPath; }

private:
    CString m_strPath;
    CString m_strRoot;
    CString m_strTitle;
    CWnd* m_pParent;
};
