#include "tagstream/net/pduassociate.h"

#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/memfile.h"
#include "tagstream/dump.h"
#include "tagstream/net/dulexception.h"
#include "tagstream/net/pdubytes.h"

using NGEventLog::CMessage;
using NGEventLog::LogIf;
using NNet::CByteReader;
using NNet::WriteU16;
using NNet::WriteU32;
using NNet::WriteU8;

namespace {

constexpr int kMaxUIDLength = 64;

CString TrimmedText(CByteReader& reader, std::size_t count) {
    CString text = reader.Text(count);
    // Some peers pad UIDs with NULs as if they were element values.
    text.TrimRight(L'\0');
    text.Trim();
    return text;
}

// Remembers where an item's head is and writes its 16-bit length once the
// content is complete.
class CItemWriter {
public:
    CItemWriter(CMemFile2* file, BYTE type) : m_file(file), m_start(file->GetPosition()) {
        WriteU8(file, type);
        WriteU8(file, 0);
        WriteU16(file, 0);
    }
    void Finish() {
        const ULONGLONG end = m_file->GetPosition();
        const ULONGLONG length = end - m_start - 4;
        if (length > 0xFFFF) throw NDcm::CDulException(L"PDU item too long");
        m_file->Seek(LONGLONG(m_start + 2), CMemFile::begin);
        WriteU16(m_file, WORD(length));
        m_file->Seek(LONGLONG(end), CMemFile::begin);
    }

private:
    CMemFile2* m_file;
    ULONGLONG m_start;
};

void WriteTextItem(CMemFile2* file, BYTE type, const CString& text) {
    CItemWriter item(file, type);
    const std::string bytes = text.ToUtf8();
    file->Write(bytes.data(), UINT(bytes.size()));
    item.Finish();
}

// A 16-byte AE title field: single-byte characters padded with spaces.
void WriteAETitle(CMemFile2* file, const CString& title) {
    if (title.GetLength() > 16) throw NDcm::CDulException(L"AE title too long: " + title);
    BYTE field[16];
    for (int i = 0; i < 16; ++i) {
        const wchar_t c = i < title.GetLength() ? title[i] : L' ';
        field[i] = c < 0x100 ? BYTE(c) : BYTE('?');
    }
    file->Write(field, 16);
}

} // namespace

void CItemUID::SetValue(const CString& value) { m_value = CGUID(value.Left(kMaxUIDLength)); }

bool CItemUID::IsValid() const {
    const int length = m_value.ToString().GetLength();
    return m_type != 0 && length >= 1 && length <= kMaxUIDLength;
}

void CItemUID::Read(CByteReader& reader) {
    if (reader.Remaining() > kMaxUIDLength) {
        LogIf(NGEventLog::Error, 10455, [&] {
            return CMessage(L"invalid UID item in PDU, length > 64, length = %1") << unsigned(reader.Remaining());
        });
        m_type = 0;
    }
    m_value = CGUID(TrimmedText(reader, reader.Remaining()));
}

void CItemUID::Write(CMemFile2* file) const {
    if (!m_value.IsValid()) return;
    WriteTextItem(file, m_type, m_value.ToString());
}

void CItemUserInfo::Reset() {
    m_maxLength = -1;
    m_hasWindow = false;
    m_invoked = 1;
    m_performed = 1;
    m_implementationUID.SetValue(CString());
    m_versionName.SetValue(CString());
}

