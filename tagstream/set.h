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

namespace NDcm {

class CDump;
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
    // equal to this set the tag is looked up as it is.
    const_iterator FindTag(CTag tag, const CSet* resolve = nullptr) const;
    const CValue* FindValue(CTag tag, const CSet* resolve = nullptr) const;
    // The text of this set's creator element of the tag's block when it
    // exists with VR LO; empty otherwise.
    CString GetBlockIDForPrivateTag(CTag tag) const;

    // Every insertion takes over the content of the value it is given.
    void InsertValueImpl(CTag tag, CValue* value, const CSet* resolve = nullptr);
    void InsertEmptyValue(CTag tag, const CSet* other = nullptr);
    void InsertValueFromSet(const_iterator element, const CSet& other);
    void InsertValueFromSet(CTag tag, const CValue& value, const CSet* resolve);
    void InsertValues(const CSet& other, const RG<CTag>& tags, const CSet* resolve = nullptr);
    // Copies of all elements of other; the character sets of both are kept.
    void InsertSet(const CSet& other);
    // An empty element for every element of other, private blocks laid out alike.
    void AddEmptyElements(const CSet& other);
    void Copy(const CSet& other);

    // A value of the dictionary's VR for the tag, set from the argument;
    // false (error 10394 logged, the set unchanged) when it does not take it.
    bool InsertValue(CTag tag, CString value);
    bool InsertValue(CTag tag, const wchar_t* value) { return InsertValue(tag, CString(value)); }
    bool InsertValue(CTag tag, CGUID uid);
    bool InsertValue(CTag tag, int value);
    bool InsertValue(CTag tag, unsigned int value);
    bool InsertValue(CTag tag, double value);
    bool InsertValue(CTag tag, CTag value);
    bool InsertValue(CTag tag, const COleDateTime& value);
    bool InsertValue(CTag tag, const RG<CString>& values);
    bool InsertValue(CTag tag, const RG<int>& values);
    bool InsertValue(CTag tag, const RG<unsigned int>& values);
    bool InsertValue(CTag tag, const RG<double>& values);
    bool InsertValue(CTag tag, const RG<CTag>& values);
    bool InsertValue(CTag tag, const RG<COleDateTime>& values);
    bool InsertValue(CTag tag, std::unique_ptr<COther> value);
    bool InsertValue(CTag tag, std::unique_ptr<CSequence> value);

    CString GetString(CTag tag) const;
    bool GetValue(CTag tag, int* out) const;
    bool GetValue(CTag tag, unsigned int* out) const;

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

    bool IsSigned() const { return m_pixelRepresentation != 0; }
    int GetBitsAllocated() const { return m_bitsAllocated; }
    const CSequence* GetSeqEncap() const { return m_parent; }
    void SetEncap(const CSequence* parent) { m_parent = parent; }

    void Dump(CDump* dump) const;
    // Dumps to the standard error stream of the process's console.
    void Dump() const;

private:
    // Inserts or replaces, searching from hint, which must not lie behind the tag's place.
    void Insert(CTag tag, CValue* value, iterator hint);
    void Insert(CTag tag, CValue* value) { Insert(tag, value, begin()); }
    // The set's tag of a private tag in dictionary form; undefined when no creator is known.
    CTag ResolvePrivate(CTag tag, const CSet* resolve, bool allocate);
    CTag FindPrivate(CTag tag, const CSet* resolve) const;
    template <class T>
    bool InsertTyped(CTag tag, T value);

    const CSequence* m_parent = nullptr;
    std::vector<CElement> m_elements;
    unsigned int m_pixelRepresentation = 0;
    int m_bitsAllocated = 0;
    CCharsetInfo m_charset;
};

} // namespace NDcm
