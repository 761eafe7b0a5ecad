// NDcm::CComparer: decides whether two values, sequences, binary data,
// pixel data or whole data sets are equal, and orders two values of one VR.
// Every rule is a virtual operation that a derived comparer may change, and
// every difference found is reported to an overridable hook.
// NDcm::CComparerNoCase compares text without regard to case.
#pragma once

#include "platform/cstring.h"
#include "tagstream/tag.h"
#include "tagstream/vr.h"

class COleDateTime;

namespace NDcm {

class COther;
class CPixelData;
class CSequence;
class CSet;
class CValue;

// Not synchronised: the current tag changes while sets are compared, so
// one comparer serves one caller at a time.
class CComparer {
public:
    CComparer() = default;
    CComparer(const CComparer&) = default;
    CComparer& operator=(const CComparer&) = default;
    virtual ~CComparer();

    // Negative, 0 or positive. Values of the same VR are compared entry by
    // entry in the typed form of their content, a shorter list first.
    // Values of different VR are unequal: 1 when the first VR code is the
    // smaller, else -1. Binary data, pixel data, sequences and values
    // without VR are not ordered (-1).
    virtual int CompareValues(const CValue& a, const CValue& b);
    // Walks both sets in tag order; group lengths (element 0000) are left
    // out, Pixel Data is compared as pixel data.
    virtual bool IsEqualSet(const CSet& x, const CSet& y);
    // The VRs must agree (see OnUnequalVR); OB, OW and UN compare their
    // bytes, SQ its items, pixel data its frames, every other VR by
    // CompareValues.
    virtual bool IsEqualValue(const CValue& a, const CValue& b);
    // A null sequence, binary data or pixel data only equals another null.
    virtual bool IsEqualSequence(const CSequence* s, const CSequence* t);
    // Equal bytes in little-endian order; lengths that differ only by a
    // padding byte compare the shorter length. Bytes that cannot be read
    // are not equal to anything.
    virtual bool IsEqualOther(const COther* p, const COther* q);
    // The items at index; false when either sequence has none there.
    virtual bool IsEqualSequenceSet(const CSequence* s, const CSequence* t, int index);
    // Equal frame by frame in little-endian byte order; the transfer syntax
    // is not compared.
    virtual bool IsEqualPixelData(const CPixelData* p, const CPixelData* q);

    // A valid date-time's place on the scale by which CompareTypedValues
    // orders valid date-times.
    static double DateTimeOrder(const COleDateTime& value);

    // The tag of the element that IsEqualSet compared last, also inside
    // sequences; the undefined tag before any.
    CTag GetCurrentTag() const { return m_currentTag; }

protected:
    // Two invalid date-times are equal, an invalid one comes before a valid
    // one; valid ones by time.
    virtual int CompareTypedValues(EVR vr, const COleDateTime& x, const COleDateTime& y);
    virtual int CompareTypedValues(EVR vr, CTag x, CTag y);
    // Not-a-number equals itself and comes before every number.
    virtual int CompareTypedValues(EVR vr, double x, double y);
    virtual int CompareTypedValues(EVR vr, unsigned int x, unsigned int y);
    virtual int CompareTypedValues(EVR vr, int x, int y);
    // The 64-bit VRs (SV, UV, OV).
    virtual int CompareTypedValues(EVR vr, long long x, long long y);
    virtual int CompareTypedValues(EVR vr, unsigned long long x, unsigned long long y);
    // IS and DS as numbers, every other VR by CompareStrings. A text that
    // does not read wholly as a number comes after the numbers it reads as
    // and is otherwise ordered by its characters.
    virtual int CompareTypedValues(EVR vr, CString x, CString y);
    // The VRs of the Specific Character Set by the locale's collation, the
    // others by character codes; blanks count as the values hold them.
    virtual int CompareStrings(EVR vr, CString x, CString y);

    // Called at the first difference found. The undefined tag stands for
    // the end of the set that has no more elements.
    virtual void OnUnequalTag(CTag x, CTag y);
    // What IsEqualValue answers for values of different VR; false here.
    virtual bool OnUnequalVR(EVR a, EVR b);
    virtual void OnUnequalContent(const CValue& a, const CValue& b);
    virtual void OnUnequalSequenceSetCount(const CSequence* s, const CSequence* t);
    virtual void OnUnequalPixelDataFrameCount(const CPixelData* p, const CPixelData* q);
    virtual void OnUnequalPixelDataFrameByteSize(const CPixelData* p, const CPixelData* q, int frame);
    virtual void OnUnequalPixelDataFrameBytes(const CPixelData* p, const CPixelData* q, int frame);

private:
    CTag m_currentTag;
};

// Text of every VR without regard to case.
class CComparerNoCase : public CComparer {
public:
    CComparerNoCase() = default;
    CComparerNoCase(const CComparerNoCase&) = default;
    CComparerNoCase& operator=(const CComparerNoCase&) = default;
    ~CComparerNoCase() override;

protected:
    int CompareStrings(EVR vr, CString x, CString y) override;
};

} // namespace NDcm
