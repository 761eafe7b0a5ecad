/*
 * Holds the table of value representations and the class that stores one element's value. VR
 * questions are answered from a constant table through an index built at compile time. A value
 * owns one content object, chosen from its VR on construction, and the setters, getters, parsing
 * and stream calls are passed straight to it, so its kind decides which types are taken. Empty
 * values may share a single content, which is why assignment and destruction compare with it
 * before deleting. The setters work inside the content; assignment and SwapContent are what
 * replace the pointer.
 */
#include "tagstream/value.h"

#include "platform/oledatetime.h"
#include "tagstream/datetimetext.h"
#include "tagstream/dump.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/strm.h"
#include "tagstream/valuecontent.h"

#include <array>
#include <iterator>
#include <utility>

namespace NDcm {

namespace {

// One row per VR. A code without a row counts as invalid, and the queries below then answer false
// or 0.
struct SVRInfo {
    EVR vr;
    // Also 0 where the table gives no fixed binary size, as for text, OB, OW, UN and SQ.
    unsigned int size; // of one binary value
    // 0 where no limit is given. Rows with a binary size repeat that size here, for example 8 and
    // 8 for FD.
    unsigned int maxLength;
    bool isLong;
    // Set for LT, ST, UR and UT, in whose values a backslash is an ordinary character.
    bool singleValue;
    bool text;
    // Differs from text in one row only: PN is written in the Specific Character Set but does not
    // count as a text VR.
    bool charset;
};

// The newer VRs (OD, OL, OV, SV, UC, UR, UV) carry 32-bit lengths; UR is
// one URI, UC multi-valued text in the Specific Character Set.
constexpr SVRInfo kVRs[] = {
    {EVR_AE, 0, 16, false, false, false, false}, {EVR_AS, 0, 4, false, false, false, false},
    {EVR_AT, 4, 4, false, false, false, false},  {EVR_CS, 0, 16, false, false, false, false},
    {EVR_DA, 0, 10, false, false, false, false}, {EVR_DS, 0, 16, false, false, false, false},
    {EVR_DT, 0, 26, false, false, false, false}, {EVR_FD, 8, 8, false, false, false, false},
    {EVR_FL, 4, 4, false, false, false, false},  {EVR_IS, 0, 12, false, false, false, false},
    {EVR_LO, 0, 64, false, false, true, true},   {EVR_LT, 0, 10240, false, true, true, true},
    {EVR_OB, 0, 0, true, false, false, false},   {EVR_OD, 8, 8, true, false, false, false},
    {EVR_OF, 4, 4, true, false, false, false},   {EVR_OL, 4, 4, true, false, false, false},
    {EVR_OV, 8, 8, true, false, false, false},   {EVR_OW, 0, 0, true, false, false, false},
    {EVR_PN, 0, 64, false, false, false, true},  {EVR_SH, 0, 16, false, false, true, true},
    {EVR_SL, 4, 4, false, false, false, false},  {EVR_SQ, 0, 0, true, false, false, false},
    {EVR_SS, 2, 2, false, false, false, false},  {EVR_ST, 0, 1024, false, true, true, true},
    {EVR_SV, 8, 8, true, false, false, false},   {EVR_TM, 0, 16, false, false, false, false},
    {EVR_UC, 0, 0, true, false, true, true},     {EVR_UI, 0, 64, false, false, false, false},
    {EVR_UL, 4, 4, false, false, false, false},  {EVR_UN, 0, 0, true, false, false, false},
    {EVR_UR, 0, 0, true, true, false, false},    {EVR_US, 2, 2, false, false, false, false},
    {EVR_UT, 0, 0, true, true, true, true},      {EVR_UV, 8, 8, true, false, false, false},
};

// A VR is two capital letters: its entry is found by them, not by a search
// of the table, since every element read or written asks.
constexpr unsigned int kLetterPairs = 26 * 26;

// Maps a code to 0..675, or to kLetterPairs when it is not two capital letters. The first letter
// sits in the low byte: US is 0x5355, so first is 20, second is 18 and the result is 20 * 26 + 18
// = 538.
constexpr unsigned int LetterPair(unsigned int vr) {
    // The subtraction is unsigned, so a byte below 'A' wraps to a huge number and the single test
    // against 26 catches both ends of the range.
    const unsigned int first = (vr & 0xFF) - 'A', second = (vr >> 8 & 0xFF) - 'A';
    // Bits above the low 16 take no part in the two letters; without this test a larger number
    // could pass for a valid VR.
    return vr > 0xFFFF || first >= 26 || second >= 26 ? kLetterPairs : first * 26 + second;
}

// Position in kVRs by letter pair. The array is evaluated at compile time, so a row whose code is
// not two capital letters would index past its end and fail to compile. If a VR had two rows, the
// later one would win.
constexpr auto kVRIndex = [] {
    std::array<signed char, kLetterPairs> index{};
    // The array starts zeroed, but 0 is the position of the first row, AE, so unused pairs need -1
    // to be told apart.
    for (signed char& i : index) i = -1;
    // The narrowing to signed char holds while the table has at most 128 rows.
    for (std::size_t i = 0; i < std::size(kVRs); ++i) index[LetterPair(kVRs[i].vr)] = static_cast<signed char>(i);
    return index;
}();

// Returns the row for a code, or null for a pair without one and for anything that is not a pair
// of capitals, such as 0. The row is static, so the pointer stays good for the life of the
// program.
const SVRInfo* Find(unsigned int vr) {
    const unsigned int pair = LetterPair(vr);
    if (pair >= kLetterPairs || kVRIndex[pair] < 0) return nullptr;
    return &kVRs[static_cast<std::size_t>(kVRIndex[pair])];
}

} // namespace

CString EVR__ToString(EVR vr) {
    CString text;
    text += static_cast<wchar_t>(vr & 0xFF);
    text += static_cast<wchar_t>(vr >> 8);
    return text;
}

// Case matters: "US" gives 0x5355, while "us" is no valid VR and gives EVR_NONE.
EVR EVR__FromString(const CString& text) {
    // Wider characters must go before the two are combined, since the high bits of the first would
    // run into the byte of the second.
    if (text.GetLength() != 2 || text[0] > 0xFF || text[1] > 0xFF) return EVR_NONE;
    const unsigned int code = static_cast<unsigned int>(text[1]) << 8 | static_cast<unsigned int>(text[0]);
    return CValue::IsValidVR(code) ? static_cast<EVR>(code) : EVR_NONE;
}

bool CValue::IsValidVR(unsigned int vr) { return Find(vr) != nullptr; }
// An unknown code counts as short here, so a caller that must tell the two apart asks IsValidVR
// first.
bool CValue::IsLongVR(EVR vr) {
    const SVRInfo* i = Find(vr);
    return i && i->isLong;
}
bool CValue::IsSingleValueVR(EVR vr) {
    const SVRInfo* i = Find(vr);
    return i && i->singleValue;
}
bool CValue::IsTextVR(EVR vr) {
    const SVRInfo* i = Find(vr);
    return i && i->text;
}
bool CValue::IsSpecificCharsetVR(EVR vr) {
    const SVRInfo* i = Find(vr);
    return i && i->charset;
}
unsigned int CValue::GetLengthFromVR(EVR vr) {
    const SVRInfo* i = Find(vr);
    return i ? i->size : 0;
}
// An unknown code gives 0 as well, the same answer as a VR without a limit.
unsigned int CValue::GetMaxLengthFromVR(EVR vr) {
    const SVRInfo* i = Find(vr);
    return i ? i->maxLength : 0;
}

bool CValue::GetDateTimeFromString(SYSTEMTIME* out, CString text, EVR vr) {
    return NDateTime::GetDateTimeFromString(out, std::move(text), vr);
}

CString CValue::GetStringFromDateTime(const COleDateTime& value, EVR vr) {
    return NDateTime::GetStringFromDateTime(value, vr);
}

namespace {

// The shared content of empty values, asked for by every value that goes.
CValue::CContent* None() {
    // Fetched once and compared by address from then on. GetNone must therefore keep handing out
    // this same object, or values would delete the shared content. A plain pointer has no
    // destructor, so values destroyed at program exit can still compare with it.
    static CValue::CContent* const none = CValue::CContent::GetNone();
    return none;
}

} // namespace

// m_content must never be null: the methods below use it without a test.
CValue::CValue(EVR vr, bool pixelData) : m_content(CContent::Create(vr, pixelData)) {}

// Each value deletes its own content, so a copy needs its own clone; copying the pointer would
// delete the content twice.
CValue::CValue(const CValue& other) : m_content(other.m_content->Clone()) {}

CValue& CValue::operator=(const CValue& other) {
    if (this == &other) return *this;
    // Cloned before the old content goes, so that an exception from Clone leaves this value as it
    // was.
    CContent* copy = other.m_content->Clone();
    if (m_content != None()) delete m_content;
    m_content = copy;
    return *this;
}

CValue::~CValue() {
    // Other values may still point to the shared content.
    if (m_content != None()) delete m_content;
}

// The shared empty content may change hands like any other, because ownership is decided by
// address at the time of deletion.
void CValue::SwapContent(CValue* other) {
    if (other != this) std::swap(m_content, other->m_content);
}

// The argument's type picks the overload, and a content that has not overridden it refuses through
// CContent::Mismatch.
bool CValue::Set(const RG<COleDateTime>& v) { return m_content->Set(v); }
bool CValue::Set(const RG<CTag>& v) { return m_content->Set(v); }
bool CValue::Set(const RG<double>& v) { return m_content->Set(v); }
bool CValue::Set(const RG<int>& v) { return m_content->Set(v); }
bool CValue::Set(const RG<unsigned int>& v) { return m_content->Set(v); }
bool CValue::Set(const RG<long long>& v) { return m_content->Set(v); }
bool CValue::Set(const RG<unsigned long long>& v) { return m_content->Set(v); }
bool CValue::Set(const RG<CString>& v) { return m_content->Set(v); }
bool CValue::Set(const COleDateTime& v) { return m_content->Set(v); }
bool CValue::Set(CTag v) { return m_content->Set(v); }
bool CValue::Set(double v) { return m_content->Set(v); }
bool CValue::Set(int v) { return m_content->Set(v); }
bool CValue::Set(unsigned int v) { return m_content->Set(v); }
bool CValue::Set(long long v) { return m_content->Set(v); }
bool CValue::Set(unsigned long long v) { return m_content->Set(v); }
// The pointer is moved on whether or not the content accepts it, so the caller no longer holds the
// object after a false result.
bool CValue::Set(std::unique_ptr<COther> v) { return m_content->Set(std::move(v)); }
bool CValue::Set(std::unique_ptr<CPixelData> v) { return m_content->Set(std::move(v)); }
bool CValue::Set(std::unique_ptr<CSequence> v) { return m_content->Set(std::move(v)); }
bool CValue::Set(CString v) { return m_content->Set(std::move(v)); }
// A UID is stored as its text, so it goes wherever a string is accepted; nothing here requires the
// VR to be UI.
bool CValue::Set(CGUID uid) { return m_content->Set(uid.ToString()); }

// Test the result before using out: the refusal in CContent leaves it untouched.
bool CValue::Get(RG<COleDateTime>* out) const { return m_content->Get(out); }
bool CValue::Get(RG<CTag>* out) const { return m_content->Get(out); }
bool CValue::Get(RG<double>* out) const { return m_content->Get(out); }
bool CValue::Get(RG<int>* out) const { return m_content->Get(out); }
bool CValue::Get(RG<unsigned int>* out) const { return m_content->Get(out); }
bool CValue::Get(RG<long long>* out) const { return m_content->Get(out); }
bool CValue::Get(RG<unsigned long long>* out) const { return m_content->Get(out); }
bool CValue::Get(RG<CString>* out) const { return m_content->Get(out); }
bool CValue::Get(COleDateTime* out) const { return m_content->Get(out); }
bool CValue::Get(CTag* out) const { return m_content->Get(out); }
bool CValue::Get(double* out) const { return m_content->Get(out); }
bool CValue::Get(int* out) const { return m_content->Get(out); }
bool CValue::Get(unsigned int* out) const { return m_content->Get(out); }
bool CValue::Get(long long* out) const { return m_content->Get(out); }
bool CValue::Get(unsigned long long* out) const { return m_content->Get(out); }

CString CValue::GetString() const { return m_content->GetString(); }
CString CValue::GetUnformattedString() const { return m_content->GetUnformattedString(); }

// The content returns a non-const pointer even from a const method, so it is these pairs of
// overloads that keep a const value's object const. The content keeps ownership, and a content of
// another kind gives null.
const CSequence* CValue::GetSequence() const { return m_content->GetSequence(); }
CSequence* CValue::GetSequence() { return m_content->GetSequence(); }
const CPixelData* CValue::GetPixelData() const { return m_content->GetPixelData(); }
CPixelData* CValue::GetPixelData() { return m_content->GetPixelData(); }
const COther* CValue::GetOther() const { return m_content->GetOther(); }
COther* CValue::GetOther() { return m_content->GetOther(); }
// The content gives up a raw pointer, which is wrapped at once so that it cannot leak. It is null
// when the content holds no sequence.
std::unique_ptr<CSequence> CValue::RemoveSequence() { return std::unique_ptr<CSequence>(m_content->RemoveSequence()); }
std::unique_ptr<COther> CValue::RemoveOther() { return std::unique_ptr<COther>(m_content->RemoveOther()); }

bool CValue::GetDateTimeRange(COleDateTime* from, COleDateTime* to) const {
    return m_content->GetDateTimeRange(from, to);
}
bool CValue::ParseFormattedString(CString text) { return m_content->ParseFormattedString(std::move(text)); }

EVR CValue::GetVR() const { return m_content->GetVR(); }
int CValue::GetVM() const { return m_content->GetVM(); }
CValue::EType CValue::GetType() const { return m_content->GetType(); }
bool CValue::IsEmpty() const { return m_content->IsEmpty(); }
bool CValue::IsValid() const { return m_content->IsValid(); }
bool CValue::IsPixelData() const { return m_content->IsPixelData(); }

unsigned long long CValue::GetStrmLength(const CCharsetInfo& charset) const {
    return m_content->GetStrmLength(charset);
}

void CValue::Dump(CDump* dump) const {
    dump->SetWidth(20);
    // An empty value that is not valid still goes to the content's own dump, so that it is not
    // passed off as merely empty.
    if (IsEmpty() && IsValid())
        *dump << L"/* empty */";
    else
        m_content->Dump(dump);
    // The width is meant for the value alone; what follows in the dump starts again from 0.
    dump->SetWidth(0);
}

// The temporary returned by OnStandardError lives until the end of the full expression, so the raw
// pointer stays good throughout the call.
void CValue::Dump() const { Dump(CDump::OnStandardError().get()); }

bool CValue::ReadFrom(CStrm* strm, unsigned int length, const CSet& set) {
    return m_content->ReadFrom(strm, length, set);
}

void CValue::WriteToX(CStrm* strm, CTag tag, const CSet* set) const { m_content->WriteToX(strm, tag, set); }

} // namespace NDcm
