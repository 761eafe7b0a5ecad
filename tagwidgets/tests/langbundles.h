// Loads language bundles from beside the libraries, as the dialog and control tests need their templates and
// texts: US English of Widgetry and TagWidgets, or the bundles a test names.
#pragma once

#include "platform/module.h"
#include "platform/ui/resources.h"
#include "widgetry/resourcemanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <vector>

namespace NTagWidgetsTest {

using BundleList = std::vector<std::shared_ptr<const NUi::CResourceBundle>>;

inline void AddBundles(BundleList& bundles, std::initializer_list<const char*> names) {
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)).ToUtf8();
    for (const char* name : names) {
        CString error;
        auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / name).string()), &error);
        ASSERT_TRUE(bundle) << error.ToUtf8();
        NUi::AddResourceBundle(bundle);
        bundles.push_back(bundle);
    }
}

inline void AddEnUsBundles(BundleList& bundles) {
    AddBundles(bundles, {"Widgetry_en-us.lvlang", "TagWidgets_en-us.lvlang"});
}

inline void RemoveBundles(BundleList& bundles) {
    for (const auto& bundle : bundles) NUi::RemoveResourceBundle(bundle.get());
    bundles.clear();
}

} // namespace NTagWidgetsTest