bool CPduAssociate::Encode(const CString& calledAE, const CString& callingAE, CMemFile2* file) {
    if (calledAE.IsEmpty()) {
        LogIf(NGEventLog::Error, 10473, CMessage(L"empty called AE Title"));
        return false;
    }
    if (callingAE.IsEmpty()) {
        LogIf(NGEventLog::Error, 10474, CMessage(L"empty calling AE Title"));
        return false;
    }
    try {
        const BYTE zeros[32] = {};
        file->SetLength(0);
        file->Write(zeros, NDcm::CPduHeader::kSize);
        WriteU16(file, m_protocolVersion);
        WriteU16(file, 0);
        WriteAETitle(file, calledAE);
        WriteAETitle(file, callingAE);
        file->Write(zeros, 32);
        m_appContext.Write(file);

        std::map<CGUID, NDcm::ERole> roles;
        for (const auto& item : m_items) {
            const NDcm::CPresCtxt& ctx = item->Context();
            if (item->GetId() < 1 || item->GetId() > 255)
                throw NDcm::CDulException(FormatString(L"presentation context ID out of range: %d", item->GetId()));
            CItemWriter head(file, item->GetType());
            WriteU8(file, BYTE(item->GetId()));
            WriteU8(file, 0);
            WriteU8(file, item->IsAnswer() ? BYTE(ctx.m_result) : 0);
            WriteU8(file, 0);
            if (!item->IsAnswer()) WriteTextItem(file, 0x30, ctx.m_abstractSyntax.ToString());
            for (const CGUID& ts : ctx.m_transferSyntaxes) WriteTextItem(file, 0x40, ts.ToString());
            head.Finish();
            if (ctx.m_role != NDcm::roleDefault) roles[ctx.m_abstractSyntax] = ctx.m_role;
        }

        CItemWriter userInfo(file, 0x50);
        {
            CItemWriter maxLength(file, 0x51);
            WriteU32(file, DWORD(m_userInfo.m_maxLength));
            maxLength.Finish();
        }
        if (m_userInfo.m_hasWindow) {
            CItemWriter window(file, 0x53);
            WriteU16(file, m_userInfo.m_invoked);
            WriteU16(file, m_userInfo.m_performed);
            window.Finish();
        }
        m_userInfo.m_implementationUID.Write(file);
        for (const auto& [uid, role] : roles) {
            CItemWriter roleItem(file, 0x54);
            const std::string text = uid.ToString().ToUtf8();
            WriteU16(file, WORD(text.size()));
            file->Write(text.data(), UINT(text.size()));
            WriteU8(file, role == NDcm::roleSCU || role == NDcm::roleSCPSCU ? 1 : 0);
            WriteU8(file, role == NDcm::roleSCP || role == NDcm::roleSCPSCU ? 1 : 0);
            roleItem.Finish();
        }
        m_userInfo.m_versionName.Write(file);
        userInfo.Finish();

        m_header.m_length = DWORD(file->GetLength() - NDcm::CPduHeader::kSize);
        BYTE head[NDcm::CPduHeader::kSize];
        m_header.Write(head);
        file->SeekToBegin();
        file->Write(head, sizeof head);
        file->SeekToEnd();
        return true;
    } catch (CFileException* e) {
        LogIf(NGEventLog::Error, 10475,
              [&] { return CMessage(L"Failed to send PDU to %1: %2") << calledAE << GetMFCErrorMessage(*e); });
        e->Delete();
    } catch (const CGException& e) {
        LogIf(NGEventLog::Error, 10476,
              [&] { return CMessage(L"Failed to send PDU to %1: %2") << calledAE << e.GetMessage(); });
    }
    return false;
}

bool CPduAssociate::Decode(CString* calledAE, CString* callingAE, CMemFile2* file) {
    m_valid = true;
    m_header.m_length = DWORD(file->GetLength());
    for (const auto& item : m_items) item->Context().m_result = NDcm::CPresCtxt::noReason;
    m_userInfo.Reset();
    try {
        CByteReader reader(file->GetData(), std::size_t(file->GetLength()));
        m_protocolVersion = reader.U16();
        reader.Skip(2);
        const CString called = TrimmedText(reader, 16);
        const CString calling = TrimmedText(reader, 16);
        if (calledAE) *calledAE = called;
        if (callingAE) *callingAE = calling;
        reader.Skip(32);

        std::map<CGUID, NDcm::ERole> roles;
        int previousType = 0;
        while (!reader.AtEnd()) {
            const BYTE type = reader.U8();
            reader.Skip(1);
            CByteReader item = reader.Sub(reader.U16());
            if (type < previousType)
                LogIf(NGEventLog::Information, 13645,
                      CMessage(L"Receiving items out of order (excepting ascending order)"));
            previousType = type;
            switch (type) {
            case 0x10:
                m_appContext = CItemUID(0x10);
                m_appContext.Read(item);
                break;
            case CItemPresCtxt::typeRQ:
            case CItemPresCtxt::typeAC: ReadPresCtxt(type, item); break;
            case 0x50: ReadUserInfo(item, &roles); break;
            default:
                LogIf(NGEventLog::Information, 13646,
                      [&] { return CMessage(L"Skipped unknown item type %1") << int(type); });
                break;
            }
        }
        for (const auto& item : m_items) {
            const auto role = roles.find(item->Context().m_abstractSyntax);
            item->Context().m_role = role == roles.end() ? NDcm::roleDefault : role->second;
        }
        return true;
    } catch (CFileException* e) {
        LogIf(NGEventLog::Error, 10477, [&] { return CMessage(L"%1") << GetMFCErrorMessage(*e); });
        e->Delete();
        m_valid = false;
        return false;
    }
}

