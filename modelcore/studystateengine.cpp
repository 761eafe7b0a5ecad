#include "modelcore/studystateengine.h"

#include "basecraft/gkey.h"
#include "modelcore/modellog.h"

#include <algorithm>

namespace {

const wchar_t kStatesKey[] = L"StudyStatuses\\DICOM";

bool AllDigits(const CString& name) {
    if (name.IsEmpty()) return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] < L'0' || name[i] > L'9') return false;
    return true;
}

// The digits without leading zeros ("0" for none).
CString Significant(const CString& digits) {
    int first = 0;
    while (first < digits.GetLength() - 1 && digits[first] == L'0') ++first;
    return digits.Mid(first);
}

void Log(NGEventLog::EKind kind, int id, const wchar_t* text) {
    NModelLog::Log(kind, id, [&] { return NGEventLog::CMessage(text); });
}

template <class... A>
void Log(NGEventLog::EKind kind, int id, const wchar_t* text, const A&... args) {
    NModelLog::Log(kind, id, [&] {
        NGEventLog::CMessage message(text);
        ((message << args), ...);
        return message;
    });
}

} // namespace

CDStudyStateEngine& CDStudyStateEngine::Instance() {
    // Made and loaded by the first caller; others wait for it.
    static const std::unique_ptr<CDStudyStateEngine> engine = [] {
        auto made = std::make_unique<CDStudyStateEngine>();
        made->Load();
        return made;
    }();
    return *engine;
}

bool CDStudyStateEngine::NameLess(const CString& a, const CString& b) {
    // Names of digits come first, so that the order stays total when both
    // kinds of name are mixed ("2" < "10" by number, "10" < "1x" and
    // "1x" < "2" by text would go round in a circle).
    const bool numberA = AllDigits(a), numberB = AllDigits(b);
    if (numberA != numberB) return numberA;
    if (numberA) {
        const CString x = Significant(a), y = Significant(b);
        if (x.GetLength() != y.GetLength()) return x.GetLength() < y.GetLength();
        const int byNumber = x.Compare(y);
        if (byNumber != 0) return byNumber < 0;
    }
    return a.Compare(b) < 0;
}

void CDStudyStateEngine::Load() {
    m_states.RemoveAll();
    CGKey key;
    if (!key.OpenVestral(kStatesKey, true)) {
        Log(NGEventLog::Error, 10244, L"Could not initialize Study State Engine");
        return;
    }
    RG<CString> names;
    if (!key.EnumTags(&names) || names.GetSize() == 0) {
        Log(NGEventLog::Warning, 10245, L"Study State Engine: No Study statuses defined");
        return;
    }
    std::vector<CString> sorted(names.begin(), names.end());
    std::stable_sort(sorted.begin(), sorted.end(), NameLess);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        CString text;
        if (!key.GetTagCString(&text, sorted[i], true)) {
            Log(NGEventLog::Error, 10247, L"Initialize study state engine: Study state could not be read: %1",
                sorted[i]);
            continue;
        }
        // What follows a backslash describes the state.
        const int cut = text.Find(L'\\');
        if (cut >= 0) text = text.Left(cut);
        text.Trim();
        if (i == 0) {
            if (!text.IsEmpty()) m_states.Add(CString());
            m_states.Add(text);
        } else if (text.IsEmpty()) {
            Log(NGEventLog::Error, 10246, L"Empty internal status is only allowed as the first status");
        } else {
            m_states.Add(text);
        }
    }
}

bool CDStudyStateEngine::SetPermissions(int module, const CGKey& moduleKey, bool setBack) {
    if (Find(module)) {
        Log(NGEventLog::Error, 10254, L"State engine Set permission: Module %1 has already set its permissions",
            module);
        return false;
    }
    CGKey key;
    if (!key.Open(moduleKey, kStatesKey, true)) {
        Log(NGEventLog::Error, 10255,
            L"State engine Set permission: Module %1: could not open subkey for permitted study states", module);
        return false;
    }
    RG<CString> names;
    if (!key.EnumTags(&names)) {
        Log(NGEventLog::Error, 10256,
            L"State engine Set permission: Module %1: could not enumerate tags for permitted study states", module);
        return false;
    }
    auto record = std::make_unique<CDStudyStatePermission>();
    record->m_module = module;
    record->m_setBack = setBack;
    CDStudyStatePermission* permission = record.get();
    m_permissions.push_back(std::move(record));
    for (const CString& name : names) {
        CString state;
        if (!key.GetTagCString(&state, name, true)) {
            Log(NGEventLog::Error, 10257,
                L"State engine Set permission: Module %1: could not find study state string in value %2", module, name);
        } else if (IndexOf(state) < 0) {
            Log(NGEventLog::Error, 10258,
                L"State engine Set permission: Module %1: permitted study state '%2' is not a valid study state",
                module, state);
        } else {
            permission->m_states.Add(state);
        }
    }
    return true;
}

