// CDComputedSlots: the values that a container computes on request (counts,
// the modalities of a study, folders), one slot per tag, made once and never
// moved. A value handed out stays valid as long as the container lives, and
// a slot is written only when the value it holds changes, so threads that
// read an unchanged tree at the same time never write what the others read.
#pragma once

#include "tagstream/tag.h"
#include "tagstream/value.h"

#include <initializer_list>
#include <mutex>
#include <vector>

class CDComputedSlots {
public:
    explicit CDComputedSlots(std::initializer_list<NDcm::CTag> tags);
    CDComputedSlots(const CDComputedSlots&) = delete;
    CDComputedSlots& operator=(const CDComputedSlots&) = delete;

    bool Holds(NDcm::CTag tag) const;
    // A value of the tag's dictionary VR set from the argument, kept in the
    // tag's slot; the slot of a tag that this object does not hold is null.
    const NDcm::CValue* Store(NDcm::CTag tag, int value) const;
    const NDcm::CValue* Store(NDcm::CTag tag, const CString& value) const;

private:
    struct SSlot {
        NDcm::CTag tag;
        NDcm::CValue value;
        bool filled = false;
    };

    const NDcm::CValue* Keep(NDcm::CTag tag, const NDcm::CValue& computed) const;

    // Sized once: the slots never move.
    mutable std::vector<SSlot> m_slots;
    mutable std::mutex m_lock;
};
