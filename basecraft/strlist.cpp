// Joining and splitting lists of texts. A file of its own, so that a
// deliverable that does not link the foundation library can compile it in.
#include "basecraft/strutil.h"

#include <string>
#include <string_view>

namespace NGStrUtil {

CString Join(const RG<CString>& items, const wchar_t* separator) {
    std::wstring out;
    for (int i = 0; i < items.GetSize(); ++i) {
        if (i > 0 && separator) out += separator;
        out += items[i].Str();
    }
    return CString(std::move(out));
}

CString JoinTrimmed(const RG<CString>& items, const wchar_t* separator) {
    std::wstring out;
    for (int i = 0; i < items.GetSize(); ++i) {
        if (i > 0 && separator) out += separator;
        const std::wstring& s = items[i].Str();
        const auto first = s.find_first_not_of(L' ');
        if (first != std::wstring::npos) out.append(s, first, s.find_last_not_of(L' ') - first + 1);
    }
    return CString(std::move(out));
}

void Split(RG<CString>* out, CString text, const wchar_t* separator) {
    out->RemoveAll();
    if (text.IsEmpty()) return;
    const std::wstring_view sep(separator ? separator : L"");
    const std::wstring& s = text.Str();
    if (sep.empty()) {
        out->Add(text);
        return;
    }
    std::size_t pos = 0;
    for (;;) {
        const auto hit = s.find(sep, pos);
        if (hit == std::wstring::npos) break;
        out->Add(CString(s.substr(pos, hit - pos)));
        pos = hit + sep.size();
    }
    out->Add(CString(s.substr(pos)));
}

} // namespace NGStrUtil
