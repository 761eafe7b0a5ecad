// CDContainerT: the part that a series and a study share: the owned list of
// children, the container's instance UID and its generation, searches and
// removals by index and UID, the typed parent link and the application of
// the overrides of this level and all above it.
#pragma once

#include "modelcore/containerimpl.h"

#include <memory>
#include <vector>

class CDImage;
class CDPatient;
class CDSeries;
class CDStudy;

// A series holds images and belongs to a study.
struct SeriesTraits {
    using Child = CDImage;
    using Parent = CDStudy;
    using Self = CDSeries;
};

// A study holds series and belongs to a patient.
struct StudyTraits {
    using Child = CDSeries;
    using Parent = CDPatient;
    using Self = CDStudy;
};

template <class Traits>
class CDContainerT : public CDContainerImpl {
public:
    using Child = typename Traits::Child;
    using Parent = typename Traits::Parent;
    using Self = typename Traits::Self;
    using ChildList = std::vector<std::unique_ptr<Child>>;

    // The index is not checked: the caller keeps it in 0 .. count-1.
    Child* GetChild(int index) const { return m_children[static_cast<std::size_t>(index)].get(); }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    typename ChildList::const_iterator begin() const { return m_children.begin(); }
    typename ChildList::const_iterator end() const { return m_children.end(); }

    // The first child whose instance UID equals uid; -1 or null when none.
    int FindChildIndex(const CGUID& uid) const;
    Child* FindChild(const CGUID& uid) const;
    // Takes the child out, records its instance UID as removed and marks
    // the container changed; empty for an index out of range or an unknown UID.
    std::unique_ptr<Child> RemoveChild(int index);
    std::unique_ptr<Child> RemoveChild(const CGUID& uid);

    // Read through FindValue, so what the first object below says unless
    // the UID is overridden.
    CGUID GetInstanceUID() const;
    // Overrides the UID of everything below; the former UID, when there
    // was one, goes to the parent's removed items.
    void SetInstanceUID(const CGUID& uid);
    // A new UID of the level's kind; invalid (message 10228) when none can be made.
    static CGUID GenerateInstanceUID();

    // Sets the link only.
    void SetParent(Parent* parent);
    Parent* GetTypedParent() const;
    // This level's absent tags and overrides into the set, then those of
    // each level above, so that the outermost level's win.
    void ApplyOverrides(NDcm::CSet* set) const;

protected:
    CDContainerT();
    ~CDContainerT() override;

    ChildList m_children;
};

extern template class CDContainerT<SeriesTraits>;
extern template class CDContainerT<StudyTraits>;
