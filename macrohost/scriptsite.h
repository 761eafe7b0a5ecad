// The site a script engine talks to: the host's named items, the last
// error the engine reported, and whether the host was ever interrupted.
#pragma once

#include "basecraft/refobject.h"
#include "macrohost/comobject.h"
#include "macrohost/scripterror.h"
#include "macrohost/scriptobject.h"
#include "platform/scripting.h"

#include <atomic>
#include <memory>
#include <vector>

class COstrelScriptSite final : public TComTwoInterfaces<IActiveScriptSite, IID_IActiveScriptSite,
                                                         IActiveScriptSiteDebug, IID_IActiveScriptSiteDebug> {
public:
    COstrelScriptSite() = default;
    COstrelScriptSite(const COstrelScriptSite&) = delete;
    COstrelScriptSite& operator=(const COstrelScriptSite&) = delete;

    HRESULT GetLCID(LCID* lcid) override;
    HRESULT GetItemInfo(const wchar_t* name, DWORD mask, IUnknown** item, ITypeInfo** info) override;
    HRESULT GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
    HRESULT OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT OnStateChange(SCRIPTSTATE) override { return S_OK; }
    HRESULT OnScriptError(IActiveScriptError* error) override;
    HRESULT OnEnterScript() override { return S_OK; }
    HRESULT OnLeaveScript() override { return S_OK; }

    HRESULT GetDocumentContextFromPosition(DWORD, ULONG, ULONG, void**) override { return E_NOTIMPL; }
    HRESULT GetApplication(void**) override { return E_NOTIMPL; }
    HRESULT GetRootApplicationNode(void**) override { return E_NOTIMPL; }
    HRESULT OnScriptErrorDebug(void*, BOOL*, BOOL*) override { return E_NOTIMPL; }

    // Takes ownership of the item.
    void AddItem(std::unique_ptr<COstrelScriptObject> item) { m_items.push_back(std::move(item)); }
    const std::vector<std::unique_ptr<COstrelScriptObject>>& GetItems() const { return m_items; }
    // Moves the pending error out; false when there is none.
    bool ReleaseError(ref_ptr<COstrelScriptError>* error);
    bool HasError() const { return static_cast<bool>(m_error); }
    // Set from the time-out processor's thread; never cleared.
    void SetTimedOut() { m_timedOut.store(true, std::memory_order_relaxed); }
    bool IsTimedOut() const { return m_timedOut.load(std::memory_order_relaxed); }

private:
    ~COstrelScriptSite() override;
    std::vector<std::unique_ptr<COstrelScriptObject>> m_items;
    ref_ptr<COstrelScriptError> m_error;
    std::atomic<bool> m_timedOut{false};
    NMacroHost::CModuleLock m_lock;
};
