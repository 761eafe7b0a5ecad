// Test support: PaneForge's English bundle in front of the resource chain
// for as long as the object lives, and the texts of a shown message box.
#pragma once

#include "platform/module.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "widgetry/resourcemanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace NTest {

class CPaneForgeBundle {
public:
    // The bundle beside the libraries of the test program.
    CPaneForgeBundle() {
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        CString error;
        m_bundle = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / "PaneForge_en-us.lvlang").string()), &error);
        EXPECT_TRUE(m_bundle) << error.ToUtf8();
        if (m_bundle) NUi::AddResourceBundle(m_bundle);
    }
    ~CPaneForgeBundle() {
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
    }
    CPaneForgeBundle(const CPaneForgeBundle&) = delete;
    CPaneForgeBundle& operator=(const CPaneForgeBundle&) = delete;
    bool IsLoaded() const { return m_bundle != nullptr; }

private:
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
};

inline std::string WindowTextOf(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

// The visible message box (its text is control 1001), or null.
inline CWnd* VisibleMessageBox() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001)) return w;
    return nullptr;
}

// "caption: text" of a message box.
inline std::string MessageBoxText(CWnd* box) { return WindowTextOf(box) + ": " + WindowTextOf(box->GetDlgItem(1001)); }

} // namespace NTest
