// Test support for dialogs over Qt's offscreen platform (two screens side
// by side): the Qt backend installed, the English texts of the library in
// front of the resource chain, and a timer that acts on the first dialog
// that shows while a modal loop runs.
#pragma once

#include "monitor_fixture.h"
#include "qt_offscreen.h"

#include "basecraft/guserinfo.h"
#include "basecraft/winappbase.h"
#include "platform/module.h"
#include "platform/ui/dialog.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "widgetry/resourcemanager.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

// The visible dialog of the base (it carries "ID"; of the template when one is named), or null.
inline CDialog* ShownDialog(UINT templateId = 0) {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        void* id = w->GetProp(L"ID");
        if (id && w->IsWindowVisible() && (!templateId || reinterpret_cast<std::uintptr_t>(id) == templateId))
            return static_cast<CDialog*>(w);
    }
    return nullptr;
}

class CQtDialogTest : public CMonitorTest {
protected:
    void SetUp() override {
        CMonitorTest::SetUp();
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        CString error;
        m_english = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / "Widgetry_en-us.lvlang").string()), &error);
        ASSERT_TRUE(m_english) << error.ToUtf8();
        NUi::AddResourceBundle(m_english);
    }
    void TearDown() override {
        m_timer.stop();
        if (m_english) NUi::RemoveResourceBundle(m_english.get());
        Reset();
        NUi::RemoveQtBackend();
        CGUserInfo::Instance()->SetLanguage(m_language);
        CMonitorTest::TearDown();
    }
    // Runs the action on the first dialog (of the template, when one is named) that shows (once);
    // with ready, once that holds too.
    void WhenShown(std::function<void(CDialog*)> action, std::function<bool()> ready = nullptr, UINT templateId = 0) {
        m_acted = false;
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, action, ready, templateId] {
            CDialog* box = ShownDialog(templateId);
            if (!box || (ready && !ready())) return;
            m_timer.stop();
            m_acted = true;
            action(box);
        });
        m_timer.start(10);
    }
    // Runs the steps one per timer tick; a step returns false to be tried
    // again at the next tick.
    void Steps(std::vector<std::function<bool()>> steps) {
        m_steps = std::move(steps);
        m_step = 0;
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_step >= m_steps.size()) return;
            const std::size_t now = m_step;
            if (m_steps[now]()) m_step = now + 1;
        });
        m_timer.start(20);
    }
    std::string Sql(const std::string& query) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \"" + query + "\"", &out), 0) << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // The foundation's application: posted messages (command updates) reach their observers.
    CGWinAppBase m_app{L"Lumivue dialogs"};
    CString m_language = CGUserInfo::Instance()->GetLanguage();
    std::shared_ptr<const NUi::CResourceBundle> m_english;
    QTimer m_timer;
    bool m_acted = false;
    std::vector<std::function<bool()>> m_steps;
    std::size_t m_step = 0;
};

} // namespace NTest
