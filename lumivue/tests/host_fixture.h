// Test support: the program's side of the module protocol as the start-up
// puts it together (the registry with the module manager, the event
// dispatcher and both faces of the system information under ids 2 to 5),
// made afresh for each test over a private registry, with the log in a file
// of the test's own.
#pragma once

#include "lumivue/eventdispatcher.h"
#include "lumivue/hostsysteminfo.h"
#include "lumivue/interfacemgr.h"
#include "lumivue/moduleinfo.h"

#include "registry_fixture.h"
#include "testsupport/logcapture.h"

#include <memory>
#include <string>
#include <vector>

namespace NTest {

struct CHost {
    CHost() {
        registry.RegisterInterface(QI_MODULE_INFO, &modules);
        registry.RegisterInterface(QI_EVENT_DISPATCHER, &dispatcher);
        registry.RegisterInterface(QI_SYSTEM_INFO, system.GetInfo());
        registry.RegisterInterface(QI_SET_SYSTEM_INFO, system.GetSetter());
    }

    CInterfaceMgr registry;
    CHostSystemInfo system{&registry};
    CEventDispatcher dispatcher{&registry};
    CModuleInfo modules{&registry, &system};
};

class CHostTest : public CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogCapture>(m_dir / "host.log");
        m_host = std::make_unique<CHost>();
    }
    void TearDown() override {
        m_host.reset();
        m_log.reset();
        CRegistryTest::TearDown();
    }
    std::vector<std::string> Logged(int id) const { return m_log->Logged(id); }

    std::unique_ptr<CLogCapture> m_log;
    std::unique_ptr<CHost> m_host;
};

} // namespace NTest
