// The contents that own one object: binary data (OB, OW, UN), pixel data
// and sequences; and the choice of content for a VR.
#include "tagstream/valuecontent.h"

#include <vector>

#include "tagstream/dump.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"

namespace NDcm {

namespace {

// Holds binary data in a COther that it owns. m_other is never null between calls: the
// constructors, Set, ReadFrom and RemoveOther each leave an object in place, so the other methods
// use it without a test.
class COtherContent : public CValue::CContent {
public:
    explicit COtherContent(EVR vr) : CContent(vr), m_other(std::make_unique<COther>()) {}
    // Each copy gets its own COther, so that setting or removing the data of one content leaves
    // its clone alone.
    COtherContent(const COtherContent& o) : CContent(o), m_other(std::make_unique<COther>(*o.m_other)) {}
    CContent* Clone() const override { return new COtherContent(*this); }

    // An empty pointer is refused: the value always holds an object.
    bool Set(std::unique_ptr<COther> other) override {
        if (!other) return false;
        m_other = std::move(other);
        return true;
    }
    // OW as 16-bit words.
    bool Set(const RG<unsigned int>& words) override {
        // Words make sense for OW only; OB and UN fail here without the mismatch warning.
        if (m_vr != EVR_OW) return false;
        std::vector<BYTE> bytes;
        // Room for two bytes per word, with the count widened before it is doubled.
        bytes.reserve(static_cast<std::size_t>(words.GetSize()) * 2);
        for (unsigned int w : words) {
            // Low byte first, whatever the machine: 0x1234 is stored as 0x34, 0x12. Bits above the
            // sixteenth are dropped.
            bytes.push_back(static_cast<BYTE>(w & 0xFF));
            bytes.push_back(static_cast<BYTE>(w >> 8 & 0xFF));
        }
        m_other = std::make_unique<COther>(static_cast<unsigned int>(bytes.size()), bytes.data());
        return true;
    }
    bool Get(RG<unsigned int>* words) const override {
        if (m_vr != EVR_OW) return false;
        // Asks for little-endian bytes, the order in which Set stores words. The store stays in a
        // local variable because bytes points to its data during the loop.
        const CFileStore store = m_other->GetLittleEndianFileStore(false);
        const BYTE* bytes = store.GetData();
        words->RemoveAll();
        // Takes whole pairs only: five bytes give two words and the last byte is left out. A store
        // without data gives an empty list.
        for (unsigned int i = 0; bytes && i + 1 < store.GetLength(); i += 2)
            words->Add(bytes[i] | static_cast<unsigned int>(bytes[i + 1]) << 8);
        return true;
    }
    COther* GetOther() const override { return m_other.get(); }
    // Hands the object over to the caller, who must delete it, and puts an empty one in its place,
    // so that the content stays usable.
    COther* RemoveOther() override {
        COther* taken = m_other.release();
        m_other = std::make_unique<COther>();
        return taken;
    }
    bool IsEmpty() const override { return m_other->GetLength() == 0; }
    CString GetUnformattedString() const override { return L"binary data"; }
    unsigned long long GetStrmLength(const CCharsetInfo&) const override { return m_other->GetLength(); }
    bool ReadFrom(CStrm* strm, unsigned int length, const CSet&) override {
        // Starts from a new object, so that nothing of the former value remains. A length of 0 is
        // then a complete, empty value and the stream is not touched.
        m_other = std::make_unique<COther>();
        return length == 0 || strm->ReadOther(m_other.get(), m_vr, length);
    }
    void WriteToX(CStrm* strm, CTag tag, const CSet*) const override { strm->WriteOtherX(*m_other, tag, m_vr); }
    void Dump(CDump* dump) const override { m_other->Dump(dump); }

private:
    std::unique_ptr<COther> m_other;
};

// Owns one CPixelData, which is never null. It is chosen by the pixelData flag of Create and not
// by the VR, so the VR still tells how the data was stored.
class CPixelDataContent : public CValue::CContent {
public:
    explicit CPixelDataContent(EVR vr) : CContent(vr), m_pixelData(std::make_unique<CPixelData>()) {}
    // Starts with an empty object and fills it through Copy, so the clone owns a separate
    // CPixelData.
    CPixelDataContent(const CPixelDataContent& o) : CContent(o), m_pixelData(std::make_unique<CPixelData>()) {
        m_pixelData->Copy(*o.m_pixelData);
    }
    CContent* Clone() const override { return new CPixelDataContent(*this); }

