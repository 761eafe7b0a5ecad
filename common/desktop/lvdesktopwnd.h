// CLVDeskTopWnd: the frame window of a module desktop on one monitor. Only
// what the module desktop asks of its windows is declared so far; each is
// virtual so that a module's window (and a test's) can take it over.
#pragma once

#include "paneforge/framework/desktopwnd.h"

class CComboBox;
class CLVDynCommandMgr;
class CLVTabCard;
class SECCustomToolBar;
struct SECBtnMapEntry;

class CLVDeskTopWnd : public CUIDeskTopWnd {
public:
    CString GetRuntimeClassName() const override { return L"CLVDeskTopWnd"; }

    // The last step of the window's creation, once the desktop is complete.
    virtual void FinalizeCreate() {}
    virtual void EnableControlBars(bool enable) { (void)enable; }
    // The accelerator tables are rebuilt on the next activation.
    virtual void InvalidateAccelTables() {}
    virtual void AddToolBarResource(const wchar_t* small, const wchar_t* large) {
        (void)small;
        (void)large;
    }
    virtual void DefineDefaultToolBar(UINT toolbarId, const wchar_t* title, UINT count, const UINT* ids, DWORD alignment,
                                      UINT dockBar, UINT dockNextTo, BOOL docked, BOOL visible) {
        (void)toolbarId, (void)title, (void)count, (void)ids, (void)alignment, (void)dockBar, (void)dockNextTo;
        (void)docked, (void)visible;
    }
    virtual void SetButtonMap(const SECBtnMapEntry* map) { (void)map; }
    virtual void UpdateExtraCommands() {}
    // While the zoom text is edited the arrow keys stay in the edit field.
    virtual void DisableArrowKeys(bool disable) { (void)disable; }
    // The card of the tool tabs that follows the active viewport, set by the
    // tool tabs; not owned.
    virtual CLVTabCard* GetActiveTabCard() const { return m_activeTabCard; }
    void SetActiveTabCard(CLVTabCard* card) { m_activeTabCard = card; }
    // The combo boxes of the given command on the window's toolbars.
    virtual void GetToolbarCombo(UINT commandId, RG<CComboBox*>* combos) const {
        (void)commandId;
        (void)combos;
    }
    // The commands made at run time for this window, or none.
    virtual CLVDynCommandMgr* GetDynCommandMgr() const { return nullptr; }
    // The context toolbar with that control-bar id, or none.
    virtual SECCustomToolBar* GetContextToolbar(UINT toolbarId) const {
        (void)toolbarId;
        return nullptr;
    }

private:
    CLVTabCard* m_activeTabCard = nullptr;
};
