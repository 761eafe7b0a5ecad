// NDcm::CSet: a DICOM data set: elements in ascending tag order, item sets
// nested through sequences, the Specific Character Set as character-set
// information, and the cached Pixel Representation and Bits Allocated.
// Private tags that code names are in dictionary form and go to this set's
// own block of their creator.
#pragma once

#include "basecraft/guid.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/element.h"

#include <memory>
#include <vector>

class IDcmAssoc;

namespace NDcm {

class CDump;
class CStatus;
struct CTagUsage;
class COther;
class CPixelData;
class CSequence;

class CSet {
public:
    using iterator = std::vector<CElement>::iterator;
    using const_iterator = std::vector<CElement>::const_iterator;

    CSet() = default;
    ~CSet() = default;
    CSet(const CSet&) = delete;
    CSet& operator=(const CSet&) = delete;

    iterator begin() { return m_elements.begin(); }
    iterator end() { return m_elements.end(); }
    const_iterator begin() const { return m_elements.begin(); }
    const_iterator end() const { return m_elements.end(); }
    int GetSize() const { return static_cast<int>(m_elements.size()); }
    bool IsEmpty() const { return m_elements.empty(); }
    iterator ToNonConst(const_iterator it) { return m_elements.begin() + (it - m_elements.cbegin()); }

    // The element of a tag, or end(). A private tag is taken in dictionary
    // form and found in this set's block of its creator, the creator coming
    // from resolve (or the dictionary when resolve is null); with resolve
    // equal to this set, or when no creator is known, the tag is looked up
    // as it is.
    const_iterator FindTag(CTag tag, const CSet* resolve = nullptr) const;
    const CValue* FindValue(CTag tag, const CSet* resolve = nullptr) const;

    // Private blocks. The text of this set's creator element of the tag's
    // block when it exists with VR LO; empty otherwise (also for a creator tag).
    CString GetBlockIDForPrivateTag(CTag tag) const;
    // The value of a private tag in this set's block of creator id, whatever
    // block byte the tag has; with an empty id the tag as it is. Null when absent.
    const CValue* FindPrivateValue(CTag tag, const CString& id) const;
    // Stores a copy of the value in this set's block of creator id, which is
    // made (at the lowest free creator number) when the set has none yet.
    // The tag the value went to; the undefined tag, nothing stored, for an
    // empty id, a tag that is not a private data element, or a group whose
    // 240 blocks are all taken.
    CTag InsertPrivateValue(CTag tag, const CString& id, const CValue& value);

    // Every insertion takes over the content of the value it is given.
    // False when nothing was stored: a private element whose creator is not
    // known, or a creator element handed over from elsewhere (this set makes
    // its own creators).
    bool InsertValueImpl(CTag tag, CValue* value, const CSet* resolve = nullptr);
    void InsertEmptyValue(CTag tag, const CSet* other = nullptr);
    void InsertValueFromSet(const_iterator element, const CSet& other);
    void InsertValueFromSet(CTag tag, const CValue& value, const CSet* resolve);
    void InsertValues(const CSet& other, const RG<CTag>& tags, const CSet* resolve = nullptr);
    // Copies of all elements of other; the character sets of both are kept.
    void InsertSet(const CSet& other);
    // An empty element for every element of other, private blocks laid out alike.
    void AddEmptyElements(const CSet& other);
    void Copy(const CSet& other);
    // As Copy, with other's values themselves, not copies: other is left empty.
    void Copy(CSet&& other);

    // Typed values: standard tags directly, private tags in dictionary form
    // (the dictionary's creator of the block decides which block of this set
    // is meant). A value of the dictionary's VR for the tag, set from the
    // argument; false, the set unchanged, when the VR does not take it
    // (error 10394 logged), when the dictionary knows no creator for a
    // private tag, or for a creator tag (creators are made with their blocks).
    bool InsertValue(CTag tag, CString value);
    bool InsertValue(CTag tag, const wchar_t* value) { return InsertValue(tag, CString(value)); }
    // The UID's text, replacing an existing value.
    bool InsertValue(CTag tag, CGUID uid);
    bool InsertValue(CTag tag, int value);
    bool InsertValue(CTag tag, unsigned int value);
    bool InsertValue(CTag tag, double value);
    bool InsertValue(CTag tag, CTag value);
    // Formatted by the VR: DA, TM or DT.
    bool InsertValue(CTag tag, const COleDateTime& value);
    bool InsertValue(CTag tag, const RG<CString>& values);
    bool InsertValue(CTag tag, const RG<int>& values);
    bool InsertValue(CTag tag, const RG<unsigned int>& values);
    bool InsertValue(CTag tag, const RG<double>& values);
    bool InsertValue(CTag tag, const RG<CTag>& values);
    bool InsertValue(CTag tag, const RG<COleDateTime>& values);
    bool InsertValue(CTag tag, const RG<CGUID>& values);
    // The objects belong to the set, or are destroyed when it refuses them.
    bool InsertValue(CTag tag, std::unique_ptr<COther> value);
    bool InsertValue(CTag tag, std::unique_ptr<CSequence> value);
    bool InsertPixelData(std::unique_ptr<CPixelData> value);

