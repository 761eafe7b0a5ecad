// CListDiskFree: the list of disk-space limits per drive ("C: 10 90":
// drive, minimum, maximum); entries come from the loaded value only, and a
// picked entry is edited in the row below and stored back by Replace.
#pragma once

#include "paneforge/framework/listitems.h"
#include "paneforge/framework/minmaxnumber.h"

class CListDiskFree : public CListItems {
public:
    BOOL Create(DWORD style, const RECT& rect, CDialog* parent, UINT id);
    void GetEdit(CString* entry) override;
    void SetEdit(const CString& entry) override;
    void SetEditFocus() override;
    bool Validate(CString* entry, int quiet) override;

protected:
    void PlaceEditor(int y) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnMinMaxChange() { EditChanged(); }

    CMinMaxNumber m_minMax;
    CStatic m_driveLabel;
    CStatic m_maxLabel;
    CStatic m_minLabel;
    DECLARE_MESSAGE_MAP()
};
