// Test support for viewport commands: a CCmdUI that records what an update
// pass sets, and an authority whose user may view studies and nothing else.
#pragma once

#include "authority/noauthority.h"
#include "platform/cstring.h"
#include "platform/permgate/permgate.h"
#include "platform/ui/cmdtarget.h"

#include <memory>
#include <vector>

namespace NTest {

class CProbeCmdUI : public CCmdUI {
public:
    explicit CProbeCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetCheck(int check) override { checked = check != 0; }
    void SetRadio(BOOL on) override { radio = on != FALSE; }
    void SetText(const wchar_t*) override {}
    bool enabled = true, checked = false, radio = false;
};

// A user who may view studies but neither export nor change them.
class CViewerOnly : public IPrincipal {
public:
    const IIdentity* GetIdentity() const override { return &m_identity; }
    bool IsAuthenticated() const override { return true; }
    bool IsInRole(const std::vector<CString>& roles) const override {
        for (const CString& role : roles)
            if (role == L"StudyViewer") return true;
        return false;
    }

private:
    CNoIdentity m_identity;
};

class CViewerOnlyAuthority : public CNoAuthority {
public:
    std::unique_ptr<IPrincipal> LogOn() override { return std::make_unique<CViewerOnly>(); }
};

} // namespace NTest
