// CUIPropertySheetWithDefault: the sheet of configuration pages. It shows
// OK and Cancel without Apply, sets the page font's rule on its tabs, and
// keeps the root folder of the pages' path items and the machine key.
#pragma once

#include "platform/registry.h"
#include "platform/ui/gdi.h"
#include "platform/ui/propsheet.h"

class CUIPropertyPage;

class CUIPropertySheetWithDefault : public CPropertySheet {
public:
    CUIPropertySheetWithDefault(const wchar_t* caption, CWnd* parent = nullptr);
    ~CUIPropertySheetWithDefault() override;

    // Also binds the page to this sheet.
    void AddPage(CUIPropertyPage* page);
    const CString& GetRoot() const { return m_strRoot; }
    void SetRoot(const CString& root) { m_strRoot = root; }
    HKEY GetRemoteKey() const { return m_hMachine; }
    BOOL OpenMachine();
    // Closes a key other than HKEY_LOCAL_MACHINE; harmless twice.
    void CloseMachine();

    BOOL OnInitDialog() override;

private:
    CFont m_font;
    CFont m_tabFont;
    CString m_strRoot;
    HKEY m_hMachine;
};
