// NDcm::CValue::CContent: the typed contents of values, internal to the
// toolkit. Every operation that a content kind does not provide logs the
// "VR mismatch" warning and fails.
#pragma once

#include "tagstream/value.h"

#include <cstddef>

class COleDateTime;

namespace NDcm {

class CValue::CContent {
public:
    explicit CContent(EVR vr) : m_vr(vr) {}
    virtual ~CContent();
    CContent(const CContent&) = default;
    CContent& operator=(const CContent&) = delete;

    virtual CContent* Clone() const = 0;

    virtual bool Set(const RG<COleDateTime>&);
    virtual bool Set(const RG<CTag>&);
    virtual bool Set(const RG<double>&);
    virtual bool Set(const RG<int>&);
    virtual bool Set(const RG<unsigned int>&);
    virtual bool Set(const RG<long long>&);
    virtual bool Set(const RG<unsigned long long>&);
    virtual bool Set(const RG<CString>&);
    virtual bool Set(const COleDateTime&);
    virtual bool Set(CTag);
    virtual bool Set(double);
    virtual bool Set(int);
    virtual bool Set(unsigned int);
    virtual bool Set(long long);
    virtual bool Set(unsigned long long);
    virtual bool Set(std::unique_ptr<COther>);
    virtual bool Set(std::unique_ptr<CPixelData>);
    virtual bool Set(std::unique_ptr<CSequence>);
    virtual bool Set(CString);
    virtual bool Get(RG<COleDateTime>*) const;
    virtual bool Get(RG<CTag>*) const;
    virtual bool Get(RG<double>*) const;
    virtual bool Get(RG<int>*) const;
    virtual bool Get(RG<unsigned int>*) const;
    virtual bool Get(RG<long long>*) const;
    virtual bool Get(RG<unsigned long long>*) const;
    virtual bool Get(RG<CString>*) const;
    virtual bool Get(COleDateTime*) const;
    virtual bool Get(CTag*) const;
    virtual bool Get(double*) const;
    virtual bool Get(int*) const;
    virtual bool Get(unsigned int*) const;
    virtual bool Get(long long*) const;
    virtual bool Get(unsigned long long*) const;
    virtual CString GetString() const;
    virtual CSequence* GetSequence() const;
    virtual CPixelData* GetPixelData() const;
    virtual COther* GetOther() const;
    virtual CSequence* RemoveSequence();
    virtual COther* RemoveOther();
    // DA, TM and DT text (a single value or a range); false for other VRs.
    virtual bool GetDateTimeRange(COleDateTime* from, COleDateTime* to) const;
    virtual int GetVM() const;
    virtual bool IsEmpty() const = 0;
    virtual EType GetType() const;
    virtual CString GetUnformattedString() const = 0;
    // A date in the user's format for DA.
    virtual bool ParseFormattedString(CString text);
    virtual bool IsValid() const { return true; }
    virtual bool IsPixelData() const { return false; }
    virtual unsigned long long GetStrmLength(const CCharsetInfo& charset) const = 0;
    // The content reads itself from the stream, which has decided the VR,
    // the length and the byte order; and writes itself with its head.
    virtual bool ReadFrom(CStrm* strm, unsigned int length, const CSet& set) = 0;
    virtual void WriteToX(CStrm* strm, CTag tag, const CSet* set) const = 0;
    virtual void Dump(CDump* dump) const = 0;

    EVR GetVR() const { return m_vr; }

    // A data set read or let go makes or frees a content per element: each
    // thread keeps the memory of the small ones it freed for the next ones
    // it makes, beside the allocator.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

    // The content for a VR (see CValue::CValue); the shared no-VR object for 0.
    static CContent* Create(EVR vr, bool pixelData);
    static CContent* GetNone();

protected:
    // Logs the mismatch warning; false.
    bool Mismatch() const;

    EVR m_vr;
};

// The makers of each kind, for CContent::Create.
CValue::CContent* CreateTextContent(EVR vr);
CValue::CContent* CreateNumberContent(EVR vr);
CValue::CContent* CreateOtherContent(EVR vr);
CValue::CContent* CreatePixelDataContent(EVR vr);
CValue::CContent* CreateSequenceContent(EVR vr);

} // namespace NDcm
