#include "modelcore/containerimpl.h"

#include "platform/oledatetime.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <algorithm>

CDContainerImpl::CDContainerImpl() : m_overrides(std::make_unique<NDcm::CSet>()) {}

CDContainerImpl::~CDContainerImpl() = default;

void CDContainerImpl::Init(bool update, const RG<CGUID>& removed, const NDcm::CSet& overrides,
                           const RG<NDcm::CTag>& absent) {
    m_update = update;
    m_status = NDcm::dataUnchanged;
    m_removed.Copy(removed);
    m_overrides->Copy(overrides);
    m_absent.Copy(absent);
}

void CDContainerImpl::Init(const CDContainerImpl& other) {
    Init(false, RG<CGUID>(), other.GetOverrideSet(), other.GetAbsentTags());
}

void CDContainerImpl::MarkChanged(bool changed) {
    if (m_status != NDcm::dataCreated || !changed) m_status = changed ? NDcm::dataChanged : NDcm::dataUnchanged;
}

bool CDContainerImpl::HaveOverridesChanged() const {
    return m_status == NDcm::dataChanged || (m_parent && m_parent->HaveOverridesChanged());
}

void CDContainerImpl::OnDcmSetChanged(NDcm::CTag) {
    if (m_status != NDcm::dataCreated) m_status = NDcm::dataChanged;
}

const NDcm::CValue* CDContainerImpl::FindOverrideValue(NDcm::CTag tag, bool* absent) const {
    if (m_parent) {
        bool parentAbsent = false;
        const NDcm::CValue* value = m_parent->FindOverrideValue(tag, &parentAbsent);
        if (value || parentAbsent) {
            if (absent) *absent = !value;
            return value;
        }
    }
    if (const NDcm::CValue* value = m_overrides->FindValue(tag)) {
        if (absent) *absent = false;
        return value;
    }
    if (absent) *absent = std::find(m_absent.begin(), m_absent.end(), tag) != m_absent.end();
    return nullptr;
}

CGUID CDContainerImpl::GetUID(NDcm::CTag tag) const {
    const NDcm::CValue* value = FindValue(tag);
    return value ? value->GetUID() : CGUID();
}

CString CDContainerImpl::GetString(NDcm::CTag tag) const {
    const NDcm::CValue* value = FindValue(tag);
    return value ? value->GetUnformattedString() : CString();
}

bool CDContainerImpl::GetValue(NDcm::CTag tag, int* out) const {
    const NDcm::CValue* value = FindValue(tag);
    return value && value->Get(out);
}

bool CDContainerImpl::GetValue(NDcm::CTag dateTag, NDcm::CTag timeTag, COleDateTime* out) const {
    const NDcm::CValue* dateValue = FindValue(dateTag);
    const NDcm::CValue* timeValue = FindValue(timeTag);
    if (!dateValue || !timeValue) return false;
    // A part that cannot be read counts as the zero of the date scale.
    COleDateTime date;
    COleDateTime time;
    if (!dateValue->Get(&date) || date.GetStatus() != COleDateTime::valid) date = COleDateTime();
    if (!timeValue->Get(&time) || time.GetStatus() != COleDateTime::valid) time = COleDateTime();
    out->SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                     time.GetSecond());
    return true;
}

template <class T>
bool CDContainerImpl::InsertOverride(NDcm::CTag tag, T&& value) {
    if (!m_overrides->InsertValue(tag, std::forward<T>(value))) return false;
    OnDcmSetChanged(tag);
    return true;
}

bool CDContainerImpl::InsertValue(NDcm::CTag tag, const CGUID& value) { return InsertOverride(tag, value); }
bool CDContainerImpl::InsertValue(NDcm::CTag tag, const CString& value) { return InsertOverride(tag, value); }
bool CDContainerImpl::InsertValue(NDcm::CTag tag, int value) { return InsertOverride(tag, value); }
bool CDContainerImpl::InsertValue(NDcm::CTag tag, double value) { return InsertOverride(tag, value); }
bool CDContainerImpl::InsertValue(NDcm::CTag tag, const COleDateTime& value) { return InsertOverride(tag, value); }

bool CDContainerImpl::InsertValue(NDcm::CTag dateTag, NDcm::CTag timeTag, const COleDateTime& value) {
    const bool date = InsertValue(dateTag, value);
    const bool time = InsertValue(timeTag, value);
    return date && time;
}

bool CDContainerImpl::InsertValue(NDcm::CTag tag, std::unique_ptr<NDcm::CSequence> value) {
    return InsertOverride(tag, std::move(value));
}

void CDContainerImpl::InsertValueFromSet(NDcm::CTag tag, const NDcm::CValue& value, const NDcm::CSet* creators) {
    m_overrides->InsertValueFromSet(tag, value, creators);
    OnDcmSetChanged(tag);
}

void CDContainerImpl::InsertEmptyValueFromSet(NDcm::CTag tag, const NDcm::CSet* creators) {
    m_overrides->InsertEmptyValue(tag, creators);
    OnDcmSetChanged(tag);
}

void CDContainerImpl::InsertSet(const NDcm::CSet& set) {
    m_overrides->InsertSet(set);
    OnDcmSetChanged(NDcm::CTag());
}

void CDContainerImpl::ApplyOverridesImpl(NDcm::CSet* set) const {
    for (NDcm::CTag tag : m_absent) set->RemoveValue(tag);
    set->InsertSet(*m_overrides);
}

void CDContainerImpl::MergeImpl(const CDContainerImpl& other) {
    if (!other.m_update || (other.m_overrides->IsEmpty() && other.m_absent.IsEmpty())) return;
    if (m_status != NDcm::dataCreated) m_status = NDcm::dataChanged;
    m_overrides->Copy(*other.m_overrides);
    m_absent.Copy(other.m_absent);
}