void CPduAssociate::ReadPresCtxt(BYTE type, CByteReader& reader) {
    const int id = reader.U8();
    reader.Skip(1);
    const BYTE result = reader.U8();
    reader.Skip(1);
    NDcm::CPresCtxt ctx;
    ctx.m_result = type == CItemPresCtxt::typeAC ? NDcm::CPresCtxt::EResult(result) : NDcm::CPresCtxt::resultNone;
    while (!reader.AtEnd()) {
        const BYTE subType = reader.U8();
        reader.Skip(1);
        CByteReader sub = reader.Sub(reader.U16());
        if (subType == 0x30) {
            ctx.m_abstractSyntax = CGUID(TrimmedText(sub, sub.Remaining()));
        } else if (subType == 0x40) {
            ctx.m_transferSyntaxes.Add(CGUID(TrimmedText(sub, sub.Remaining())));
        } else {
            LogIf(NGEventLog::Warning, 10465,
                  [&] { return CMessage(L"%1: unrecognized item in Presentation Context") << int(subType); });
        }
    }
    if (!PlacePresCtxt(std::make_unique<CItemPresCtxt>(type, id, ctx))) m_valid = false;
}

bool CPduAssociate::PlacePresCtxt(std::unique_ptr<CItemPresCtxt> item) {
    if (GetType() == pduAssociateRQ) {
        if (item->IsAnswer()) {
            LogIf(NGEventLog::Error, 10470,
                  [&] { return CMessage(L"%1: AC presentation context in A-ASSOCIATE-RQ") << item->Context(); });
            return false;
        }
        // Answers go back by id: an even id is no proposal's, and a second
        // proposal under one id could not be told from the first.
        if (item->GetId() % 2 == 0) {
            LogIf(NGEventLog::Error, 10457,
                  [&] { return CMessage(L"%1: even ID in Presentation Context Item") << item->GetId(); });
            return false;
        }
        if (FindById(item->GetId())) {
            LogIf(NGEventLog::Error, 10478,
                  [&] { return CMessage(L"%1: presentation context ID proposed twice") << item->GetId(); });
            return false;
        }
        m_items.push_back(std::move(item));
        return true;
    }
    if (!item->IsAnswer()) {
        LogIf(NGEventLog::Error, 10471,
              [&] { return CMessage(L"%1: RQ presentation context in A-ASSOCIATE-AC") << item->Context(); });
        return false;
    }
    // A context id is checked before it is looked up, so that an answer
    // with an id outside 1 to 255 is reported as such.
    if (!item->Check()) return false;
    CItemPresCtxt* proposed = FindById(item->GetId());
    if (!proposed) {
        LogIf(NGEventLog::Error, 10472,
              [&] { return CMessage(L"%1: unexpected AC presentation context") << item->Context(); });
        return false;
    }
    return proposed->MergeAnswer(*item);
}

void CPduAssociate::ReadUserInfo(CByteReader& reader, std::map<CGUID, NDcm::ERole>* roles) {
    while (!reader.AtEnd()) {
        const BYTE type = reader.U8();
        reader.Skip(1);
        // Each sub-item is read by its own layout inside the length it declares.
        CByteReader sub = reader.Sub(reader.U16());
        switch (type) {
        case 0x51: m_userInfo.m_maxLength = long(sub.U32()); break;
        case 0x52:
            m_userInfo.m_implementationUID = CItemUID(0x52);
            m_userInfo.m_implementationUID.Read(sub);
            break;
        case 0x53:
            m_userInfo.m_hasWindow = true;
            m_userInfo.m_invoked = sub.U16();
            m_userInfo.m_performed = sub.U16();
            break;
        case 0x54: {
            const CGUID uid(TrimmedText(sub, sub.U16()));
            const BYTE scu = sub.U8();
            const BYTE scp = sub.U8();
            NDcm::ERole role = NDcm::roleDefault;
            if (scu == 1 && scp == 0)
                role = NDcm::roleSCU;
            else if (scu == 1 && scp == 1)
                role = NDcm::roleSCPSCU;
            else if (scu == 0 && scp == 1)
                role = NDcm::roleSCP;
            (*roles)[uid] = role;
            break;
        }
        case 0x55:
            m_userInfo.m_versionName = CItemUID(0x55);
            m_userInfo.m_versionName.Read(sub);
            break;
        default:
            LogIf(NGEventLog::Warning, 10468,
                  [&] { return CMessage(L"%1: unrecognized item in User Info") << int(type); });
            break;
        }
    }
}

