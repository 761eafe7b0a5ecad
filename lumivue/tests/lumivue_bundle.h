// Test support: the program's English bundle in front of the resource chain
// for as long as the object lives (the program registers its bundles
// itself; a test program is not the program).
#pragma once

#include "platform/module.h"
#include "platform/ui/resources.h"
#include "widgetry/resourcemanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace NTest {

class CLumivueBundle {
public:
    // The bundle lies beside the libraries the test program links.
    CLumivueBundle() {
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        CString error;
        m_bundle = NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / "Lumivue_en-us.lvlang").string()),
                                              &error);
        EXPECT_TRUE(m_bundle) << error.ToUtf8();
        if (m_bundle) NUi::AddResourceBundle(m_bundle);
    }
    ~CLumivueBundle() {
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
    }
    CLumivueBundle(const CLumivueBundle&) = delete;
    CLumivueBundle& operator=(const CLumivueBundle&) = delete;

private:
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
};

} // namespace NTest
