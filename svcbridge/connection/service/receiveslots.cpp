/*
 * Hands out numbered empty files for incoming objects and renames the filled ones once they are
 * complete. Next gives out paths in the folder set by Open, Keep pairs a path with an object's
 * name in m_kept, and Settle renames those pairs and deletes what remains. SettleSlots does the
 * same from the directory alone, taking the names from the slots' notes, since m_kept does not
 * outlive the process.
 */
#include "svcbridge/connection/service/receiveslots.h"

#include "basecraft/eventlog.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/filemark.h"
#include "platform/filesync.h"
#include "svcbridge/connection/service/uidname.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace NCnService {

namespace {

namespace fs = std::filesystem;

constexpr int kLogSlotsNotNamed = 32709;
// Slots made at once: one sync of the folder names them all.
constexpr unsigned kSlotBatch = 32;
constexpr char kSlotExtension[] = ".slot";

fs::path SlotOsPath(const CString& path) { return fs::path(path.ToUtf8()); }
CString SlotFromOs(const fs::path& path) { return CString::FromUtf8(path.string()); }

CString SlotName(const CString& folder, unsigned n) {
    return folder + L"/" + CString::FromUtf8(std::to_string(n)) + CString::FromUtf8(kSlotExtension);
}

// The kept slots under their objects' names, in order, the folder synced.
bool NameInOrder(const CString& folder, const std::vector<std::pair<CString, CString>>& kept) {
    // Order matters when two slots carry the same name: the later rename must come last for its
    // object to be the one that stays.
    try {
        for (const auto& [slot, instance] : kept) CFile::Rename(slot, folder + L"/" + instance + L".dcm");
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return NPlat::SyncFolder(folder);
}

} // namespace

void CReceiveSlots::Open(const CString& folder) { m_folder = folder; }

CString CReceiveSlots::Next() {
    if (m_used == m_made) {
        try {
            // Numbers start at 1: the first call makes 1 to 32 and returns 1, and the 33rd call
            // makes 33 to 64.
            for (unsigned i = 1; i <= kSlotBatch; ++i) {
                CFile slot;
                if (!slot.Open(SlotName(m_folder, m_made + i), CFile::modeCreate | CFile::modeWrite)) return CString();
                slot.Close();
            }
        } catch (CException* e) {
            e->Delete();
            return CString();
        }
        // m_made grows only after this sync, so a batch that failed is made again under the same
        // numbers and none of its names was handed out.
        if (!NPlat::SyncFolder(m_folder)) return CString();
        m_made += kSlotBatch;
    }
    return SlotName(m_folder, ++m_used);
}

void CReceiveSlots::Keep(const CString& slot, const CString& instance) { m_kept.emplace_back(slot, instance); }

bool CReceiveSlots::Settle() {
    if (!IsOpen()) return true;
    if (!NameInOrder(m_folder, m_kept)) return false;
    // The slots not used, and those of objects given up.
    std::error_code error;
    // This must follow the renames, or it would delete kept objects still under their slot names.
    // Numbers already renamed no longer exist, and removing an absent file does nothing.
    for (unsigned n = 1; n <= m_made; ++n) fs::remove(SlotOsPath(SlotName(m_folder, n)), error);
    m_kept.clear();
    return true;
}

bool SettleSlots(const CString& folderName) {
    const fs::path folder = SlotOsPath(folderName);
    std::error_code error;
    std::vector<std::pair<unsigned long, fs::path>> slots;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != kSlotExtension) continue;
        const std::string stem = entry.path().stem().string();
        // At most nine digits, so the value is 999,999,999 at most and std::stoul cannot overflow
        // and throw.
        if (stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos || stem.size() > 9) {
            fs::remove(entry.path(), error);
            continue;
        }
        slots.emplace_back(std::stoul(stem), entry.path());
    }
    if (error) return false;
    // Directory order is unspecified, so the slots are sorted by number: 2 comes before 10, which
    // sorting the names as text would reverse.
    std::sort(slots.begin(), slots.end());
    std::vector<std::pair<CString, CString>> kept;
    std::vector<fs::path> dropped;
    for (const auto& [n, path] : slots) {
        const std::optional<std::string> note = NPlat::WholeNote(SlotFromOs(path));
        // The noted text becomes part of a path, so it has to pass IsSafeUid as well.
        if (note && IsSafeUid(CString::FromUtf8(*note)))
            kept.emplace_back(SlotFromOs(path), CString::FromUtf8(*note));
        else
            dropped.push_back(path);
    }
    // After a failure part way, the slots already renamed have lost their extension, so a repeated
    // call goes on with the rest in the same order.
    if (!NameInOrder(folderName, kept)) {
        NGEventLog::Log(NGEventLog::Error, kLogSlotsNotNamed,
                        NGEventLog::CMessage(L"%1: the received objects cannot be named: they wait for the next start")
                            << folderName);
        return false;
    }
    for (const fs::path& path : dropped) fs::remove(path, error);
    if (!dropped.empty())
        NGEventLog::Log(NGEventLog::Warning, kLogSlotsNotNamed,
                        NGEventLog::CMessage(L"%1: %2 objects cut short before their answer are not stored")
                            << folderName << CString::FromUtf8(std::to_string(dropped.size())));
    return true;
}

} // namespace NCnService