    // Typed getters, private tags in dictionary form as above. An absent
    // tag gives an empty text, an invalid UID, a null object, or false with
    // the output untouched.
    CString GetString(CTag tag) const;
    CGUID GetUID(CTag tag) const;
    // Throws CDicomException when the tag holds no valid UID.
    CGUID GetUIDX(CTag tag) const;
    const CSequence* GetSequence(CTag tag) const;
    const CPixelData* GetPixelData() const;
    const COther* GetOther(CTag tag) const;
    bool GetValue(CTag tag, unsigned int* out) const;
    bool GetValue(CTag tag, int* out) const;
    bool GetValue(CTag tag, double* out) const;
    bool GetValue(CTag tag, CTag* out) const;
    // A DA, TM or DT value as a date-time.
    bool GetValue(CTag tag, COleDateTime* out) const;
    bool GetValue(CTag tag, RG<CString>* out) const;
    bool GetValue(CTag tag, RG<unsigned int>* out) const;
    bool GetValue(CTag tag, RG<int>* out) const;
    bool GetValue(CTag tag, RG<double>* out) const;
    bool GetValue(CTag tag, RG<CTag>* out) const;
    bool GetValue(CTag tag, RG<COleDateTime>* out) const;
    bool GetValue(CTag tag, RG<CGUID>* out) const;
    // The date of one tag with the time of another; the date alone at
    // midnight when the time is absent or unreadable. False without a valid date.
    bool GetValue(CTag dateTag, CTag timeTag, COleDateTime* out) const;

    iterator erase(iterator position);
    void clear() { RemoveAll(); }
    void RemoveAll();
    void RemoveValue(CTag tag, const CSet* resolve = nullptr);
    std::unique_ptr<COther> RemoveOther(CTag tag, const CSet* resolve = nullptr);
    std::unique_ptr<CSequence> RemoveSequence(CTag tag, const CSet* resolve = nullptr);
    // Removes every element that may point into a file; true when any went.
    bool RemoveFileRefValues();

    // This set's own information, else that of the nearest enclosing set that has one.
    const CCharsetInfo& GetCharsetInfo() const;
    // Replaces (0008,0005) here and removes it from every nested item.
    void SetCharsetInfo(const CCharsetInfo& info);
    void RemoveCharsetInfo();
    // For a query identifier, whose (0008,0005) is a key like any other:
    // an empty (0008,0005) when the set has no character sets of its own,
    // a return key that asks the peer to name the character set of its
    // answers. Every other insertion of an empty (0008,0005) removes it.
    void InsertCharsetKey();

    bool IsSigned() const { return m_pixelRepresentation != 0; }
    int GetBitsAllocated() const { return m_bitsAllocated; }
    const CSequence* GetSeqEncap() const { return m_parent; }
    void SetEncap(const CSequence* parent) { m_parent = parent; }

    // Walks the set and a usage list (ascending, ended by the undefined tag)
    // side by side: the first problem goes into status, every problem into
    // the log; true when the status is still success at the end. request
    // is needed for entries that must repeat a request's value; through
    // assoc an unexpected tag is reported once per association.
    bool IsValid(CStatus* status, const CTagUsage* usage, bool allowOthers, const CSet* request,
                 IDcmAssoc* assoc) const;

    void Dump(CDump* dump) const;
    // Dumps to the standard error stream of the process's console.
    void Dump() const;

private:
    // Inserts or replaces, searching from hint, which must not lie behind the tag's place.
    void Insert(CTag tag, CValue* value, iterator hint);
    void Insert(CTag tag, CValue* value) { Insert(tag, value, begin()); }

    // The creator element of id in group, or end(); with create, one is
    // made at the lowest free creator number when none exists (end() when
    // none is free).
    const_iterator FindBlockID(unsigned short group, const CString& id) const;
    iterator FindBlockID(unsigned short group, const CString& id, bool create);
    const_iterator FindPrivateTag(CTag tag, const CString& id) const;
    // No element in the tag's block (gggg,xx00)..(gggg,xxFF).
    bool IsPrivateBlockEmpty(CTag tag) const;
    CTag InsertPrivateValue(CTag tag, const CString& id, CValue* value);
    // The private branch of InsertValueImpl.
    bool InsertPrivateValueImpl(CTag tag, CValue* value, const CSet* resolve);
    // The exact tag, or end().
    const_iterator FindExact(CTag tag, const_iterator from) const;

    template <class T>
    bool InsertTyped(CTag tag, T value);
    template <class T>
    bool GetTyped(CTag tag, T* out) const;

    const CSequence* m_parent = nullptr;
    std::vector<CElement> m_elements;
    unsigned int m_pixelRepresentation = 0;
    int m_bitsAllocated = 0;
    CCharsetInfo m_charset;
};

} // namespace NDcm
