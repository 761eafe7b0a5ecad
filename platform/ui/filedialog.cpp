/*
 * Runs the file dialog through the backend: DoModal checks the start path, packs the constructor's
 * settings into a CFileChoice and takes the chosen path back from the same struct. m_strPath is
 * both the initial name and the result, which GetFileName and GetFileExt split on demand. The
 * error code is kept per thread, so it must be asked for on the thread that ran the dialog.
 */
#include "platform/ui/filedialog.h"

#include "platform/ui/backend.h"
#include "platform/ui/wnd.h"

namespace {

thread_local DWORD t_lastError = 0;

// A name the file system cannot take: characters no file name may hold on
// the systems the settings travel between, or control characters.
bool IsInvalidFileName(const CString& path) {
    // The whole path is tested, so separators and colons must pass.
    for (wchar_t c : path.Str())
        if (c < 0x20 || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*') return true;
    return false;
}

// "Description|patterns|..." into pairs; a lone description lists every file.
std::vector<std::pair<CString, CString>> SplitFilter(const CString& filter) {
    std::vector<std::pair<CString, CString>> pairs;
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t c : filter.Str()) {
        if (c == L'|') {
            // Empty parts are kept, because pairs are formed by position.
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // "Text|*.txt|" and "Text|*.txt" both give two parts.
    if (!part.empty()) parts.push_back(part);
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        if (parts[i].empty()) continue;
        pairs.emplace_back(CString(parts[i]), CString(i + 1 < parts.size() ? parts[i + 1] : std::wstring()));
    }
    return pairs;
}

// A last part of wildcards ("profiles/*.xml") is a pattern to list, not a
// name: the dialog starts in its folder.
CString FileDialogStartOf(const CString& path) {
    const std::wstring& s = path.Str();
    const auto slash = s.find_last_of(L"/\\");
    const std::wstring leaf = slash == std::wstring::npos ? s : s.substr(slash + 1);
    if (leaf.find_first_of(L"*?") == std::wstring::npos) return path;
    return CString(slash == std::wstring::npos ? std::wstring() : s.substr(0, slash + 1));
}

} // namespace

DWORD CommDlgExtendedError() { return t_lastError; }

CFileDialog::CFileDialog(BOOL openFileDialog, const wchar_t* defaultExt, const wchar_t* fileName, DWORD flags,
                         const wchar_t* filter, CWnd* parent, DWORD, BOOL)
    : m_bOpen(openFileDialog != FALSE), m_strDefExt(defaultExt ? defaultExt : L""),
      m_strPath(fileName ? fileName : L""), m_strFilter(filter ? filter : L""), m_pParent(parent) {
    m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal() {
    t_lastError = 0;
    // Must come before the name check, which would refuse the wildcards. Those in a folder part
    // remain and are refused.
    m_strPath = FileDialogStartOf(m_strPath);
    if (IsInvalidFileName(m_strPath)) {
        t_lastError = FNERR_INVALIDFILENAME;
        return IDCANCEL;
    }
    NUi::IUiBackend* backend = NUi::GetBackend();
    // The error stays 0 here, as after a user's cancel.
    if (!backend) return IDCANCEL;
    NUi::CFileChoice choice;
    choice.open = m_bOpen;
    choice.title = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : CString();
    choice.path = m_strPath;
    choice.defaultExt = m_strDefExt;
    choice.filters = SplitFilter(m_strFilter);
    choice.mustExist = (m_ofn.Flags & OFN_FILEMUSTEXIST) != 0;
    // The default flags ask for the overwrite prompt even when opening, so the dialog's kind is
    // tested as well.
    choice.confirmOverwrite = !m_bOpen && (m_ofn.Flags & OFN_OVERWRITEPROMPT) != 0;
    if (!backend->ChooseFile(choice, m_pParent)) return IDCANCEL;
    m_strPath = choice.path;
    return IDOK;
}

CString CFileDialog::GetFileName() const {
    const std::wstring& s = m_strPath.Str();
    const auto slash = s.find_last_of(L"/\\");
    return CString(slash == std::wstring::npos ? s : s.substr(slash + 1));
}

CString CFileDialog::GetFileExt() const {
    const std::wstring name = GetFileName().Str();
    // Only the name is searched, so a dot in a folder does not count. "scan.tar.gz" gives "gz".
    const auto dot = name.rfind(L'.');
    return CString(dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1));
}
