#include "basecraft/inifile.h"

#include "basecraft/exceptions.h"
#include "platform/cruntime.h"

#include <clocale>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// The profile functions hand out at most this many characters, terminator included.
constexpr int kValueBuffer = 260;

CString Decode(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return CString::FromUtf16LE(bytes.data() + 2, bytes.size() - 2);
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return CString::FromUtf8(std::string_view(bytes).substr(3));
    return CString::FromUtf8(bytes);
}

CString Trimmed(CString s) {
    s.Trim(L" \t");
    return s;
}

// The value of key in section, as the Windows profile functions find it:
// names compare without case, the first section and key of that name count,
// blanks around names and values go, and a value quoted at both ends loses
// its quotes. Lines starting with ";" are comments.
bool FindValue(const CString& path, const CString& section, const CString& key, CString* value) {
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::wstring text = Decode(bytes).Str();
    const CString wantedSection = Trimmed(section), wantedKey = Trimmed(key);

    bool inSection = false, sectionSeen = false;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        const CString line = Trimmed(CString(text.substr(pos, end - pos)));
        pos = end + 1;
        if (end < text.size() && text[end] == L'\r' && pos < text.size() && text[pos] == L'\n') ++pos;

        if (line.IsEmpty() || line[0] == L';') continue;
        if (line[0] == L'[') {
            if (sectionSeen && inSection) return false;
            const int close = line.Find(L']');
            const CString name = Trimmed(close < 0 ? line.Mid(1) : line.Mid(1, close - 1));
            inSection = name.CompareNoCase(wantedSection) == 0;
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        const int eq = line.Find(L'=');
        if (eq < 0 || Trimmed(line.Left(eq)).CompareNoCase(wantedKey) != 0) continue;
        CString v = Trimmed(line.Mid(eq + 1));
        if (v.GetLength() >= 2 && (v[0] == L'"' || v[0] == L'\'') && v[v.GetLength() - 1] == v[0])
            v = v.Mid(1, v.GetLength() - 2);
        *value = v;
        return true;
    }
    return false;
}

} // namespace

CString CIniFile::GetIniValueString(const CString& section, const CString& key) const {
    CString value;
    if (!FindValue(m_strPath, section, key, &value)) return CString();
    return value.Left(kValueBuffer - 1);
}

bool CIniFile::GetIniValueBool(const CString& section, const CString& key) const {
    const CString text = GetIniValueString(section, key);
    return text.CompareNoCase(L"true") == 0 || text.CompareNoCase(L"yes") == 0;
}

int CIniFile::GetIniValueInt(const CString& section, const CString& key) const {
    int value = 0;
    if (std::swscanf(GetIniValueString(section, key).GetString(), L"%d", &value) != 1) throw CIniFileParseException();
    return value;
}

double CIniFile::GetIniValueDouble(const CString& section, const CString& key) const {
    // As the scan "%lf" in the C locale: leading blanks skipped, the
    // leading number taken, a decimal point whatever the program's locale.
    const CString text = GetIniValueString(section, key);
    wchar_t* end = nullptr;
    const double value = NPlat::WideToDoubleC(text.GetString(), &end);
    if (end == text.GetString()) throw CIniFileParseException();
    return value;
}
