#include "tagstream/charsetinfo.h"

#include "basecraft/strutil.h"
#include "tagstream/charset.h"

#include <cwchar>

namespace NDcm {

namespace {

// The IR number of a defined term: "ISO_IR n", "ISO 2022 IR n", "GB18030"; 6 otherwise.
int IRFromTerm(CString term) {
    term.Trim();
    int ir = 0;
    if (std::swscanf(term.GetString(), L"ISO_IR %d", &ir) == 1) return ir;
    if (std::swscanf(term.GetString(), L"ISO 2022 IR %d", &ir) == 1) return ir;
    if (term == L"GB18030" || term == L"GBK") return 18030;
    return 6;
}

} // namespace

void CCharsetInfo::FromString(const CString& text) {
    RG<CString> pieces;
    NGStrUtil::Split(&pieces, text, L"\\");
    m_terms.RemoveAll();
    for (int i = 0; i < pieces.GetSize(); ++i) {
        CString term = pieces[i];
        term.Trim();
        if (term.IsEmpty() && i != 0) continue;
        AddCharset(term);
    }
}

CString CCharsetInfo::ToString() const { return NGStrUtil::Join(m_terms, L"\\"); }

void CCharsetInfo::AddCharset(const CString& term) {
    for (const CString& t : m_terms)
        if (t == term) return;
    m_terms.Add(term);
}

void CCharsetInfo::Merge(const CCharsetInfo& other) {
    for (const CString& t : other.m_terms) AddCharset(t);
}

std::string CCharsetInfo::ConvertStringToMultiByte(const CString& text, bool, bool) const {
    const CCharset* charset = CCharset::GetInstance(m_terms.IsEmpty() ? 6 : IRFromTerm(m_terms[0]));
    if (!charset) charset = CCharset::GetInstance(6);
    RG<char> bytes;
    if (!charset || !charset->EncodeString(&bytes, text)) {
        bytes.RemoveAll();
        for (int i = 0; i < text.GetLength(); ++i)
            if (!charset || !charset->EncodeChar(&bytes, text[i])) bytes.Add('?');
    }
    return std::string(bytes.GetData(), static_cast<std::size_t>(bytes.GetSize()));
}

} // namespace NDcm
