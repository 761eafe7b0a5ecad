// The two containers of the tree are the only instances of the template.
#include "modelcore/containert.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidgen.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagstream/tags.h"

namespace {

// What differs between the levels beyond their types.
template <class Traits>
struct SLevel;

template <>
struct SLevel<SeriesTraits> {
    static constexpr NDcm::CTag uidTag = NDcm::tagSeriesInstanceUID;
    static constexpr const wchar_t* kind = OSTREL_UID_DATA_SERIES;
    static constexpr const wchar_t* name = L"series";
};

template <>
struct SLevel<StudyTraits> {
    static constexpr NDcm::CTag uidTag = NDcm::tagStudyInstanceUID;
    static constexpr const wchar_t* kind = OSTREL_UID_DATA_STUDY;
    static constexpr const wchar_t* name = L"study";
};

} // namespace

template <class Traits>
CDContainerT<Traits>::CDContainerT() = default;

template <class Traits>
CDContainerT<Traits>::~CDContainerT() = default;

template <class Traits>
int CDContainerT<Traits>::FindChildIndex(const CGUID& uid) const {
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->GetInstanceUID() == uid) return static_cast<int>(i);
    return -1;
}

template <class Traits>
typename CDContainerT<Traits>::Child* CDContainerT<Traits>::FindChild(const CGUID& uid) const {
    const int index = FindChildIndex(uid);
    return index < 0 ? nullptr : GetChild(index);
}

template <class Traits>
std::unique_ptr<typename CDContainerT<Traits>::Child> CDContainerT<Traits>::RemoveChild(int index) {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    // The UID as the child shows it inside the tree.
    const CGUID uid = m_children[static_cast<std::size_t>(index)]->GetInstanceUID();
    std::unique_ptr<Child> child = std::move(m_children[static_cast<std::size_t>(index)]);
    m_children.erase(m_children.begin() + index);
    child->SetParent(nullptr);
    AddRemovedItem(uid);
    MarkChanged(true);
    return child;
}

template <class Traits>
std::unique_ptr<typename CDContainerT<Traits>::Child> CDContainerT<Traits>::RemoveChild(const CGUID& uid) {
    return RemoveChild(FindChildIndex(uid));
}

template <class Traits>
CGUID CDContainerT<Traits>::GetInstanceUID() const {
    return GetUID(SLevel<Traits>::uidTag);
}

template <class Traits>
void CDContainerT<Traits>::SetInstanceUID(const CGUID& uid) {
    const CGUID current = GetInstanceUID();
    if (current == uid) return;
    if (GetParent() && current.IsValid()) GetParent()->AddRemovedItem(current);
    InsertValue(SLevel<Traits>::uidTag, uid);
}

template <class Traits>
CGUID CDContainerT<Traits>::GenerateInstanceUID() {
    const CGUID uid = CGUID::GenerateUID(SLevel<Traits>::kind);
    if (!uid.IsValid() && NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10228,
                        NGEventLog::CMessage(L"failed to generate %1 UID") << SLevel<Traits>::name);
    return uid;
}

template <class Traits>
void CDContainerT<Traits>::SetParent(Parent* parent) {
    SetParentImpl(parent);
}

template <class Traits>
typename CDContainerT<Traits>::Parent* CDContainerT<Traits>::GetTypedParent() const {
    return static_cast<Parent*>(GetParent());
}

template <class Traits>
void CDContainerT<Traits>::ApplyOverrides(NDcm::CSet* set) const {
    ApplyOverridesImpl(set);
    if (Parent* parent = GetTypedParent()) parent->ApplyOverrides(set);
}

template class CDContainerT<SeriesTraits>;
template class CDContainerT<StudyTraits>;
