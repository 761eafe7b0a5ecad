// CDContainerImpl: the base of the patient, study and series containers of
// the object tree. A container holds values that override the data of every
// object below it, tags that must not appear there, its data status, and
// the instance UIDs of the children it gave up.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/datastatus.h"
#include "tagstream/tag.h"

#include <memory>

class COleDateTime;

namespace NDcm {
class CSequence;
class CSet;
class CValue;
} // namespace NDcm

class CDContainerImpl {
public:
    CDContainerImpl(const CDContainerImpl&) = delete;
    CDContainerImpl& operator=(const CDContainerImpl&) = delete;

    // Rebuilds the container from stored data: status unchanged, the lists
    // and the override set become copies of the given ones.
    void Init(bool update, const RG<CGUID>& removed, const NDcm::CSet& overrides, const RG<NDcm::CTag>& absent);
    // The other's overrides and absent tags, no removed items, not an update.
    void Init(const CDContainerImpl& other);

    NDcm::EDataStatus GetDataStatus() const { return m_status; }
    void MarkCreated() { m_status = NDcm::dataCreated; }
    // true: a stored container becomes changed, a new one stays new;
    // false: the container becomes unchanged (after a store).
    void MarkChanged(bool changed);
    // This container's or an outer one's overrides changed since they were stored.
    bool HaveOverridesChanged() const;
    // The container belongs to a partial tree of changes that is merged into a full one.
    bool IsUpdate() const { return m_update; }

    void AddRemovedItem(const CGUID& uid) { m_removed.Add(uid); }
    // In the order of removal, duplicates kept; never cleared while the container lives.
    const RG<CGUID>& GetRemovedItems() const { return m_removed; }
    void ClearRemovedUIDs() {}
    const RG<NDcm::CTag>& GetAbsentTags() const { return m_absent; }
    const NDcm::CSet& GetOverrideSet() const { return *m_overrides; }
    // The container one level up; null at the top or while detached.
    CDContainerImpl* GetParent() const { return m_parent; }

    // The value that this level or an outer one imposes: the outermost level
    // that holds a value or declares the tag absent decides. absent, when
    // given, tells a tag declared absent from one that nobody imposes.
    virtual const NDcm::CValue* FindOverrideValue(NDcm::CTag tag, bool* absent = nullptr) const;
    // The value of a tag as the container presents it, overrides included.
    virtual const NDcm::CValue* FindValue(NDcm::CTag tag) const = 0;

    // Reads through FindValue: empty or false when the tag has no value.
    CGUID GetUID(NDcm::CTag tag) const;
    // Several values joined by backslashes.
    CString GetString(NDcm::CTag tag) const;
    bool GetValue(NDcm::CTag tag, int* value) const;
    // The date of one tag with the time of the other; false unless both
    // have a value. A combination that is no valid moment gives an invalid
    // output (and still true).
    bool GetValue(NDcm::CTag dateTag, NDcm::CTag timeTag, COleDateTime* value) const;

    // Each write goes into the override set, replacing the tag's value, and
    // marks a stored container changed. False when the value does not suit
    // the tag's VR (nothing is stored).
    bool InsertValue(NDcm::CTag tag, const CGUID& value);
    bool InsertValue(NDcm::CTag tag, const CString& value);
    bool InsertValue(NDcm::CTag tag, const wchar_t* value) { return InsertValue(tag, CString(value)); }
    bool InsertValue(NDcm::CTag tag, int value);
    bool InsertValue(NDcm::CTag tag, double value);
    // Formatted by the tag's VR (DA, TM or DT).
    bool InsertValue(NDcm::CTag tag, const COleDateTime& value);
    // The date part under the date tag, the time part under the time tag.
    bool InsertValue(NDcm::CTag dateTag, NDcm::CTag timeTag, const COleDateTime& value);
    bool InsertValue(NDcm::CTag tag, std::unique_ptr<NDcm::CSequence> value);
    // A copy of a value of another set, whose creators resolve a private tag.
    void InsertValueFromSet(NDcm::CTag tag, const NDcm::CValue& value, const NDcm::CSet* creators);
    // An empty value of the VR that the dictionary, or creators, give the tag.
    void InsertEmptyValueFromSet(NDcm::CTag tag, const NDcm::CSet* creators);
    void InsertSet(const NDcm::CSet& set);

protected:
    CDContainerImpl();
    virtual ~CDContainerImpl();

    void SetParentImpl(CDContainerImpl* parent) { m_parent = parent; }
    // Runs after every change of the override set.
    void OnDcmSetChanged(NDcm::CTag tag);
    // Removes this level's absent tags from the set, then writes its overrides into it.
    void ApplyOverridesImpl(NDcm::CSet* set) const;
    // Takes the overrides and absent tags of an update container that has any.
    void MergeImpl(const CDContainerImpl& other);

private:
    // Into the override set, then the change step; false when the set refuses it.
    template <class T>
    bool InsertOverride(NDcm::CTag tag, T&& value);

    bool m_update = false;
    CDContainerImpl* m_parent = nullptr;
    NDcm::EDataStatus m_status = NDcm::dataCreated;
    std::unique_ptr<NDcm::CSet> m_overrides;
    RG<NDcm::CTag> m_absent;
    RG<CGUID> m_removed;
};
