#include "svcbridge/print/psconvert.h"

#include "platform/wintime.h"
#include "svcbridge/generated/psmessages.h"

namespace NSvcBridge {

namespace {

template <unsigned N>
void ToList(const RG<CString>& texts, CD_OSTREL_VM<CD_OSTREL_CHAR<N>>* field) {
    field->RemoveAll();
    for (const CString& text : texts) field->Add(std::make_unique<CD_OSTREL_CHAR<N>>(text));
}

template <unsigned N>
void FromList(const CD_OSTREL_VM<CD_OSTREL_CHAR<N>>& field, RG<CString>* texts) {
    texts->RemoveAll();
    for (int i = 0; i < field.GetSize(); ++i) texts->Add(field[i]->GetText());
}

// Short numbers keep their low 16 bits (the field drops the rest).
unsigned int Short(int value) { return static_cast<unsigned int>(value); }

} // namespace

std::uint32_t ToWireTime(const COleDateTime& time) {
    SYSTEMTIME local;
    long long seconds = 0;
    if (time.GetStatus() != COleDateTime::valid || !time.GetAsSystemTime(local) ||
        !NPlat::LocalTimeToUnixSeconds(local, &seconds) || seconds < 0 || seconds > 0xFFFFFFFFll)
        return 0;
    return static_cast<std::uint32_t>(seconds);
}

COleDateTime FromWireTime(std::uint32_t seconds) {
    SYSTEMTIME local;
    if (!NPlat::UnixSecondsToLocalTime(seconds, &local)) {
        COleDateTime invalid;
        invalid.SetStatus(COleDateTime::invalid);
        return invalid;
    }
    return COleDateTime(local);
}

void ToWire(const CSPSDest& r, CDSEQ_PSDest_02* w) {
    w->m_uid = r.m_uid;
    w->m_text1 = r.m_text1;
    w->m_text2 = r.m_text2;
    w->m_text3 = r.m_text3;
    w->m_number1 = r.m_number1;
    ToList(r.m_list1, &w->m_list1);
    ToList(r.m_list2, &w->m_list2);
    ToList(r.m_list3, &w->m_list3);
    w->m_number2 = r.m_number2;
    w->m_number3 = r.m_number3;
    w->m_flag1 = r.m_flag1 ? 1 : 0;
    w->m_flag2 = r.m_flag2 ? 1 : 0;
    w->m_flag3 = r.m_flag3 ? 1 : 0;
    w->m_number4 = r.m_number4;
    ToList(r.m_list4, &w->m_list4);
}

void FromWire(const CDSEQ_PSDest_02& w, CSPSDest* r) {
    r->m_uid = w.m_uid.GetText();
    r->m_text1 = w.m_text1.GetText();
    r->m_text2 = w.m_text2.GetText();
    r->m_text3 = w.m_text3.GetText();
    r->m_number1 = w.m_number1;
    FromList(w.m_list1, &r->m_list1);
    FromList(w.m_list2, &r->m_list2);
    FromList(w.m_list3, &r->m_list3);
    r->m_number2 = w.m_number2;
    r->m_number3 = w.m_number3;
    r->m_flag1 = w.m_flag1 != 0;
    r->m_flag2 = w.m_flag2 != 0;
    r->m_flag3 = w.m_flag3 != 0;
    r->m_number4 = w.m_number4;
    FromList(w.m_list4, &r->m_list4);
}

void ToWire(const CSPSQueue& r, CDSEQ_PSQueue_04* w) {
    w->m_uid = r.m_uid;
    w->m_text1 = r.m_text1;
    w->m_uid2 = r.m_uid2;
    w->m_text2 = r.m_text2;
    w->m_text3 = r.m_text3;
    w->m_text4 = r.m_text4;
    ToList(r.m_list1, &w->m_list1);
    w->m_longText = r.m_longText;
    w->m_text5 = r.m_text5;
    w->m_flag1 = r.m_flag1 ? 1u : 0u;
    w->m_flag2 = r.m_flag2 ? 1u : 0u;
    w->m_time1 = ToWireTime(r.m_time1);
    w->m_number1 = r.m_number1;
    w->m_flag3 = r.m_flag3 ? 1u : 0u;
    w->m_flag4 = r.m_flag4 ? 1u : 0u;
    w->m_number2 = Short(r.m_number2);
    w->m_number3 = r.m_number3;
    w->m_number4 = r.m_number4;
    w->m_number5 = r.m_number5;
    // The same buffer, no copy.
    w->m_data.SetBuf(r.m_data.get());
    ref_ptr<CSharedBuf> error;
    r.m_error.Write(&error);
    w->m_error.SetBuf(error.get());
}

void FromWire(const CDSEQ_PSQueue_04& w, CSPSQueue* r) {
    r->m_uid = w.m_uid.GetText();
    r->m_text1 = w.m_text1.GetText();
    r->m_uid2 = w.m_uid2.GetText();
    r->m_text2 = w.m_text2.GetText();
    r->m_text3 = w.m_text3.GetText();
    r->m_text4 = w.m_text4.GetText();
    FromList(w.m_list1, &r->m_list1);
    r->m_longText = w.m_longText.GetText();
    r->m_text5 = w.m_text5.GetText();
    r->m_flag1 = w.m_flag1 != 0;
    r->m_flag2 = w.m_flag2 != 0;
    r->m_time1 = FromWireTime(w.m_time1);
    r->m_number1 = w.m_number1;
    r->m_flag3 = w.m_flag3 != 0;
    r->m_flag4 = w.m_flag4 != 0;
    r->m_number2 = static_cast<int>(w.m_number2.GetValue());
    r->m_number3 = w.m_number3;
    r->m_number4 = w.m_number4;
    r->m_number5 = w.m_number5;
    // The buffers of a field are never written to.
    r->m_data = const_cast<CSharedBuf*>(w.m_data.GetBuf());
    // An error that does not read whole keeps what did read.
    CSError error;
    error.Read(w.m_error.GetBuf());
    r->m_error = error;
}

void ToWire(const CSPSLog& r, CDSEQ_PSLog_03* w) {
    w->m_uid = r.m_uid;
    w->m_text1 = r.m_text1;
    w->m_uid2 = r.m_uid2;
    w->m_text2 = r.m_text2;
    w->m_text3 = r.m_text3;
    ToList(r.m_list1, &w->m_list1);
    w->m_longText = r.m_longText;
    w->m_text4 = r.m_text4;
    w->m_flag1 = r.m_flag1 ? 1u : 0u;
    w->m_flag2 = r.m_flag2 ? 1u : 0u;
    w->m_flag3 = r.m_flag3 ? 1u : 0u;
    w->m_number1 = Short(r.m_number1);
    w->m_number2 = Short(r.m_number2);
    w->m_time1 = ToWireTime(r.m_time1);
    w->m_time2 = ToWireTime(r.m_time2);
    w->m_number3 = r.m_number3;
    w->m_number4 = r.m_number4;
    w->m_number5 = r.m_number5;
    w->m_text5 = r.m_text5;
}

void FromWire(const CDSEQ_PSLog_03& w, CSPSLog* r) {
    r->m_uid = w.m_uid.GetText();
    r->m_text1 = w.m_text1.GetText();
    r->m_uid2 = w.m_uid2.GetText();
    r->m_text2 = w.m_text2.GetText();
    r->m_text3 = w.m_text3.GetText();
    FromList(w.m_list1, &r->m_list1);
    r->m_longText = w.m_longText.GetText();
    r->m_text4 = w.m_text4.GetText();
    r->m_flag1 = w.m_flag1 != 0;
    r->m_flag2 = w.m_flag2 != 0;
    r->m_flag3 = w.m_flag3 != 0;
    r->m_number1 = static_cast<int>(w.m_number1.GetValue());
    r->m_number2 = static_cast<int>(w.m_number2.GetValue());
    r->m_time1 = FromWireTime(w.m_time1);
    r->m_time2 = FromWireTime(w.m_time2);
    r->m_number3 = w.m_number3;
    r->m_number4 = w.m_number4;
    r->m_number5 = w.m_number5;
    r->m_text5 = w.m_text5.GetText();
}

void ToWire(const CSPSQueueChange& r, CDSEQ_PSQueueChange_01* w) {
    w->m_uid = r.m_uid;
    w->m_number1 = r.m_number1;
    w->m_number2 = r.m_number2;
}

void FromWire(const CDSEQ_PSQueueChange_01& w, CSPSQueueChange* r) {
    r->m_uid = w.m_uid.GetText();
    r->m_number1 = w.m_number1;
    r->m_number2 = w.m_number2;
}

void ToWire(const RG<CString>& names, CD_OSTREL_SQ<CDSEQ_PSPool_01>* field) {
    field->RemoveAll();
    for (const CString& name : names) {
        auto pool = std::make_unique<CDSEQ_PSPool_01>();
        pool->m_text = name;
        field->Add(std::move(pool));
    }
}

void FromWire(const CD_OSTREL_SQ<CDSEQ_PSPool_01>& field, RG<CString>* names) {
    names->RemoveAll();
    for (int i = 0; i < field.GetSize(); ++i) names->Add(field[i]->m_text.GetText());
}

} // namespace NSvcBridge
