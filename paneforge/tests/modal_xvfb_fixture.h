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

#include <chrono>
#include <functional>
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

    // A step of a modal run: once ready holds, act runs (on the timer's tick).
    struct SModalStep {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Runs the modal call while the steps drive it, one after the other; a
    // run that stalls for a minute fails and is ended by stalled.
    INT_PTR RunModalSteps(const std::function<INT_PTR()>& run, std::vector<SModalStep> steps,
                          const std::function<void()>& stalled) {
        auto next = std::make_shared<std::size_t>(0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject::connect(&m_timer, &QTimer::timeout, [&, next, deadline] {
            if (std::chrono::steady_clock::now() > deadline) {
                m_timer.stop();
                ADD_FAILURE() << "the dialog stalled at step " << *next;
                stalled();
                return;
            }
            if (*next >= steps.size() || !steps[*next].ready()) return;
            steps[(*next)++].act();
        });
        m_timer.start(100);
        const INT_PTR result = run();
        m_timer.stop();
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        EXPECT_EQ(*next, steps.size()) << "steps done";
        return result;
    }

    CGWinAppBase m_app{L"Lumivue dialogs"};
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    QTimer m_timer;
};

} // namespace NTest
