// A module library of the loader tests. Built once for each way a module
// may end its start: ready (1), refusing (0), throwing a wide text,
// throwing anything else, and without an entry at all. Each entry reports
// to the test's recorder first.
#include "basecraft/gkey.h"
#include "common/services/moduleprotocol.h"
#include "modulerecorder.h"

#ifndef LV_TEST_MODULE_NO_ENTRY

extern "C" __attribute__((visibility("default"))) int InitLVModule(int moduleId, IGUnknown* host, bool* upgraded) {
    auto* recorder = static_cast<NTest::IModuleRecorder*>(host->QueryInterface(NTest::QI_TEST_RECORDER));
    auto* modules = dynamic_cast<ILVModuleInfo_01*>(host->QueryInterface(QI_MODULE_INFO));
    if (!recorder || !modules) return 0;
    recorder->Entered(modules->GetKeyModu(moduleId).GetName(true), moduleId, host, upgraded);
#if defined(LV_TEST_MODULE_REFUSES)
    return 0;
#elif defined(LV_TEST_MODULE_THROWS_TEXT)
    throw L"no licence for this workstation";
#elif defined(LV_TEST_MODULE_THROWS_OTHER)
    throw 42;
#else
    return 1;
#endif
}

#else

// Something else is exported, so the library is a sound one.
extern "C" __attribute__((visibility("default"))) int InitSomethingElse() { return 1; }

#endif
