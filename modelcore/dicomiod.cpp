/*
 * Holds a DICOM object whose values come from up to three places: overrides imposed by a parent,
 * the set in memory and a file read on demand. FindValue asks them in that order, and the file is
 * read either up to a limit before the pixel data or whole, as m_loadState records. InsertValue
 * and RemoveValue note the tag in m_overrideTags, by which TakeLoad keeps changes in memory when
 * file data arrive later. The class and instance UIDs are also cached in members, so changes to
 * them have to go through InsertValue.
 */
#include "modelcore/dicomiod.h"

#include "basecraft/logperfcounter.h"
#include "basecraft/resourcenotfound.h"
#include "modelcore/loadiod.h"
#include "modelcore/modellog.h"
#include "platform/oledatetime.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"
#include "tagstream/value.h"

namespace {

// A first load reads up to and including this tag, which lies before the
// pixel data.
constexpr NDcm::CTag tagPartialLoadLimit{0x7FD1, 0x1010};
constexpr NDcm::CTag tagNumberOfFrames{0x0028, 0x0008};

} // namespace

// A null set becomes an empty one, since the other methods use m_set without a check.
CDDicomIOD::CDDicomIOD(NDDicomIOD::EType type, std::unique_ptr<NDcm::CSet> set)
    : m_type(type), m_set(set ? std::move(set) : std::make_unique<NDcm::CSet>()) {
    m_classUID = m_set->GetUID(NDcm::tagSOPClassUID);
    m_instanceUID = m_set->GetUID(NDcm::tagSOPInstanceUID);
}

CDDicomIOD::CDDicomIOD(NDDicomIOD::EType type, std::unique_ptr<CDLoadIOD> loader)
    : m_type(type), m_set(std::make_unique<NDcm::CSet>()), m_loader(std::move(loader)) {
    if (m_loader) {
        m_loadState = loadNone;
        m_status = NDcm::dataUnchanged;
    }
}

CDDicomIOD::~CDDicomIOD() = default;

bool CDDicomIOD::Load() {
    if (m_loadState == loadFull || !m_loader) return true;
    return LoadUpTo(NDcm::CTag());
}

void CDDicomIOD::SetLoader(std::unique_ptr<CDLoadIOD> loader, bool reset) {
    m_loader = std::move(loader);
    m_loadFailed = false;
    // The values in m_set stay either way. Without the reset a fully loaded object does not read
    // the new file, as FindValueDown and Load both stop at loadFull.
    if (reset) m_loadState = loadNone;
}

CString CDDicomIOD::GetURL() const { return m_loader ? m_loader->GetURL() : CString(); }

void CDDicomIOD::RollBack() {
    m_loader = std::make_unique<CDLoadIODFromFile>(m_previousURL, nullptr);
    m_loadFailed = false;
}

bool CDDicomIOD::LoadUpTo(NDcm::CTag stop) {
    if (!m_loader) return true;
    // A file that could not be read is not read again (nor logged again)
    // until the object gets a file anew: a study whose files are gone
    // would otherwise try each of them for every value asked.
    if (m_loadFailed) return false;
    static CLogReleaseCumuPerfCounter total(L"LoadIODFromFile");
    CLogReleasePerfCounter counter(L"LoadIODFromFile", &total);
    return TakeLoad(m_loader->Load(nullptr, stop), stop);
}

// Takes data that were read elsewhere, under the same rules as a load of its own: a null set
// counts as a failed read and blocks later ones, and a set that comes after a full load is
// dropped.
bool CDDicomIOD::TakeWholeLoad(std::unique_ptr<NDcm::CSet> whole) {
    if (m_loadState == loadFull || !m_loader) return true;
    if (m_loadFailed) return false;
    return TakeLoad(std::move(whole), NDcm::CTag());
}

