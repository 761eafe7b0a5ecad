/*
 * Moves one user-defined command between memory and its key. Read and Write handle the same five
 * values, and in both directions a plain yes/no flag stands for the command's save behaviour.
 */
#include "viewing/ui/oskeentry.h"

#include "basecraft/gkey.h"

namespace {

constexpr const wchar_t* kOeName = L"Name";
constexpr const wchar_t* kOeNextItem = L"NextItem";
constexpr const wchar_t* kOeSaveData = L"SaveData";
constexpr const wchar_t* kOeCurrentStatus = L"CurrentStatus";
constexpr const wchar_t* kOeNewStatus = L"NewStatus";

} // namespace

void COskeEntry::SetSaveData(bool save) {
    m_command.SetSaveBehaviour(save ? CSpecialCommand::SAVE_WITHOUT_ASKING : CSpecialCommand::SAVE_NONE);
}

bool COskeEntry::Read(const CGKey& key) {
    // The logging reads are not const; a copy is the same key.
    CGKey k(key);
    bool save = true;
    k.GetTagBool(&save, kOeSaveData);
    SetSaveData(save);
    CString name;
    if (!k.GetString(kOeName, &name, nullptr, 1)) return false;
    m_name = name;
    DWORD next = 0;
    if (!k.GetDWORD(kOeNextItem, &next, 0)) return false;
    RG<CString> statuses;
    if (!k.GetMultiString(kOeCurrentStatus, &statuses, nullptr, 1)) return false;
    CString newStatus;
    if (!k.GetString(kOeNewStatus, &newStatus, nullptr, 1)) return false;
    // Reached only when the required values were all read. The save flag and the name are replaced
    // earlier, so a failed read can leave those two new beside the old statuses and next item.
    m_command.SetCurrentStatuses(statuses);
    m_command.SetNewStatus(newStatus);
    m_nextItem = next;
    return true;
}

bool COskeEntry::Write(CGKey& key) const {
    RG<CString> statuses;
    m_command.GetCurrentStatuses(&statuses);
    // Any save behaviour other than SAVE_NONE is stored as 1, and Read turns that into
    // SAVE_WITHOUT_ASKING.
    return key.SetString(kOeName, m_name) && key.SetDWORD(kOeNextItem, m_nextItem) &&
           key.SetBOOL(kOeSaveData, GetSaveData() ? 1 : 0) && key.SetMultiString(kOeCurrentStatus, statuses) &&
           key.SetString(kOeNewStatus, m_command.GetNewStatus());
}
