// NDcm::CValue: the value of one DICOM data element, a value representation
// with a content of the typed form that suits it (text, integers, floating
// point, tags, binary data, pixel data or a sequence of data sets); and the
// static knowledge about value representations.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"
#include "tagstream/vr.h"

#include <memory>

class COleDateTime;
struct SYSTEMTIME;

namespace NDcm {

class CCharsetInfo;
class CDump;
class COther;
class CPixelData;
class CSequence;
class CSet;
class CStrm;

// The two letters of a VR, the low byte first.
CString EVR__ToString(EVR vr);
// The code of a two-letter text when it names a valid VR, else 0.
EVR EVR__FromString(const CString& text);

class CValue {
public:
    enum EType { typeNone = 0, typeInt, typeUInt, typeDouble, typeString, typeTag, typeDateTime };

    class CContent;

    // The content for the VR; with pixelData the pixel-data content whatever the VR.
    explicit CValue(EVR vr = EVR_NONE, bool pixelData = false);
    CValue(const CValue& other);
    CValue& operator=(const CValue& other);
    ~CValue();
    // Exchanges the contents without copying.
    void SwapContent(CValue* other);

    // VR knowledge.
    static bool IsValidVR(unsigned int vr);
    // The explicit-VR header has two reserved bytes and a 32-bit length.
    static bool IsLongVR(EVR vr);
    // Never split on the backslash.
    static bool IsSingleValueVR(EVR vr);
    static bool IsTextVR(EVR vr);
    static bool IsSpecificCharsetVR(EVR vr);
    // The size of one binary value; 0 for text, OB, OW, UN, SQ and unknown codes.
    static unsigned int GetLengthFromVR(EVR vr);
    // 0: no limit known.
    static unsigned int GetMaxLengthFromVR(EVR vr);
    static bool GetDateTimeFromString(SYSTEMTIME* out, CString text, EVR vr);
    static CString GetStringFromDateTime(const COleDateTime& value, EVR vr);

    // Setters replace the whole value; false (the value unchanged) when the
    // content does not take the type.
    bool Set(const RG<COleDateTime>& values);
    bool Set(const RG<CTag>& values);
    bool Set(const RG<double>& values);
    bool Set(const RG<int>& values);
    bool Set(const RG<unsigned int>& values);
    bool Set(const RG<long long>& values);
    bool Set(const RG<unsigned long long>& values);
    bool Set(const RG<CString>& values);
    bool Set(const COleDateTime& value);
    bool Set(CTag value);
    bool Set(double value);
    bool Set(int value);
    bool Set(unsigned int value);
    bool Set(long long value);
    bool Set(unsigned long long value);
    // Ownership passes to the value; on a content of another kind the object is deleted.
    bool Set(std::unique_ptr<COther> value);
    bool Set(std::unique_ptr<CPixelData> value);
    bool Set(std::unique_ptr<CSequence> value);
    bool Set(CString value);
    bool Set(const wchar_t* value) { return Set(CString(value)); }
    bool Set(CGUID uid);

    // Getters into a list replace its contents.
    bool Get(RG<COleDateTime>* out) const;
    bool Get(RG<CTag>* out) const;
    bool Get(RG<double>* out) const;
    bool Get(RG<int>* out) const;
    bool Get(RG<unsigned int>* out) const;
    bool Get(RG<long long>* out) const;
    bool Get(RG<unsigned long long>* out) const;
    bool Get(RG<CString>* out) const;
    bool Get(COleDateTime* out) const;
    bool Get(CTag* out) const;
    bool Get(double* out) const;
    bool Get(int* out) const;
    bool Get(unsigned int* out) const;
    bool Get(long long* out) const;
    bool Get(unsigned long long* out) const;

    // The stored text of a text value; empty with a mismatch warning otherwise.
    CString GetString() const;
    // The value as text for every kind.
    CString GetUnformattedString() const;
    CString ToString() const { return GetUnformattedString(); }
    CGUID GetUID() const { return CGUID(GetString()); }

    const CSequence* GetSequence() const;
    CSequence* GetSequence();
    const CPixelData* GetPixelData() const;
    CPixelData* GetPixelData();
    const COther* GetOther() const;
    COther* GetOther();
    // Hand the held object over, leaving a new empty one.
    std::unique_ptr<CSequence> RemoveSequence();
    std::unique_ptr<COther> RemoveOther();

    bool GetDateTimeRange(COleDateTime* from, COleDateTime* to) const;
    bool ParseFormattedString(CString text);

    EVR GetVR() const;
    int GetVM() const;
    EType GetType() const;
    bool IsEmpty() const;
    bool IsValid() const;
    // The content is pixel data (the value of (7FE0,0010)), whatever the VR.
    bool IsPixelData() const;

    // The length in a stream before padding.
    unsigned long long GetStrmLength(const CCharsetInfo& charset) const;
    // Reads the content from the stream (Part 10 or network data) for a
    // value of this VR and length inside set; false when the data is short
    // or malformed. A value without VR reads nothing and fails.
    bool ReadFrom(CStrm* strm, unsigned int length, const CSet& set);
    // Writes the element's head and content; the stream's exceptions pass through.
    void WriteToX(CStrm* strm, CTag tag, const CSet* set) const;
    void Dump(CDump* dump) const;
    // Dumps to the standard error stream of the process's console.
    void Dump() const;

private:
    CContent* m_content;
};

} // namespace NDcm
