#include "modelcore/computedslots.h"

#include "tagstream/dictionary.h"

CDComputedSlots::CDComputedSlots(std::initializer_list<NDcm::CTag> tags) {
    m_slots.reserve(tags.size());
    // The dictionary is asked when a value is first computed, not when a container is made.
    for (NDcm::CTag tag : tags) m_slots.push_back(SSlot{tag, NDcm::CValue(), false});
}

bool CDComputedSlots::Holds(NDcm::CTag tag) const {
    for (const SSlot& slot : m_slots)
        if (slot.tag == tag) return true;
    return false;
}

const NDcm::CValue* CDComputedSlots::Store(NDcm::CTag tag, int value) const {
    NDcm::CValue computed(NDcm::GetVR(tag, true, nullptr));
    computed.Set(value);
    return Keep(tag, computed);
}

const NDcm::CValue* CDComputedSlots::Store(NDcm::CTag tag, const CString& value) const {
    NDcm::CValue computed(NDcm::GetVR(tag, true, nullptr));
    computed.Set(value);
    return Keep(tag, computed);
}

const NDcm::CValue* CDComputedSlots::Keep(NDcm::CTag tag, const NDcm::CValue& computed) const {
    for (SSlot& slot : m_slots) {
        if (slot.tag != tag) continue;
        // The comparison reads under the lock what another reader may be
        // writing; an equal value is left alone, so that readers of the same
        // tree only ever read the slot.
        std::lock_guard<std::mutex> lock(m_lock);
        if (!slot.filled || slot.value.GetVR() != computed.GetVR() ||
            slot.value.GetUnformattedString() != computed.GetUnformattedString()) {
            slot.value = computed;
            slot.filled = true;
        }
        return &slot.value;
    }
    return nullptr;
}
