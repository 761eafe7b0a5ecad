// Test support: what the test modules tell the loader tests. A test
// registers its recorder under a service id of its own; each test module's
// entry reports through it which module key its id opens, the id, the host
// and the flag pointer it was given.
#pragma once

#include "common/services/moduleprotocol.h"
#include "platform/cstring.h"

namespace NTest {

inline constexpr EQueryInterface QI_TEST_RECORDER = static_cast<EQueryInterface>(30);

class IModuleRecorder : public IGUnknown {
public:
    virtual void Entered(const CString& keyName, int moduleId, IGUnknown* host, bool* upgraded) = 0;
};

} // namespace NTest
