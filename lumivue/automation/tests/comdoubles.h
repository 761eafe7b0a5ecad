// Doubles of the modules' automation command handlers (service ids 13, 14
// with 17, 18 and 21), for the tests of
// the automation objects in process and over the bus. Each double notes the
// calls it gets and answers what the test set.
#pragma once

#include "common/services/lvcomhandlers.h"
#include "lumivue/automation/comobject.h"

#include "rolesauthority.h"

#include <string>
#include <vector>

namespace NTest {

// "Member arg arg ..." per call, the arguments as text.
using CCalls = std::vector<std::wstring>;
std::wstring Describe(const VARIANT& value);

class CSelHandlerDouble final : public CLVComCommandHandler, public ILVComSelCommandHandler {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    HRESULT Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) override;
    HRESULT GetInfo(BSTR uids, VARIANT tags, VARIANT* info) override;
    HRESULT QueryWorklistView(VARIANT tags, VARIANT values, LONG showDialog, LONG keepQuery) override;
    HRESULT GetWorklistViewQuery(VARIANT* tags, VARIANT* values) override;
    void Advise(ILVComSelEventDispatcher* dispatcher) override { advised.push_back(dispatcher); }
    void Unadvise(ILVComSelEventDispatcher* dispatcher) override { std::erase(advised, dispatcher); }

    CCalls calls;
    HRESULT answer = S_OK; // a failure sets the text "selector failed"
    std::vector<ILVComSelEventDispatcher*> advised;
};

class CViewHandlerDouble final : public CLVComCommandHandler, public ILVComViewCommandHandler {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    HRESULT GetCurrentlyViewedItems(VARIANT* uids) override;
    HRESULT GoBack(LONG save, BSTR status) override;
    HRESULT View(VARIANT uids, BSTR protocol, LONG save, BSTR status) override;
    HRESULT PreviousItem(BSTR protocol, LONG save, BSTR status) override;
    HRESULT NextItem(BSTR protocol, LONG save, BSTR status) override;
    HRESULT Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) override;
    HRESULT GetInfo(BSTR uids, VARIANT tags, VARIANT* info) override;
    bool Advise(ILVComViewEventDispatcher* dispatcher) override;
    bool Unadvise(ILVComViewEventDispatcher* dispatcher) override;

    CCalls calls;
    // Every member answers this; outputs get the text "<member> answer".
    HRESULT answer = S_OK;
    std::vector<ILVComViewEventDispatcher*> advised;

private:
    HRESULT Note(std::wstring call, VARIANT* out, const wchar_t* member);
};

class CIntegrationHandlerDouble final : public CLVComCommandHandler, public ILVComIntegrationCommandHandler {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    void Advise(ILVComIntegrationEventDispatcher* dispatcher) override { advised.push_back(dispatcher); }
    void Unadvise(ILVComIntegrationEventDispatcher* dispatcher) override { std::erase(advised, dispatcher); }
    std::vector<ILVComIntegrationEventDispatcher*> advised;
};

class CVerdoHandlerDouble final : public CLVComCommandHandler, public ILVComVerdoCommandHandler {
public:
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    void Advise(ILVComVerdoEventDispatcher* dispatcher) override { advised.push_back(dispatcher); }
    void Unadvise(ILVComVerdoEventDispatcher* dispatcher) override { std::erase(advised, dispatcher); }
    // Calls back every advised object with the same strings; E_FAIL for "fail".
    HRESULT TriggerCallback(BSTR commandId, BSTR context) override;
    std::vector<ILVComVerdoEventDispatcher*> advised;
    CCalls calls;
};

} // namespace NTest