bool CDDicomIOD::TakeLoad(std::unique_ptr<NDcm::CSet> loaded, NDcm::CTag stop) {
    if (!loaded) {
        NModelLog::Log(NGEventLog::Error, 10161, [&] {
            return NGEventLog::CMessage(L"%1: could not load DICOM IOD from file") << m_loader->GetURL();
        });
        m_loadFailed = true;
        return false;
    }
    // The state only moves forward here: a limited read makes loadNone partial but does not turn
    // loadFull back.
    if (stop.IsUndefined())
        m_loadState = loadFull;
    else if (m_loadState == loadNone)
        m_loadState = loadPartial;
    // What changed in memory wins over the file, removals included.
    for (unsigned int tag : m_overrideTags) loaded->RemoveValue(NDcm::CTag(tag));
    // Overridden tags were taken out of the file data first because a removed tag has no element
    // in m_set that could replace the file's one. The old set goes away with the assignment below,
    // so a CValue pointer found earlier must not be used after a load.
    loaded->InsertSet(*m_set);
    m_set = std::move(loaded);
    return true;
}

// Tells whether the object's class defines Number of Frames, which decides in FindValueDown if
// reading up to the limit is enough. The class is taken from m_set, the cache or the file header
// directly: GetClassUID would go through FindValue and could come back here without end.
bool CDDicomIOD::HasFramesInIOD() const {
    CGUID sopClass = m_set->GetUID(NDcm::tagSOPClassUID);
    // An object not read yet learns its class from the file's header, which
    // is read without the data set.
    if (!sopClass.IsValid()) sopClass = m_classUID;
    if (!sopClass.IsValid() && m_loader) sopClass = m_loader->LoadPart10Info().m_sopClassUID;
    if (!sopClass.IsValid()) return false;
    try {
        return NDcmValidator::HasTag(sopClass, tagNumberOfFrames, NDcmValidator::levelInstance);
    } catch (const CGResourceNotFoundException&) {
        // Without the IOD model the object is read whole: slower, never wrong.
        return false;
    }
}

void CDDicomIOD::MarkChanged(bool changed) {
    if (m_status != NDcm::dataCreated || !changed) m_status = changed ? NDcm::dataChanged : NDcm::dataUnchanged;
}

const NDcm::CValue* CDDicomIOD::FindValue(NDcm::CTag tag) const {
    bool found = false;
    if (const NDcm::CValue* imposed = FindParentOverride(tag, &found)) return imposed;
    // Found without a value means that the parent imposes the tag's absence, so the object's own
    // value must not show through.
    if (found) return nullptr;
    return FindValueDown(tag);
}

const NDcm::CValue* CDDicomIOD::FindValueDown(NDcm::CTag tag) const {
    // The location comes from the loader and is refreshed at each request, since SetLoader and
    // RollBack may change it. It goes straight into m_set and so is not marked as an override.
    if (tag == NDcm::tagFileLocation && m_loader) {
        m_set->InsertValue(tag, m_loader->GetURL());
        return m_set->FindValue(tag);
    }
    if (const NDcm::CValue* value = m_set->FindValue(tag)) return value;
    // An overridden tag missing from m_set was removed in memory; reading the file for it would be
    // wasted, as TakeLoad drops it again.
    if (IsValueOverridden(tag) || !m_loader || m_loadState == loadFull || m_loadFailed) return nullptr;
    const bool beforeLimit = tag.GetValue() <= tagPartialLoadLimit.GetValue();
    // After a partial load a tag such as (0028,0010) that is not in m_set is not in the file
    // either, while (7FE0,0010) still needs the whole file.
    if (m_loadState == loadPartial && beforeLimit) return nullptr;
    // Number of Frames is read with the header whatever the IOD says: classes
    // without it in their modules (secondary capture, CT, MR, ultrasound)
    // come with several frames all the same, and a count of one would stand
    // until the pixel data arrive.
    const bool header = tag == tagNumberOfFrames || HasFramesInIOD();
    NModelLog::Log(NGEventLog::Information, 13340, [&] {
        return NGEventLog::CMessage(L"%1: loading IOD for tag: %2") << m_instanceUID.ToString() << tag.ToString();
    });
    // For Number of Frames the read stops at the limit; a tag beyond the limit, or another tag of
    // a class without frames in its model, loads the whole file.
    const NDcm::CTag stop = beforeLimit && header ? tagPartialLoadLimit : NDcm::CTag();
    const_cast<CDDicomIOD*>(this)->LoadUpTo(stop);
    return m_set->FindValue(tag);
}

