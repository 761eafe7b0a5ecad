// CUIPropertyPage: a property page whose values are configuration items.
// Its first data exchange sets the page font on every control, reads the
// items and prepares their controls; OK writes the changed items. A click
// on a registered browse button browses; other clicks, selections and
// edits after the first exchange mark the page changed.
#pragma once

#include "paneforge/framework/configitemarray.h"
#include "platform/registry.h"
#include "platform/ui/gdi.h"
#include "platform/ui/propsheet.h"
#include "widgetry/helplevel.h"

#include <map>

class CUIConfigItemWithButton;
class CUIPropertySheetWithDefault;

class CUIPropertyPage : public CPropertyPage, public CUIConfigItemArray {
public:
    explicit CUIPropertyPage(bool helpAdmin = false);
    ~CUIPropertyPage() override;

    // The template's caption, and the level the items are shown for.
    void Construct(unsigned int templateId, CUIConfigItem::LEVEL userLevel);
    void Construct(unsigned int templateId, int userLevel);

    void SetSheet(CUIPropertySheetWithDefault* sheet) { m_pSheet = sheet; }
    CUIPropertySheetWithDefault* GetUISheet() const { return m_pSheet; }
    // The sheet's machine key; HKEY_LOCAL_MACHINE without a sheet.
    HKEY GetRemoteKey() const;
    // The sheet's root folder; the page must be in a sheet.
    CString GetRoot() const;
    void SetRoot(const CString& root);

    // A click on the button browses with the item (a later entry replaces an earlier one).
    void RegisterBrowser(CUIConfigItemWithButton* item, unsigned int buttonId);
    // Ids the page lacks are ignored.
    void EnableControl(unsigned int id, int enable);
    // Enables and sets or clears WS_VISIBLE in place, without moving or redrawing.
    void ShowControl(unsigned int id, int show);

    // Set on each control at the first exchange; null before.
    CFont* GetPageFont() { return m_pageFont.GetSafeHandle() ? &m_pageFont : nullptr; }
    CFont* GetDialogFont() const { return m_pDialogFont; }
    bool IsFirstExchangePending() const { return m_bFirstExchange; }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    // Fonts, reading and display of the items; derived pages call it from their override.
    virtual void OnInitPropertyPage();

    // A font like the given one with the face of the first monitor group's
    // font when that is a roman or swiss face, else "Arial".
    static void MakePageFont(CFont* font, const LOGFONTW& from);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // Remembers the font the framework gives the page (WM_SETFONT).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetHelpAdmin(bool admin) { m_helpAdmin.SetHelpAdmin(admin); }

private:
    bool m_bFirstExchange = true;
    CFont* m_pDialogFont = nullptr;
    CFont m_pageFont;
    CUIPropertySheetWithDefault* m_pSheet = nullptr;
    std::map<unsigned int, CUIConfigItemWithButton*> m_browsers;
    CUIAutoHelpAdmin m_helpAdmin;
};