const CDStudyStatePermission* CDStudyStateEngine::Find(int module) const {
    for (const auto& record : m_permissions)
        if (record->m_module == module) return record.get();
    return nullptr;
}

int CDStudyStateEngine::IndexOf(const CString& state) const {
    for (int i = 0; i < m_states.GetSize(); ++i)
        if (m_states[i] == state) return i;
    return -1;
}

bool CDStudyStateEngine::IsPermitted(int module, const CString& state) const {
    const CDStudyStatePermission* record = Find(module);
    if (!record) {
        Log(NGEventLog::Error, 10259, L"State engine Is Permitted: Module %1: was not registered", module);
        return false;
    }
    return std::find(record->m_states.begin(), record->m_states.end(), state) != record->m_states.end();
}

bool CDStudyStateEngine::IsSetBackAllowed(int module) const {
    const CDStudyStatePermission* record = Find(module);
    if (!record) {
        Log(NGEventLog::Error, 10260, L"State engine Is Set Back allowed: Module %1: was not registered", module);
        return false;
    }
    return record->m_setBack;
}

bool CDStudyStateEngine::IsAllowed(const CString& from, const CString& to, int module) const {
    if (from == to) {
        Log(NGEventLog::Information, 10249, L"Study State engine (IsAllowed): StudyState wasn't changed: %1", from);
        return true;
    }
    if (!IsPermitted(module, to)) {
        Log(NGEventLog::Information, 10250,
            L"Study State engine (IsAllowed): Set state Request denied (no permission): %1->%2", from, to);
        return false;
    }
    const CDStudyStatePermission* record = Find(module);
    if (record && record->m_setBack) return true;
    const int fromIndex = IndexOf(from);
    if (fromIndex < 0) Log(NGEventLog::Warning, 10251, L"Study State engine: state '%1' not found, but allowed", from);
    const int toIndex = IndexOf(to);
    if (toIndex < 0) {
        Log(NGEventLog::Error, 10252, L"Study State engine error (IsAllowed): state '%1' not found", to);
        return false;
    }
    if (toIndex < fromIndex) {
        Log(NGEventLog::Information, 10253,
            L"Study State engine (IsAllowed): Set back state Request denied (no permission): %1->%2", from, to);
        return false;
    }
    return true;
}

bool CDStudyStateEngine::IsAuthorized(const CString& state) const {
    return m_states.GetSize() > 0 && m_states[m_states.GetSize() - 1] == state;
}

void CDStudyStateEngine::AppendPermitted(int module, RG<CString>* out) const {
    for (const CString& state : m_states)
        if (IsPermitted(module, state)) out->Add(state);
}

void CDStudyStateEngine::AppendModuleStates(int module, RG<CString>* out) const {
    if (module != -1) {
        AppendPermitted(module, out);
        return;
    }
    for (const CString& state : m_states) out->Add(state);
}

void CDStudyStateEngine::AppendWithCurrent(int module, const CString& current, RG<CString>* out) const {
    for (const CString& state : m_states)
        if (module == -1 || state == current || IsPermitted(module, state)) out->Add(state);
}

void CDStudyStateEngine::AppendForward(int module, const CString& current, RG<CString>* out) const {
    const int at = IndexOf(current);
    if (at < 0) {
        if (!current.IsEmpty())
            Log(NGEventLog::Warning, 10248,
                L"Study State engine: All Available states returned, because state '%1' doesn't exist", current);
        AppendPermitted(module, out);
        return;
    }
    out->Add(current);
    for (int i = at + 1; i < m_states.GetSize(); ++i)
        if (IsPermitted(module, m_states[i])) out->Add(m_states[i]);
}