// True when FindValueDown can answer without reading the file, be it with null. Its tests mirror
// the ones there, so the two have to change together.
bool CDDicomIOD::IsValueAtHand(NDcm::CTag tag) const {
    if (tag == NDcm::tagFileLocation || !m_loader || m_loadState == loadFull || m_loadFailed) return true;
    if (m_set->FindValue(tag) || IsValueOverridden(tag)) return true;
    return m_loadState == loadPartial && tag.GetValue() <= tagPartialLoadLimit.GetValue();
}

CString CDDicomIOD::GetString(NDcm::CTag tag) const {
    const NDcm::CValue* value = FindValue(tag);
    return value ? value->GetUnformattedString() : CString();
}

CGUID CDDicomIOD::GetUID(NDcm::CTag tag) const {
    if (tag == NDcm::tagSOPClassUID) return GetClassUID();
    if (tag == NDcm::tagSOPInstanceUID) return GetInstanceUID();
    const NDcm::CValue* value = FindValue(tag);
    return value ? value->GetUID() : CGUID();
}

CGUID CDDicomIOD::GetClassUID() const {
    if (!m_classUID.IsValid()) {
        const NDcm::CValue* value = FindValue(NDcm::tagSOPClassUID);
        if (value && value->GetUID().IsValid()) m_classUID = value->GetUID();
    }
    return m_classUID;
}

CGUID CDDicomIOD::GetInstanceUID() const {
    if (!m_instanceUID.IsValid()) {
        const NDcm::CValue* value = FindValue(NDcm::tagSOPInstanceUID);
        if (value && value->GetUID().IsValid()) m_instanceUID = value->GetUID();
    }
    return m_instanceUID;
}

CString CDDicomIOD::GetModality() const { return GetString(NDcm::tagModality); }

const NDcm::CSequence* CDDicomIOD::GetSequence(NDcm::CTag tag) const {
    const NDcm::CValue* value = FindValue(tag);
    return value ? value->GetSequence() : nullptr;
}

NDcm::CSequence* CDDicomIOD::GetWritableSequence(NDcm::CTag tag) {
    // The object's own value is taken, not one a parent imposes. The sequence is copied and
    // inserted anew so that the tag is marked as an override and wins over the file in a later
    // load.
    const NDcm::CValue* value = FindValueDown(tag);
    const NDcm::CSequence* own = value ? value->GetSequence() : nullptr;
    if (!own) return nullptr;
    auto copy = std::make_unique<NDcm::CSequence>();
    copy->Copy(*own);
    NDcm::CSequence* writable = copy.get();
    if (!InsertValue(tag, std::move(copy))) return nullptr;
    return writable;
}

bool CDDicomIOD::GetValue(NDcm::CTag tag, int* out) const {
    const NDcm::CValue* value = FindValue(tag);
    return value && value->Get(out);
}

bool CDDicomIOD::GetValue(NDcm::CTag tag, unsigned int* out) const {
    const NDcm::CValue* value = FindValue(tag);
    return value && value->Get(out);
}

bool CDDicomIOD::GetValue(NDcm::CTag tag, double* out) const {
    const NDcm::CValue* value = FindValue(tag);
    return value && value->Get(out);
}

bool CDDicomIOD::GetValue(NDcm::CTag tag, NDcm::CTag* out) const {
    const NDcm::CValue* value = FindValue(tag);
    return value && value->Get(out);
}

bool CDDicomIOD::GetValue(NDcm::CTag tag, RG<double>* out) const {
    const NDcm::CValue* value = FindValue(tag);
    return value && value->Get(out);
}

