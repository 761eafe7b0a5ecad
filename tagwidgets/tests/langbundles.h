// Loads the US English language bundles of Widgetry and TagWidgets from beside the libraries, as the dialog tests
// need their templates and texts.
#pragma once

#include "platform/module.h"
#include "platform/ui/resources.h"
#include "widgetry/resourcemanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace NTagWidgetsTest {

inline void AddEnUsBundles(std::vector<std::shared_ptr<const NUi::CResourceBundle>>& bundles) {
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)).ToUtf8();
    for (const char* name : {"Widgetry_en-us.lvlang", "TagWidgets_en-us.lvlang"}) {
        CString error;
        auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / name).string()), &error);
        ASSERT_TRUE(bundle) << error.ToUtf8();
        NUi::AddResourceBundle(bundle);
        bundles.push_back(bundle);
    }
}

} // namespace NTagWidgetsTest
