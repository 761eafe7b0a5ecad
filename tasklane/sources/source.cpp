/*
 * Turns a study source into its stored line, back again, and into display text, with the type word
 * in m_type deciding which fields count. GetString writes the fields in the order SetString reads
 * them, so a new type or field has to go into both, and into IsValid and GetDisplayString. Reading
 * splits at white space, so a field other than the PACS worklist name has to be one non-empty word
 * to come back unchanged. The host and pipe of a "Local" source come from NSource, not from the
 * stored text.
 */
#include "tasklane/sources/source.h"

#include "basecraft/logperfcounter_word.h"
#include "tasklane/sources/sourceutils.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

CString Decimal(unsigned int n) { return CString::FromUtf8(std::to_string(n)); }

// The worklist id and name of a stored "PACS" form: the second word and
// everything after the blanks that follow it. A form without a second
// word, or with a first or second word of 256 characters or more, has no
// id and the whole text as its name.
void ParsePacs(const CString& text, CString* id, CString* name) {
    const std::wstring& s = text.Str();
    auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f'; };
    std::size_t i = 0;
    // Each call moves the shared position i past one word, even a refused one, so the calls must
    // follow the text's order. "PACS 17  Chest room" gives the id "17" and the name "Chest room".
    auto word = [&](std::wstring* out) {
        while (i < s.size() && isBlank(s[i])) ++i;
        const std::size_t start = i;
        while (i < s.size() && !isBlank(s[i])) ++i;
        if (out) *out = s.substr(start, i - start);
        return i > start && i - start < 256;
    };
    std::wstring second;
    if (!word(nullptr) || !word(&second)) {
        id->Empty();
        *name = text;
        return;
    }
    while (i < s.size() && isBlank(s[i])) ++i;
    *id = CString(second);
    *name = CString(s.substr(i));
}

} // namespace

CSource::CSource() : m_type(L"Local"), m_pipe(NSource::GetDefaultPipename()) {}

// The member defaults are in place before SetString runs, which is why a text without a readable
// port ends with 104.
CSource::CSource(const CString& text) { SetString(text); }

CSource::CSource(const CString& pacsWorklistId, const CString& pacsWorklistName)
    : m_type(L"PACS"), m_pacsWlId(pacsWorklistId), m_pacsName(pacsWorklistName) {}

CSource::CSource(const CString& aeTitle, const CString& host, unsigned int port)
    : m_type(L"DICOM"), m_host(host), m_aeTitle(aeTitle), m_port(port) {}

// For "Local" m_host is ignored, even after SetHostname.
CString CSource::GetHostname() const { return m_type == L"Local" ? NSource::GetLocalHostname() : m_host; }

CString CSource::GetString() const {
    const CString b = L" ";
    if (m_type == L"Local") return m_type;
    if (m_type == L"KXS" || m_type == L"OSTREL_QR") return m_type + b + m_host + b + m_pipe;
    if (m_type == L"DICOM") return m_type + b + m_host + b + m_aeTitle + b + Decimal(m_port);
    if (m_type == L"Archeon") return m_type + b + m_host + b + m_id + b + m_aeTitle + b + Decimal(m_port);
    if (m_type == L"DICOM_VOLUME") return m_type + b + m_device;
    if (m_type == L"PACS") return m_type + b + m_pacsWlId + b + m_pacsName;
    return CString();
}

void CSource::SetString(const CString& text) {
    std::wistringstream in(text.Str());
    // A word missing at the end reads as empty; a port that does not read
    // leaves the port as it was.
    auto word = [&in](CString* out) {
        out->Empty();
        in >> *out;
    };
    auto port = [&in, this] {
        CString digits;
        in >> digits;
        const std::wstring& d = digits.Str();
        // At most ten digits keep stoull from overflowing, but 4294967296 has ten too, so the
        // range is checked again before the cast. A sign fails the digit test.
        if (d.empty() || d.size() > 10 || d.find_first_not_of(L"0123456789") != std::wstring::npos) return;
        const unsigned long long value = std::stoull(d);
        if (value <= 0xFFFFFFFFull) m_port = static_cast<unsigned int>(value);
    };
    word(&m_type);
    // An unknown type word also takes the next word as its host before the type is cleared below.
    // For the three types without a stored host, m_host is reset rather than kept.
    if (m_type != L"Local" && m_type != L"DICOM_VOLUME" && m_type != L"PACS")
        word(&m_host);
    else
        m_host.Empty();
    if (m_type == L"DICOM") {
        word(&m_aeTitle);
        port();
    } else if (m_type == L"Archeon") {
        word(&m_id);
        word(&m_aeTitle);
        port();
    } else if (m_type == L"Local") {
        // A stored "Local" carries no pipe: the configured one is meant.
        m_pipe = NSource::GetDefaultPipename();
    } else if (m_type == L"KXS" || m_type == L"OSTREL_QR") {
        word(&m_pipe);
    } else if (m_type == L"DICOM_VOLUME") {
        word(&m_device);
    } else if (m_type == L"PACS") {
        // Starts again from the whole text, because the stream would cut the name at its first
        // blank.
        ParsePacs(text, &m_pacsWlId, &m_pacsName);
    } else {
        m_type.Empty();
    }
}

CString CSource::GetDisplayString() const {
    const CString b = L" ";
    if (m_type == L"Local") return m_type;
    if (m_type == L"DICOM_VOLUME") return m_type + b + m_device;
    if (m_type == L"DICOM") return m_type + b + m_aeTitle + b + Decimal(m_port);
    if (m_type == L"Archeon") return m_type + b + m_id + b + m_aeTitle + b + Decimal(m_port);
    if (m_type == L"KXS" || m_type == L"OSTREL_QR") return m_type + b + m_pipe;
    if (m_type == L"PACS") return m_type + b + m_pacsName;
    // Reached only with an empty or unknown type; a typeless source shows as a blank and its host.
    return m_type + b + GetHostname();
}

// The stored text "PACS" alone fails here: ParsePacs leaves its id empty and puts the whole text
// in the name.
bool CSource::IsValid() const {
    if (m_type == L"DICOM" || m_type == L"Archeon") return !m_host.IsEmpty() && !m_aeTitle.IsEmpty() && m_port != 0;
    if (m_type == L"Local") return !m_pipe.IsEmpty();
    if (m_type == L"KXS" || m_type == L"OSTREL_QR") return !m_host.IsEmpty() && !m_pipe.IsEmpty();
    if (m_type == L"DICOM_VOLUME") return !m_device.IsEmpty();
    if (m_type == L"PACS") return !m_pacsWlId.IsEmpty();
    return false;
}