    bool Set(std::unique_ptr<CPixelData> pixelData) override {
        if (!pixelData) return false;
        m_pixelData = std::move(pixelData);
        return true;
    }
    CPixelData* GetPixelData() const override { return m_pixelData.get(); }
    bool IsPixelData() const override { return true; }
    bool IsEmpty() const override { return m_pixelData->IsEmpty(); }
    CString GetUnformattedString() const override { return L"pixel data"; }
    unsigned long long GetStrmLength(const CCharsetInfo&) const override { return m_pixelData->GetLength(); }
    bool ReadFrom(CStrm* strm, unsigned int length, const CSet& set) override {
        // Empties the object in place instead of replacing it, so a pointer got from GetPixelData
        // stays valid over a read.
        m_pixelData->Empty();
        return strm->ReadPixelData(m_pixelData.get(), length, m_vr, set);
    }
    // Native pixel data read as OB is written as OB again.
    void WriteToX(CStrm* strm, CTag, const CSet* set) const override {
        // The setting belongs to the stream and outlasts this call, so its former state is kept
        // and put back on both ways out.
        const bool forced = strm->GetForcePixelDataAsVROB();
        // The setting is only ever switched on here: for another VR the caller's own choice stays
        // in force.
        if (m_vr == EVR_OB) strm->SetForcePixelDataAsVROB(true);
        try {
            strm->WritePixelDataX(*m_pixelData, set);
        } catch (...) {
            // Without this an exception would leave the stream forcing OB on pixel data written
            // later.
            strm->SetForcePixelDataAsVROB(forced);
            throw;
        }
        strm->SetForcePixelDataAsVROB(forced);
    }
    void Dump(CDump* dump) const override {
        *dump << L"pixel data with " << CDump::StrNumber(m_pixelData->GetFrameCount(), L"frame");
    }

private:
    std::unique_ptr<CPixelData> m_pixelData;
};

// Owns one CSequence, never null, under the same rules as the binary content: a null pointer is
// refused and a removed sequence is replaced by an empty one.
class CSequenceContent : public CValue::CContent {
public:
    explicit CSequenceContent(EVR vr) : CContent(vr), m_sequence(std::make_unique<CSequence>()) {}
    CSequenceContent(const CSequenceContent& o) : CContent(o), m_sequence(std::make_unique<CSequence>()) {
        m_sequence->Copy(*o.m_sequence);
    }
    CContent* Clone() const override { return new CSequenceContent(*this); }

    bool Set(std::unique_ptr<CSequence> sequence) override {
        if (!sequence) return false;
        m_sequence = std::move(sequence);
        return true;
    }
    CSequence* GetSequence() const override { return m_sequence.get(); }
    // The caller becomes the owner of the returned sequence.
    CSequence* RemoveSequence() override {
        CSequence* taken = m_sequence.release();
        m_sequence = std::make_unique<CSequence>();
        return taken;
    }
    bool IsEmpty() const override { return m_sequence->GetSize() == 0; }
    CString GetUnformattedString() const override { return L"sequence"; }
    // Sequences are written with undefined length.
    unsigned long long GetStrmLength(const CCharsetInfo&) const override { return 0xFFFFFFFF; }
    bool ReadFrom(CStrm* strm, unsigned int length, const CSet& set) override {
        m_sequence = std::make_unique<CSequence>();
        // The parent is set before the items are read, so that it is already known while
        // ReadSequence runs.
        m_sequence->SetParent(&set);
        // Only a length of 0 skips the reading; the undefined length 0xFFFFFFFF goes on to
        // ReadSequence.
        return length == 0 || strm->ReadSequence(m_sequence.get(), length);
    }
    void WriteToX(CStrm* strm, CTag tag, const CSet*) const override { strm->WriteSequenceX(*m_sequence, tag); }
    // The item sets write their own lines, unpadded.
    void Dump(CDump* dump) const override {
        dump->SetWidth(0);
        m_sequence->Dump(dump);
    }

private:
    std::unique_ptr<CSequence> m_sequence;
};

} // namespace

// The content classes are local to their source files, so Create reaches them through maker
// functions like these.
CValue::CContent* CreateOtherContent(EVR vr) { return new COtherContent(vr); }
CValue::CContent* CreatePixelDataContent(EVR vr) { return new CPixelDataContent(vr); }
CValue::CContent* CreateSequenceContent(EVR vr) { return new CSequenceContent(vr); }

// The caller owns the result, except for the shared object returned for EVR_NONE, which must not
// be deleted.
CValue::CContent* CValue::CContent::Create(EVR vr, bool pixelData) {
    // Tested before the VR, so the flag wins: OB or OW gives pixel data here and plain binary data
    // without the flag.
    if (pixelData) return CreatePixelDataContent(vr);
    switch (vr) {
    case EVR_NONE: return GetNone();
    case EVR_AE:
    case EVR_AS:
    case EVR_CS:
    case EVR_DA:
    case EVR_DS:
    case EVR_DT:
    case EVR_IS:
    case EVR_LO:
    case EVR_LT:
    case EVR_PN:
    case EVR_SH:
    case EVR_ST:
    case EVR_TM:
    case EVR_UI:
    case EVR_UT:
    case EVR_UC:
    case EVR_UR: return CreateTextContent(vr);
    case EVR_OB:
    case EVR_OW:
    case EVR_UN: return CreateOtherContent(vr);
    case EVR_SQ: return CreateSequenceContent(vr);
    default:
        // Number VRs are listed in CreateNumberContent alone; its null answer leads on to the
        // fallback.
        if (CContent* numbers = CreateNumberContent(vr)) return numbers;
        // Codes that name no VR hold their bytes as UN.
        return CreateOtherContent(EVR_UN);
    }
}

} // namespace NDcm