bool CPduAssociate::IsValid() const {
    bool valid = m_valid && m_header.Check(0) && m_appContext.IsValid();
    for (const auto& item : m_items) valid = item->Check() && valid;
    if (m_userInfo.m_maxLength == -1) {
        LogIf(NGEventLog::Error, 10467, CMessage(L"Maximum Length Item missing in User Info item"));
        valid = false;
    }
    return valid;
}

void CPduAssociate::SetAppInfo(const NDcm::CAppInfo& info) {
    m_appContext.SetValue(info.m_applicationContextName);
    m_userInfo.m_implementationUID.SetValue(info.m_implementationUID.ToString());
    m_userInfo.m_versionName.SetValue(info.m_implementationVersionName);
}

NDcm::CAppInfo CPduAssociate::GetAppInfo() const {
    return NDcm::CAppInfo{m_appContext.GetValue().ToString(), m_userInfo.m_implementationUID.GetValue(),
                          m_userInfo.m_versionName.GetValue().ToString()};
}

void CPduAssociate::AddPresCtxts(const RG<NDcm::CPresCtxt>& proposals) {
    for (int n = 0; n < proposals.GetSize(); ++n)
        m_items.push_back(std::make_unique<CItemPresCtxt>(CItemPresCtxt::typeRQ, 2 * n + 1, proposals[n]));
}

CItemPresCtxt* CPduAssociate::GetPresCtxtItem(int index) const {
    return index >= 0 && index < GetPresCtxtCount() ? m_items[std::size_t(index)].get() : nullptr;
}

CItemPresCtxt* CPduAssociate::FindById(int id) const {
    if (CItemPresCtxt* guess = GetPresCtxtItem(id / 2); guess && guess->GetId() == id) return guess;
    for (const auto& item : m_items)
        if (item->GetId() == id) return item.get();
    return nullptr;
}

CItemPresCtxt* CPduAssociate::FindByAbstractSyntax(const CGUID& abstractSyntax) const {
    for (const auto& item : m_items)
        if (item->Context().m_abstractSyntax == abstractSyntax) return item.get();
    return nullptr;
}

CItemPresCtxt* CPduAssociate::FindByAbstractAndTransferSyntax(const CGUID& abstractSyntax,
                                                              const CGUID& transferSyntax) const {
    for (const auto& item : m_items) {
        const NDcm::CPresCtxt& ctx = item->Context();
        if (ctx.m_abstractSyntax == abstractSyntax && !ctx.m_transferSyntaxes.IsEmpty() &&
            ctx.m_transferSyntaxes[0] == transferSyntax)
            return item.get();
    }
    return nullptr;
}

void CPduAssociate::Dump(NDcm::CDump* dump) const {
    dump->WritePrefix();
    *dump << L"Application Context" << L": " << m_appContext.GetValue() << L"\n";
    for (const auto& item : m_items) item->Dump(dump);
    dump->WritePrefix();
    *dump << L"User Information:\n";
    dump->SetIndent(1);
    dump->WritePrefix();
    *dump << L"Maximum Length: " << static_cast<unsigned long>(m_userInfo.m_maxLength) << L"\n";
    dump->WritePrefix();
    *dump << L"Implementation UID" << L": " << m_userInfo.m_implementationUID.GetValue() << L"\n";
    dump->WritePrefix();
    *dump << L"Implementation Version Name" << L": " << m_userInfo.m_versionName.GetValue().ToString() << L"\n";
    dump->SetIndent(-1);
}
