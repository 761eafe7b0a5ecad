// CDDicomIOD: one composite DICOM object of the object tree (an image, a
// presentation state, a report, a key-object note or any other object) over
// its data set. A lookup answers first with what the patient, study or
// series above it imposes, then with the object's own data, then with its
// file, read through its loader when a value is first missing: up to
// (7FD1,1010) before the pixel data, later whole. Every change made through
// it marks the tag as changed in memory, and such tags keep their value
// whatever a later load reads.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "modelcore/iodtype.h"
#include "platform/cstring.h"
#include "tagstream/datastatus.h"
#include "tagstream/tag.h"
#include "tagstream/tags.h"

#include <memory>
#include <set>

class CDLoadIOD;
class CDStudy;
class COleDateTime;

namespace NDcm {
struct PART10INFO;
class CPixelData;
class CSequence;
class CSet;
class CValue;
} // namespace NDcm

class CDDicomIOD {
public:
    CDDicomIOD(const CDDicomIOD&) = delete;
    CDDicomIOD& operator=(const CDDicomIOD&) = delete;
    virtual ~CDDicomIOD();

    virtual CDStudy* GetStudy() const = 0;
    // Hands this object, made with new, to the study, which places it where
    // its kind belongs; the object owns itself from the call on, and one
    // that the study does not take is destroyed. Whether the study took it.
    virtual bool AddToStudy(CDStudy* study) = 0;
    virtual bool HasChanged() const = 0;
    // Reads whatever of the object is not in memory yet; false once a read
    // of its file has failed (which is logged once, and not tried again
    // until the loader is set again).
    virtual bool Load();
    // Takes the whole data set of the loader's file, read by the caller,
    // as Load would read it; null stands for a read that failed.
    bool TakeWholeLoad(std::unique_ptr<NDcm::CSet> whole);
    // Runs after every change of the object's data.
    virtual void OnDcmSetChanged(NDcm::CTag tag) = 0;
    // The value that the containers above impose; found tells a tag
    // imposed as absent (null value) from one that nobody imposes.
    virtual const NDcm::CValue* FindParentOverride(NDcm::CTag tag, bool* found) const = 0;
    // Writes what the containers above impose into the set.
    virtual void ApplyParentOverrides(NDcm::CSet* set) const = 0;
    // Tells the container above that an instance UID left it.
    virtual void AddRemovedItemToParent(const CGUID& uid) const = 0;

    // The object of the class that the SOP Class UID's DICOMDIR record type
    // names (image, presentation state, report, key-object note, any other);
    // null, logged, when the set has no class UID or the class no record
    // type. The transfer syntax is kept by images only.
    static std::unique_ptr<CDDicomIOD> CreateInstance(std::unique_ptr<NDcm::CSet> set, const CGUID& transferSyntax);
    static std::unique_ptr<CDDicomIOD> CreateInstance(const NDcm::PART10INFO& info);
    // A stored object that reads everything but its two UIDs from the loader.
    static std::unique_ptr<CDDicomIOD> CreateInstance(std::unique_ptr<CDLoadIOD> loader);

    // Writes the whole object, with what the containers above impose, as
    // a Part 10 file in the transfer syntax; the object then reads from it.
    bool Save(const CString& path, const CGUID& transferSyntax);
    // The object's file goes to (or is copied to) the target, which must
    // not exist; the object then reads from the target.
    // The file gets the group that shares the object files (see
    // GetSharedFileGroup).
    bool MoveFileW(const CString& target) { return MoveOrCopyFile(target, transferMove, GetSharedFileGroup()); }
    bool CopyFileW(const CString& target) { return MoveOrCopyFile(target, transferCopy, GetSharedFileGroup()); }
    // The target becomes a second name of the object's file (a copy where
    // the file system cannot link it there); the object then reads from it.
    bool LinkFileW(const CString& target) { return MoveOrCopyFile(target, transferLink, GetSharedFileGroup()); }
    // As above with the shared group as the caller read it: one that takes
    // many files in reads the settings once.
    bool CopyFileW(const CString& target, const CString& group) { return MoveOrCopyFile(target, transferCopy, group); }
    bool LinkFileW(const CString& target, const CString& group) { return MoveOrCopyFile(target, transferLink, group); }
    // The group that shares the object files besides their owner, from the
    // settings ("DICOM" sub-key, "FileGroup"); empty keeps a file's group.
    static CString GetSharedFileGroup();

