#include "common/services/popupmenuexclude.h"

#include "basecraft/gkey.h"
#include "common/services/commonmoduleinfo.h"
#include "platform/ui/menu.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace {

constexpr unsigned long kSubmenuId = 0xFFFFFFFF;

CString ExcludeValueName(EModuleOrigin module, EMenuOrigin menu) {
    CString name;
    name.Format(L"PopupmenuExclude_%d_%d", static_cast<int>(module), static_cast<int>(menu));
    return name;
}

CString ItemText(const CMenu* popup, int position) {
    CString text;
    popup->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION, -1);
    text.Remove(L'&');
    return text;
}

} // namespace

namespace NLVPopupmenuExclude {

CString FormatEntry(unsigned long id, const CString& text) {
    std::wstring entry = std::to_wstring(id) + L'"';
    // A backslash is escaped as well as the quote, so that a text ending in
    // one reads back as it was written.
    for (const wchar_t ch : std::wstring(text.GetString())) {
        if (ch == L'"' || ch == L'\\') entry += L'\\';
        entry += ch;
    }
    entry += L'"';
    return CString(entry.c_str());
}

bool ParseEntry(const CString& entry, unsigned long* id, CString* text) {
    const std::wstring s = entry.GetString();
    std::size_t at = 0;
    while (at < s.size() && std::iswspace(s[at])) ++at;
    if (at == s.size() || !std::iswdigit(s[at])) return false;
    unsigned long long value = 0;
    for (; at < s.size() && std::iswdigit(s[at]); ++at) {
        value = value * 10 + static_cast<unsigned>(s[at] - L'0');
        if (value > 0xFFFFFFFFULL) return false;
    }
    while (at < s.size() && std::iswspace(s[at])) ++at;
    std::wstring out;
    if (at < s.size() && (s[at] == L'"' || s[at] == L'\'')) {
        const wchar_t quote = s[at++];
        for (; at < s.size() && s[at] != quote; ++at) {
            if (s[at] == L'\\' && at + 1 < s.size()) ++at;
            out += s[at];
        }
    } else {
        for (; at < s.size() && !std::iswspace(s[at]); ++at) out += s[at];
    }
    *id = static_cast<unsigned long>(value);
    *text = CString(out.c_str());
    return true;
}

} // namespace NLVPopupmenuExclude

void GetPopupmenuItems(EModuleOrigin module, EMenuOrigin menu, RG<unsigned long>* ids, RG<CString>* texts) {
    if (!g_pEventDispatcher) return;
    CMenu popup;
    popup.CreatePopupMenu();
    // Unfiltered, so that the list holds every command of every module.
    g_pEventDispatcher->OnInitPopupMenu(module, menu, &popup, nullptr, false);
    for (int position = 0; position < popup.GetMenuItemCount(); ++position) {
        const UINT id = popup.GetMenuItemID(position);
        if (id == 0) continue; // a separator
        ids->Add(id);
        texts->Add(ItemText(&popup, position));
    }
}

void GetPopupmenuExcludes(EModuleOrigin module, EMenuOrigin menu, RG<unsigned long>* ids, RG<CString>* texts) {
    RG<CString> entries;
    CCommonModuleInfo::Instance()->GetKeyUser().GetTagRGCString(&entries, ExcludeValueName(module, menu), L"", true);
    for (int i = 0; i < entries.GetSize(); ++i) {
        unsigned long id = 0;
        CString text;
        if (!NLVPopupmenuExclude::ParseEntry(entries[i], &id, &text)) continue;
        ids->Add(id);
        texts->Add(text);
    }
}

bool SetPopupmenuExcludes(EModuleOrigin module, EMenuOrigin menu, const RG<unsigned long>& ids,
                          const RG<CString>& texts) {
    RG<CString> entries;
    for (int i = 0; i < ids.GetSize(); ++i)
        entries.Add(NLVPopupmenuExclude::FormatEntry(ids[i], i < texts.GetSize() ? texts[i] : CString()));
    return CCommonModuleInfo::Instance()->GetKeyUser().SetTagRGCString(ExcludeValueName(module, menu), entries);
}

void DoPopupmenuExclude(EModuleOrigin module, EMenuOrigin menu, CMenu* popup) {
    if (!popup) return;
    RG<unsigned long> ids;
    RG<CString> texts;
    GetPopupmenuExcludes(module, menu, &ids, &texts);
    if (ids.GetSize() == 0) return;
    const auto excludedId = [&](unsigned long id) {
        for (int i = 0; i < ids.GetSize(); ++i)
            if (ids[i] == id) return true;
        return false;
    };
    const auto excludedText = [&](const CString& part) {
        for (int i = 0; i < texts.GetSize(); ++i)
            if (texts[i] == part) return true;
        return false;
    };
    // From the last item, so that a removal leaves the positions still to come.
    for (int position = popup->GetMenuItemCount() - 1; position >= 0; --position) {
        const UINT id = popup->GetMenuItemID(position);
        bool excluded = false;
        if (id == kSubmenuId) {
            const std::wstring text = ItemText(popup, position).GetString();
            std::size_t start = 0;
            while (!excluded) {
                const std::size_t end = text.find(L'\r', start);
                excluded = excludedText(CString(text.substr(start, end - start).c_str()));
                if (end == std::wstring::npos) break;
                start = end + 1;
            }
        } else if (id != 0) {
            excluded = excludedId(id);
        }
        // Deleted rather than removed: a removed submenu would be left to nobody.
        if (excluded) popup->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    }
}