bool CDDicomIOD::GetValue(NDcm::CTag tag, RG<CString>* out) const {
    const NDcm::CValue* value = FindValue(tag);
    return value && value->Get(out);
}

bool CDDicomIOD::GetValue(NDcm::CTag tag, RG<int>* out) const {
    const NDcm::CValue* value = FindValue(tag);
    return value && value->Get(out);
}

bool CDDicomIOD::GetValue(NDcm::CTag tag, RG<unsigned int>* out) const {
    const NDcm::CValue* value = FindValue(tag);
    return value && value->Get(out);
}

bool CDDicomIOD::GetValue(NDcm::CTag dateTag, NDcm::CTag timeTag, COleDateTime* out) const {
    const NDcm::CValue* dateValue = FindValue(dateTag);
    COleDateTime date;
    // The date is copied out before the time is looked up, because that lookup may load the file
    // and replace m_set.
    if (!dateValue || !dateValue->Get(&date) || date.GetStatus() != COleDateTime::valid) return false;
    const NDcm::CValue* timeValue = FindValue(timeTag);
    COleDateTime time;
    if (!timeValue || !timeValue->Get(&time) || time.GetStatus() != COleDateTime::valid) time = COleDateTime();
    out->SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                     time.GetSecond());
    return true;
}

bool CDDicomIOD::GetDateTime(COleDateTime* out) const {
    // The two pairs are never mixed: a content date without a time gives midnight of that day, not
    // the creation time.
    return GetValue(NDcm::tagContentDate, NDcm::tagContentTime, out) ||
           GetValue(NDcm::tagInstanceCreationDate, NDcm::tagInstanceCreationTime, out);
}

void CDDicomIOD::GetOverrideTags(RG<NDcm::CTag>* tags) const {
    for (unsigned int tag : m_overrideTags) tags->Add(NDcm::CTag(tag));
}

void CDDicomIOD::Changed(NDcm::CTag tag) {
    m_overrideTags.insert(tag.GetValue());
    OnDcmSetChanged(tag);
}

template <class T>
bool CDDicomIOD::InsertOwn(NDcm::CTag tag, T&& value) {
    // A refused insert leaves the tag unmarked, so the file's value can still be loaded for it.
    if (!m_set->InsertValue(tag, std::forward<T>(value))) return false;
    Changed(tag);
    return true;
}

bool CDDicomIOD::InsertValue(NDcm::CTag tag, const CString& value) { return InsertOwn(tag, value); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, int value) { return InsertOwn(tag, value); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, unsigned int value) { return InsertOwn(tag, value); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, double value) { return InsertOwn(tag, value); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, const COleDateTime& value) { return InsertOwn(tag, value); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, NDcm::CTag value) { return InsertOwn(tag, value); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, const RG<CString>& values) { return InsertOwn(tag, values); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, const RG<int>& values) { return InsertOwn(tag, values); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, const RG<unsigned int>& values) { return InsertOwn(tag, values); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, const RG<double>& values) { return InsertOwn(tag, values); }
bool CDDicomIOD::InsertValue(NDcm::CTag tag, const RG<COleDateTime>& values) { return InsertOwn(tag, values); }

bool CDDicomIOD::InsertValue(NDcm::CTag tag, const CGUID& value) {
    if (tag == NDcm::tagSOPInstanceUID) {
        // The old UID has to be fetched before the member is overwritten, as the parent is told of
        // it as a removed item. Inserting the same UID again tells the parent nothing.
        const CGUID old = GetInstanceUID();
        if (!(old == value)) AddRemovedItemToParent(old);
        m_instanceUID = value;
        const bool stored = m_set->InsertValue(tag, value);
        if (stored) Changed(tag);
        // Whatever it was, an object under a new or repeated identity is a new object.
        m_status = NDcm::dataCreated;
        return stored;
    }
    if (tag == NDcm::tagSOPClassUID) m_classUID = value;
    return InsertOwn(tag, value);
}

