// A fixture for modal dialogs on a real X display (Xvfb) driven by xdotool:
// a temporary registry, the Qt window layer, the English bundles of the
// libraries and PaneForge, and a timer whose ticks drive the dialog's steps.
#pragma once

#include "../../tagwidgets/tests/langbundles.h"
#include "basecraft/winappbase.h"
#include "editors_fixture.h"
#include "platform/ui/qtbackend.h"
#include "registry_fixture.h"
#include "testsupport/uipump.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace NTest {

class CModalOnX : public CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        ASSERT_EQ(NTest::Run("command -v xdotool >/dev/null"), 0) << "xdotool is needed: scripts/deps.sh installs it";
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        NTagWidgetsTest::AddEnUsBundles(m_bundles);
        CString error;
        auto bundle = NEditorsTest::AddPaneForgeBundle(&error);
        ASSERT_TRUE(bundle) << error.ToUtf8();
        m_bundles.push_back(bundle);
    }
    void TearDown() override {
        m_timer.stop();
        for (auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        NUi::RemoveQtBackend();
        CRegistryTest::TearDown();
    }

    CGWinAppBase m_app{L"Lumivue dialogs"};
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    QTimer m_timer;
};

} // namespace NTest
