// Test support of the reporting module's windows: its English language
// bundle, loaded from beside the libraries and added to the resources.
#pragma once

#include "platform/module.h"
#include "platform/ui/resources.h"
#include "widgetry/resourcemanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace NTest {

// Adds the bundle; the caller removes it (NUi::RemoveResourceBundle).
inline void AddReportsBundle(std::shared_ptr<const NUi::CResourceBundle>* bundle) {
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)).ToUtf8();
    CString error;
    *bundle =
        NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / "Reports_en-us.lvlang").string()), &error);
    ASSERT_TRUE(*bundle) << error.ToUtf8();
    NUi::AddResourceBundle(*bundle);
}

} // namespace NTest