bool CDDicomIOD::InsertValue(NDcm::CTag tag, std::unique_ptr<NDcm::CSequence> value) {
    return InsertOwn(tag, std::move(value));
}

bool CDDicomIOD::InsertPixelData(std::unique_ptr<NDcm::CPixelData> value) {
    if (!m_set->InsertPixelData(std::move(value))) return false;
    Changed(NDcm::tagPixelData);
    return true;
}

bool CDDicomIOD::InsertValue(NDcm::CTag dateTag, NDcm::CTag timeTag, const COleDateTime& value) {
    // Both inserts run even if the first fails, which a direct && would prevent.
    const bool date = InsertValue(dateTag, value);
    const bool time = InsertValue(timeTag, value);
    return date && time;
}

void CDDicomIOD::SetDateTime(const COleDateTime& value) {
    InsertValue(NDcm::tagContentDate, NDcm::tagContentTime, value);
}

void CDDicomIOD::InsertEmptyValue(NDcm::CTag tag) {
    m_set->InsertEmptyValue(tag);
    Changed(tag);
}

void CDDicomIOD::RemoveValue(NDcm::CTag tag) {
    // With the tag marked below, a later lookup in this object returns null instead of fetching
    // the value back from the file.
    m_set->RemoveValue(tag);
    Changed(tag);
}

void CDDicomIOD::InsertValueFromSet(NDcm::CTag tag, const NDcm::CValue& value, const NDcm::CSet* creators) {
    // The two identity tags take the CGUID overload, which keeps the cached UIDs in step and tells
    // the parent of a replaced instance UID.
    if (tag == NDcm::tagSOPClassUID || tag == NDcm::tagSOPInstanceUID) {
        InsertValue(tag, value.GetUID());
        return;
    }
    m_set->InsertValueFromSet(tag, value, creators);
    Changed(tag);
}

void CDDicomIOD::InsertSet(const NDcm::CSet& set) {
    for (auto it = set.begin(); it != set.end(); ++it) {
        if (it->GetTag().IsPrivateCreator()) continue;
        InsertValueFromSet(it->GetTag(), it->GetValue(), &set);
    }
}

void CDDicomIOD::InitOverrides(const NDcm::CSet& values, const RG<NDcm::CTag>& tags) {
    m_set->Copy(values);
    NoteOverrides(tags);
}

void CDDicomIOD::InitOverrides(NDcm::CSet&& values, const RG<NDcm::CTag>& tags) {
    m_set->Copy(std::move(values));
    NoteOverrides(tags);
}

// The data now hold the overriding values alone.
void CDDicomIOD::NoteOverrides(const RG<NDcm::CTag>& tags) {
    // A listed tag without a value in the set stands for a removal: with two tags listed and one
    // value given, the other tag reads as missing whatever the file holds.
    for (int i = 0; i < tags.GetSize(); ++i) m_overrideTags.insert(tags[i].GetValue());
    for (const NDcm::CElement& element : *m_set)
        if (!element.GetTag().IsPrivateCreator()) m_overrideTags.insert(element.GetTag().GetValue());
}

void CDDicomIOD::CopyValuesTo(NDcm::CSet* target, const RG<NDcm::CTag>& tags) const {
    for (int i = 0; i < tags.GetSize(); ++i) {
        if (tags[i].IsPrivateCreator()) continue;
        if (const NDcm::CValue* value = FindValue(tags[i])) target->InsertValueFromSet(tags[i], *value, nullptr);
    }
}

void CDDicomIOD::CopyValuesTo(NDcm::CSet* target) const {
    // Load comes first to bring in what the file still holds; if it fails, what is in memory is
    // copied. Parent overrides go in last so that they win over the object's own values.
    const_cast<CDDicomIOD*>(this)->Load();
    target->InsertSet(*m_set);
    ApplyParentOverrides(target);
}

// Writes straight into m_set: the merged tags are not marked as overrides and the change hook does
// not run.
void CDDicomIOD::Merge(const CDDicomIOD* other) { other->CopyValuesTo(m_set.get()); }