    NDDicomIOD::EType GetType() const { return m_type; }
    NDcm::CSet* GetSet() const { return m_set.get(); }
    NDcm::EDataStatus GetDataStatus() const { return m_status; }
    void MarkCreated() { m_status = NDcm::dataCreated; }
    // true: a stored object becomes changed, a new one stays new; false:
    // the object becomes unchanged.
    void MarkChanged(bool changed);
    // How much of the file is in memory.
    enum ELoadState { loadNone = 0, loadPartial = 1, loadFull = 2 };
    ELoadState GetLoadState() const { return m_loadState; }
    bool IsLoaded() const { return m_loadState == loadFull; }
    // Replaces the loader (a failed read is forgotten); with reset the file
    // counts as not read yet.
    void SetLoader(std::unique_ptr<CDLoadIOD> loader, bool reset);
    CDLoadIOD* GetLoader() const { return m_loader.get(); }
    // Where the object's data lies: the loader's URL; empty for an object
    // that lives in memory only.
    CString GetURL() const;
    // The loader reads the file the object had before its last save again;
    // data, load state and status stay.
    void RollBack();

    // What the containers above impose, else the object's own value; null
    // when the tag is absent or imposed as absent.
    const NDcm::CValue* FindValue(NDcm::CTag tag) const;
    // The object's own value, the containers above not asked.
    const NDcm::CValue* FindValueDown(NDcm::CTag tag) const;
    // Whether FindValueDown answers for the tag without reading the file:
    // the value is in memory or imposed as absent, or the file has been
    // read far enough.
    bool IsValueAtHand(NDcm::CTag tag) const;
    CString GetString(NDcm::CTag tag) const;
    // SOP Class and Instance UID come from the object's cache.
    CGUID GetUID(NDcm::CTag tag) const;
    CGUID GetClassUID() const;
    CGUID GetInstanceUID() const;
    CString GetModality() const;
    const NDcm::CSequence* GetSequence(NDcm::CTag tag) const;
    // The object's own sequence, copied into its data for change; null when
    // the object has no sequence under the tag.
    NDcm::CSequence* GetWritableSequence(NDcm::CTag tag);
    bool GetValue(NDcm::CTag tag, int* value) const;
    bool GetValue(NDcm::CTag tag, unsigned int* value) const;
    bool GetValue(NDcm::CTag tag, double* value) const;
    bool GetValue(NDcm::CTag tag, NDcm::CTag* value) const;
    bool GetValue(NDcm::CTag tag, RG<CString>* values) const;
    bool GetValue(NDcm::CTag tag, RG<int>* values) const;
    bool GetValue(NDcm::CTag tag, RG<unsigned int>* values) const;
    bool GetValue(NDcm::CTag tag, RG<double>* values) const;
    // The date of one tag with the time of the other (midnight without a
    // time); false without a readable date.
    bool GetValue(NDcm::CTag dateTag, NDcm::CTag timeTag, COleDateTime* value) const;
    // Content Date and Time, else Instance Creation Date and Time.
    bool GetDateTime(COleDateTime* value) const;

    // Tags changed, set or removed in memory, ascending.
    bool IsValueOverridden(NDcm::CTag tag) const { return m_overrideTags.count(tag.GetValue()) != 0; }
    void GetOverrideTags(RG<NDcm::CTag>* tags) const;

