// Test support for the editors: PaneForge's US English bundle loaded from
// beside the libraries, the entries of a list box, and a button press as its
// dialog receives it.
#pragma once

#include "platform/module.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "widgetry/resourcemanager.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace NEditorsTest {

// Null, with the reason in error, when the bundle cannot be loaded; in front of the chain otherwise.
inline std::shared_ptr<const NUi::CResourceBundle> AddPaneForgeBundle(CString* error) {
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)).ToUtf8();
    auto bundle =
        NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / "PaneForge_en-us.lvlang").string()), error);
    if (bundle) NUi::AddResourceBundle(bundle);
    return bundle;
}

inline std::vector<std::string> Entries(CWnd* dialog, int listId) {
    auto* list = static_cast<CListBox*>(dialog->GetDlgItem(listId));
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetText(i, text);
        out.push_back(text.ToUtf8());
    }
    return out;
}

inline void Press(CWnd* dialog, int id) {
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
}

} // namespace NEditorsTest
