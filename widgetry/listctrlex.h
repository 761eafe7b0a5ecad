// CUIListCtrl: a report list that keeps the widths of its columns in the
// machine's configuration ("120;80;200;") and restores them on request.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/commctrl.h"

class CUIListCtrl : public CListCtrl {
public:
    CUIListCtrl() = default;

    // Remembers where the widths are kept and gives the columns the stored ones.
    void SetSizes(const CString& keyPath, const CString& valueName);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void StoreSizes();

    CString m_strKeyPath;
    CString m_strValueName;

    DECLARE_MESSAGE_MAP()
};