    // Each change goes into the object's data and runs OnDcmSetChanged.
    // False when the value does not suit the tag's VR (nothing changes).
    bool InsertValue(NDcm::CTag tag, const CString& value);
    bool InsertValue(NDcm::CTag tag, const wchar_t* value) { return InsertValue(tag, CString(value)); }
    bool InsertValue(NDcm::CTag tag, int value);
    bool InsertValue(NDcm::CTag tag, unsigned int value);
    bool InsertValue(NDcm::CTag tag, double value);
    bool InsertValue(NDcm::CTag tag, const COleDateTime& value);
    bool InsertValue(NDcm::CTag tag, NDcm::CTag value);
    bool InsertValue(NDcm::CTag tag, const RG<CString>& values);
    bool InsertValue(NDcm::CTag tag, const RG<int>& values);
    bool InsertValue(NDcm::CTag tag, const RG<unsigned int>& values);
    bool InsertValue(NDcm::CTag tag, const RG<double>& values);
    bool InsertValue(NDcm::CTag tag, const RG<COleDateTime>& values);
    // A new SOP Instance UID reports the old one to the container above
    // and makes the object new; a SOP Class UID is cached.
    bool InsertValue(NDcm::CTag tag, const CGUID& value);
    bool InsertValue(NDcm::CTag tag, std::unique_ptr<NDcm::CSequence> value);
    // Pixel Data (7FE0,0010) becomes the given value.
    bool InsertPixelData(std::unique_ptr<NDcm::CPixelData> value);
    bool InsertValue(NDcm::CTag dateTag, NDcm::CTag timeTag, const COleDateTime& value);
    void SetDateTime(const COleDateTime& value);
    void SetInstanceUID(const CGUID& uid) { InsertValue(NDcm::tagSOPInstanceUID, uid); }
    void InsertEmptyValue(NDcm::CTag tag);
    void RemoveValue(NDcm::CTag tag);
    // A copy of a value of another set, whose creators resolve a private tag.
    void InsertValueFromSet(NDcm::CTag tag, const NDcm::CValue& value, const NDcm::CSet* creators);
    void InsertSet(const NDcm::CSet& set);
    // The data become a copy of values; their tags (private creators aside)
    // and the listed ones count as changed in memory. Nothing else runs.
    void InitOverrides(const NDcm::CSet& values, const RG<NDcm::CTag>& tags);
    // The same with values themselves, which are left empty.
    void InitOverrides(NDcm::CSet&& values, const RG<NDcm::CTag>& tags);

    // The whole object into the target, then what the containers above impose.
    void CopyValuesTo(NDcm::CSet* target) const;
    // The values that FindValue gives for the tags (private creators aside)
    // into the target.
    void CopyValuesTo(NDcm::CSet* target, const RG<NDcm::CTag>& tags) const;
    // The other object's values, with what its containers impose, into this
    // object's data; nothing is marked changed.
    void Merge(const CDDicomIOD* other);

protected:
    // Takes the set over (an empty set when none is given): a new object.
    CDDicomIOD(NDDicomIOD::EType type, std::unique_ptr<NDcm::CSet> set);
    // Takes the loader over: a stored object whose data are read on demand;
    // without a loader an empty new object.
    CDDicomIOD(NDDicomIOD::EType type, std::unique_ptr<CDLoadIOD> loader);
    // Gives the data set up, for views over a set that someone else owns.
    NDcm::CSet* ReleaseSet() { return m_set.release(); }

private:
    // The listed tags and those of the data (private creators aside) count as changed in memory.
    void NoteOverrides(const RG<NDcm::CTag>& tags);
    enum ETransfer { transferCopy, transferMove, transferLink };
    bool MoveOrCopyFile(const CString& target, ETransfer how, const CString& group);
    // Makes the object independent of its file: the record keys it lacks
    // become absent in memory, values still in the file are dropped and
    // will be read again from the object's (new) file.
    bool RemoveFileRefValues();
    // Records the tag as changed in memory and tells the object.
    void Changed(NDcm::CTag tag);
    // Into the own data set, then Changed; false when the set refuses it.
    template <class T>
    bool InsertOwn(NDcm::CTag tag, T&& value);
    // Reads the file up to and including stop ((FFFE,FFFF): whole) under
    // what is in memory; false, logged, the object unchanged, on failure,
    // and false without a read once a read has failed (until the loader
    // is set again).
    bool LoadUpTo(NDcm::CTag stop);
    // What the loader read up to stop becomes the object's, its values
    // changed in memory kept.
    bool TakeLoad(std::unique_ptr<NDcm::CSet> loaded, NDcm::CTag stop);
    // Whether a first load may stop before the pixel data: the object's
    // IOD has Number of Frames.
    bool HasFramesInIOD() const;

    NDDicomIOD::EType m_type;
    mutable CGUID m_classUID;
    mutable CGUID m_instanceUID;
    std::unique_ptr<NDcm::CSet> m_set;
    std::unique_ptr<CDLoadIOD> m_loader;
    std::set<unsigned int> m_overrideTags;
    NDcm::EDataStatus m_status = NDcm::dataCreated;
    ELoadState m_loadState = loadFull;
    // A read of the file failed (and was logged): it is not read again.
    bool m_loadFailed = false;
    CString m_previousURL;
};
