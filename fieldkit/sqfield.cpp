#include "fieldkit/sqfield.h"

#include "tagstream/sequence.h"
#include "tagstream/set.h"

namespace NFieldKit {

void InsertEmptyItems(NDcm::CSet* set, NDcm::CTag tag, unsigned long count) {
    auto sequence = std::make_unique<NDcm::CSequence>();
    for (unsigned long i = 0; i < count; ++i) sequence->InsertSet(static_cast<int>(i), std::make_unique<NDcm::CSet>());
    set->InsertValue(tag, std::move(sequence));
}

int CountItems(const NDcm::CSet& set, NDcm::CTag tag) {
    const NDcm::CSequence* sequence = set.GetSequence(tag);
    return sequence ? sequence->GetSize() : -1;
}

const NDcm::CSet& ItemAt(const NDcm::CSet& set, NDcm::CTag tag, int index) {
    return set.GetSequence(tag)->GetAt(index);
}

} // namespace NFieldKit
