// NCnService::CReceiveSlots: the files an association's objects are written
// into, made empty ahead of use in its folder ("<n>.slot", a batch at a time
// and the folder synced once per batch), so that an object's file already
// has its name on the device when the object arrives. An object is answered
// once its bytes and the mark that proves it whole (platform/filemark.h)
// are synced together: one sync per object. At the association's end each
// kept slot takes its object's name ("<SOP Instance UID>.dcm", a later
// object of the same UID in place of an earlier one) and the slots not used
// go; what a kill left is settled the same way at the next start
// (SettleSlots), where only a slot whose mark its bytes match counts as an
// object.
#pragma once

#include "platform/cstring.h"

#include <utility>
#include <vector>

namespace NCnService {

class CReceiveSlots {
public:
    // Slots of the folder, which exists and is on the device.
    void Open(const CString& folder);
    bool IsOpen() const { return !m_folder.IsEmpty(); }
    // The next slot, its name on the device; empty when it cannot be made.
    CString Next();
    // The object in the slot is whole on the device, with the mark.
    void Keep(const CString& slot, const CString& instance);
    // Each kept slot named as its object and the others removed, the
    // folder synced; false when that failed (the slots then wait for the
    // next start's SettleSlots).
    bool Settle();

private:
    CString m_folder;
    unsigned m_made = 0, m_used = 0;
    std::vector<std::pair<CString, CString>> m_kept;
};

// The slots a kill left in an association's folder: each whose mark its
// bytes match named as the object the mark notes, in the order they were
// used; the others (never answered: empty, cut short, unmarked or changed)
// removed. False when the folder could not be settled; it is then not to
// be stored yet.
bool SettleSlots(const CString& folder);

} // namespace NCnService
