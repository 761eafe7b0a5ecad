// The DataSelector, Integration and Verdo automation objects: thin
// forwarders to the command handlers of their modules (service ids 13, 18
// and 21), which keep the objects' last-error text. The modules' calls on
// the objects' event dispatchers become the objects' automation events.
#pragma once

#include "lumivue/automation/comobject.h"
#include "lumivue/automation/comservices.h"

#include "common/services/lvcomhandlers.h"

#include "basecraft/messages.h"

// Posted by the data-selector module, from any thread; every DataSelector
// of the process fires WorklistQueried when it arrives.
class CMsgComWorklistQueried : public TMsg<CMsgComWorklistQueried> {};

// The handler of a module under its id, seen as the handler interface H and
// as the command handler that keeps the last-error text. A lookup that
// finds nothing is tried again at the next need; one that finds the handler
// keeps it, as modules live until the process ends.
template <class H>
class TLVComModuleHandler {
public:
    explicit TLVComModuleHandler(EQueryInterface id) : m_id(id) {}
    H* Handler() {
        if (!m_handler) m_handler = NLVComServices::Find<H>(m_id);
        return m_handler;
    }
    CLVComCommandHandler* Errors() {
        if (!m_errors) m_errors = NLVComServices::Find<CLVComCommandHandler>(m_id);
        return m_errors;
    }
    // Sets the text where there is a command handler to keep it.
    HRESULT Fail(HRESULT hr, const CString& text) { return NLVComObject::Fail(Errors(), hr, text); }
    // LastError: absent is the result without a command handler.
    HRESULT LastError(BSTR* out, HRESULT absent) {
        if (!out) return E_POINTER;
        CLVComCommandHandler* errors = Errors();
        if (!errors) return absent;
        return static_cast<HRESULT>(errors->GetLastError(out));
    }

private:
    EQueryInterface m_id;
    H* m_handler = nullptr;
    CLVComCommandHandler* m_errors = nullptr;
};

class CComDataSelector final : public TLVComObject<IDataSelector2>,
                               public CLVComChild,
                               public ILVComSelEventDispatcher,
                               public TIObserver<CMsgComWorklistQueried> {
public:
    CComDataSelector();
    ~CComDataSelector() override;

    HRESULT get_Application(IDispatch** out) override;
    HRESULT get_LastError(BSTR* out) override;
    HRESULT Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) override;
    HRESULT GetInfo(BSTR uids, VARIANT tags, VARIANT* info) override;
    HRESULT QueryWorklistView(VARIANT tags, VARIANT values, LONG showDialog, LONG keepQuery) override;
    HRESULT GetWorklistViewQuery(VARIANT* tags, VARIANT* values) override;

    bool WorklistQueried() override;
    void OnNotify(const CMsgComWorklistQueried& message) override;

private:
    TLVComModuleHandler<ILVComSelCommandHandler> m_module{QI_COM_SEL_COMMAND_HANDLER};
};

class CComIntegration final : public TLVComObject<IIntegration>,
                              public CLVComChild,
                              public ILVComIntegrationEventDispatcher {
public:
    CComIntegration();
    ~CComIntegration() override;

    HRESULT get_Application(IDispatch** out) override;
    HRESULT get_LastError(BSTR* out) override;

    void UserIssuedCommand(BSTR commandId, BSTR context) override;

private:
    TLVComModuleHandler<ILVComIntegrationCommandHandler> m_module{QI_COM_INTEGRATION_COMMAND_HANDLER};
};

class CComVerdo final : public TLVComObject<IVerdo>, public CLVComChild, public ILVComVerdoEventDispatcher {
public:
    CComVerdo();
    ~CComVerdo() override;

    HRESULT get_Application(IDispatch** out) override;
    HRESULT get_LastError(BSTR* out) override;
    HRESULT TriggerCallback(BSTR commandId, BSTR context) override;

    void VerdoCallback(BSTR commandId, BSTR context) override;

private:
    TLVComModuleHandler<ILVComVerdoCommandHandler> m_module{QI_COM_VERDO_COMMAND_HANDLER};
};
