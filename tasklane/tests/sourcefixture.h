// Test fixture of the source clients: a configuration store of the test's
// own whose database pipe ("Services", "DatabaseClientInterface") is the
// test's, and an authenticated user.
#pragma once

#include "basecraft/gkey.h"
#include "svcbridge/tests/registryroot.h"
#include "tasklane/tests/sourcetesting.h"

namespace NSourceTest {

class CSourceFixture : public CServiceRegistryTest {
protected:
    explicit CSourceFixture(const CString& pipe) : m_pipe(pipe) {}
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        ASSERT_TRUE(m_user.ok);
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", m_pipe));
    }

    // The workstation's own AE title towards DICOM peers.
    static void SetOwnAETitle(const wchar_t* title) {
        CGKey dicom;
        ASSERT_TRUE(dicom.OpenVestral(L"DICOM", true));
        ASSERT_TRUE(dicom.SetTagCString(L"AETitle", title));
    }

    const CString m_pipe;
    CLoggedOn m_user;
};

} // namespace NSourceTest
