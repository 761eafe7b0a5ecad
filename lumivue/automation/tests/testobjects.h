// Test support: automation objects of the Application, DataSelector and
// Viewing classes for the test host (and the in-process tests). They are
// built on the common automation object; their members answer what the
// tests look for: the server's flags through ICOMApp, the module objects,
// values handed back as they came, a failure with its last-error text, and
// events fired on request. Every other member answers E_NOTIMPL.
#pragma once

#include "lumivue/automation/comobject.h"

#include "common/services/lvcomcommandhandler.h"

#include <string>
#include <vector>

namespace NTest {

// A test object whose events a test fires.
class CTestEventSource {
public:
    virtual std::vector<SLVFired> FireForTest(const wchar_t* event, const std::vector<CComVariant>& args) = 0;
    virtual IUnknown* Unknown() = 0;

protected:
    ~CTestEventSource() = default;
};

// The test objects now alive, in the order they were made.
std::vector<CTestEventSource*> LiveEventSources();
// Fires the named event on every live test object whose class has it, the
// arguments numbers where they read as one, else texts. One line an object
// of what each connection point answered and what the event reports back:
// "<event> <interface>=0x<hr> ... -> <true|false>".
std::vector<std::string> FireOnLiveObjects(const std::wstring& event, const std::vector<std::wstring>& args);

// The creators the test host gives the object map.
HRESULT CreateTestApplication(REFIID iid, void** object);
HRESULT CreateTestViewing(REFIID iid, void** object);
HRESULT CreateTestDataSelector(REFIID iid, void** object);

} // namespace NTest
