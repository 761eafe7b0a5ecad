// The exchanges the session layer performs itself: the handshake, the
// client's close, events, and the list of the service's clients.
#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "fieldkit/littleendian.h"
#include "platform/lasterror.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/pipedevice.h"
#include "svcbridge/protocol.h"
#include "svcbridge/serversessions.h"
#include "svcbridge/serviceutils.h"
#include "svcbridge/wireformat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using NGEventLog::CMessage;
using NGEventLog::LogIf;
using namespace NSvcBridge;

namespace {

// The fixed layouts of "Init" and "RIni".
constexpr std::size_t kInitSize = 296;
constexpr std::size_t kInitProtocol = 13, kInitVersion = 32, kInitServer = 36, kInitClient = 100, kInitUser = 164,
                      kInitExtra = 228;
constexpr std::size_t kRIniSize = 160;
constexpr std::size_t kRIniProtocol = 12, kRIniVersion = 28, kRIniServer = 32, kRIniDescription = 96;
constexpr std::size_t kShortSize = 16;
// An event up to this size is built without the free store.
constexpr std::size_t kEventStackSize = 1024;

bool IsCoreMessage(const OSTREL_ID* block, const char* code) {
    return block && strncmp(block->code, code, 4) == 0 && block->GetVersion() == kCoreMessageVersion;
}

void PutHead(unsigned char* block, const char* code, std::size_t length) {
    auto* head = reinterpret_cast<OSTREL_ID*>(block);
    std::memcpy(head->code, code, 4);
    head->SetLength(static_cast<std::uint32_t>(length));
    head->SetVersion(kCoreMessageVersion);
}

char* Text(unsigned char* block, std::size_t at) { return reinterpret_cast<char*>(block + at); }
const char* Text(const OSTREL_ID* block, std::size_t at) { return reinterpret_cast<const char*>(block) + at; }
std::uint32_t U32(const OSTREL_ID* block, std::size_t at) {
    return NFieldKit::GetU32(reinterpret_cast<const unsigned char*>(block) + at);
}

// A block is long enough for the fields read from it.
bool Holds(const OSTREL_ID* block, std::size_t size) { return block && block->GetLength() >= size; }

struct CServerList {
    std::mutex lock;
    std::vector<CSProtocol*> sessions;
};
CServerList& Servers() {
    static auto* list = new CServerList;
    return *list;
}

} // namespace

namespace NSvcBridge::NServerSessions {

void Add(CSProtocol* session) {
    CServerList& list = Servers();
    std::lock_guard guard(list.lock);
    if (std::find(list.sessions.begin(), list.sessions.end(), session) == list.sessions.end())
        list.sessions.push_back(session);
}

void Replace(const CSProtocol* old, CSProtocol* session) {
    CServerList& list = Servers();
    std::lock_guard guard(list.lock);
    auto it = std::find(list.sessions.begin(), list.sessions.end(), old);
    if (it != list.sessions.end())
        *it = session;
    else
        list.sessions.push_back(session);
}

void Remove(const CSProtocol* session) {
    CServerList& list = Servers();
    std::lock_guard guard(list.lock);
    auto it = std::find(list.sessions.begin(), list.sessions.end(), session);
    if (it != list.sessions.end()) list.sessions.erase(it);
}

void Collect(RG<CString>* userNames, RG<CString>* computerNames) {
    // Sessions leave the list before they go, so the texts are read under its lock.
    std::vector<std::pair<CString, std::vector<CString>>> computers;
    {
        CServerList& list = Servers();
        std::lock_guard guard(list.lock);
        for (const CSProtocol* session : list.sessions) {
            const CString computer = session->GetClient();
            const CString user = session->GetUsername();
            auto it = std::find_if(computers.begin(), computers.end(),
                                   [&](const auto& entry) { return entry.first == computer; });
            if (it == computers.end()) it = computers.insert(computers.end(), {computer, {}});
            if (std::find(it->second.begin(), it->second.end(), user) == it->second.end()) it->second.push_back(user);
        }
    }
    for (const auto& [computer, users] : computers) {
        for (const CString& user : users) {
            userNames->Add(user);
            computerNames->Add(computer);
        }
    }
}

} // namespace NSvcBridge::NServerSessions

int CSProtocol::SendMsgInit() {
    unsigned char block[kInitSize] = {};
    PutHead(block, "Init", kInitSize);
    {
        std::lock_guard texts(m_textLock);
        PutAnsiText(Text(block, kInitProtocol), 16, m_protocolId);
        PutAnsiText(Text(block, kInitServer), 64, m_serverName);
        PutAnsiText(Text(block, kInitClient), 64, m_clientComputer);
        PutAnsiText(Text(block, kInitUser), 64, m_userName);
        PutAnsiText(Text(block, kInitExtra), 64, m_extraText);
    }
    NFieldKit::PutU32(block + kInitVersion, m_versionSelf);
    OSTREL_ID* raw = nullptr;
    if (!SendMsg(reinterpret_cast<OSTREL_ID*>(block), &raw, INFINITE_TICK)) return 0;
    const COstrelBlock answer(raw);
    if (IsCoreMessage(answer.get(), "RIni") && Holds(answer.get(), kRIniSize)) {
        m_versionCommon = std::min<unsigned int>(U32(answer.get(), kRIniVersion), m_versionSelf);
        {
            std::lock_guard texts(m_textLock);
            m_description = GetAnsiText(Text(answer.get(), kRIniDescription), 64);
        }
        SetError(0);
        return 1;
    }
    if (IsCoreMessage(answer.get(), "Retu") && Holds(answer.get(), kShortSize)) {
        const std::uint32_t value = U32(answer.get(), 12);
        SetError(value);
        return value == 0 ? 1 : 0;
    }
    return 0;
}

int CSProtocol::ReceiveMsgInit() {
    const std::shared_ptr<CSCommunicationDevice> device = Device();
    OSTREL_ID* raw = nullptr;
    // A client that connects and says nothing must not hold the listener for good.
    const bool read = device && device->ReadMsg(&raw, m_sessionTimeout);
    const COstrelBlock init(raw);
    bool ok = false;
    if (read && IsCoreMessage(init.get(), "Init") && Holds(init.get(), kInitSize - 4)) {
        // Who the client is comes from its socket, not from what it says:
        // the peer's account is the session's user, and a local pipe's
        // client runs on this computer.
        const bool known = device->ImpersonateClient();
        const CString account = device->GetClientAccount();
        if (known && !account.IsEmpty()) {
            m_versionCommon = std::min<unsigned int>(U32(init.get(), kInitVersion), m_versionSelf);
            SetError(0);
            unsigned char reply[kRIniSize] = {};
            PutHead(reply, "RIni", kRIniSize);
            std::memcpy(reply + kRIniProtocol, Text(init.get(), kInitProtocol), 16);
            NFieldKit::PutU32(reply + kRIniVersion, m_versionSelf);
            {
                std::lock_guard texts(m_textLock);
                m_serverName = NSServiceUtils::GetServerName();
                m_userName = account;
                m_extraText = GetAnsiText(Text(init.get(), kInitExtra), 64);
                m_protocolId = GetAnsiText(Text(init.get(), kInitProtocol), 16);
                m_clientComputer = NGUserInfo::GetComputerNameW();
                PutAnsiText(Text(reply, kRIniServer), 64, m_serverName);
                PutAnsiText(Text(reply, kRIniDescription), 64, m_description);
            }
            if (m_holdAnswer) {
                COstrelBlock held(OstrelAllocBlock(kRIniSize));
                std::memcpy(held.get(), reply, kRIniSize);
                std::lock_guard answer(m_answerLock);
                m_heldAnswer = std::move(held);
                m_answerHeld = true;
                ok = true;
            } else {
                ok = device->WriteMsg(reinterpret_cast<OSTREL_ID*>(reply), m_sessionTimeout, false);
                if (!ok) SetError(NPlat::GetLastError());
            }
        }
    }
    if (ok) {
        LogIf(NGEventLog::Information, 10923, CMessage(L"Protocol initialized:"));
        std::lock_guard texts(m_textLock);
        LogIf(NGEventLog::Information, 10924, [&] { return CMessage(L"    - Server        :%1") << m_serverName; });
        LogIf(NGEventLog::Information, 10925, [&] { return CMessage(L"    - Username      :%1") << m_userName; });
        LogIf(NGEventLog::Information, 10926, [&] { return CMessage(L"    - Protocol      :%1") << m_protocolId; });
        LogIf(NGEventLog::Information, 10927, [&] { return CMessage(L"    - Client        :%1") << m_clientComputer; });
        LogIf(NGEventLog::Information, 10928, [&] {
            return CMessage(L"    - Client version:%1") << static_cast<unsigned long>(m_versionCommon.load());
        });
    } else {
        LogIf(NGEventLog::Warning, 10929, CMessage(L"Did not receive initalization message correctly"));
    }
    return ok ? 1 : 0;
}

bool CSProtocol::AnswerOpen() {
    if (!m_answerHeld) return true;
    // Held while the answer is written, so that an event sent meanwhile follows it.
    std::lock_guard answer(m_answerLock);
    if (!m_heldAnswer) return true;
    const COstrelBlock block = std::move(m_heldAnswer);
    const std::shared_ptr<CSCommunicationDevice> device = Device();
    const bool written = device && device->WriteMsg(block.get(), m_sessionTimeout, false);
    if (!written) SetError(device ? NPlat::GetLastError() : kErrorNoDevice);
    m_answerHeld = false;
    return written;
}

void CSProtocol::DropHeldAnswer() {
    std::lock_guard answer(m_answerLock);
    m_heldAnswer.reset();
    m_answerHeld = false;
}

int CSProtocol::SendMsgClose() {
    unsigned char block[kShortSize] = {};
    PutHead(block, "Clos", kShortSize);
    OSTREL_ID* raw = nullptr;
    if (SendMsgInternal(reinterpret_cast<OSTREL_ID*>(block), &raw, COstrelTick(500)) != 1) return 1;
    const COstrelBlock answer(raw);
    if (IsCoreMessage(answer.get(), "Retu") && Holds(answer.get(), kShortSize)) {
        // A close that went well keeps the error that led to it.
        const std::uint32_t value = U32(answer.get(), 12);
        if (value == 0) return 1;
        SetError(value);
        return 0;
    }
    return 1;
}

bool CSProtocol::SendEvent(unsigned long id, const void* data, unsigned long size) {
    bool written = false;
    const std::shared_ptr<CSCommunicationDevice> device = Device();
    if (!device || m_client) {
        SetError(kErrorNoDevice);
    } else if (!AnswerOpen()) {
        // The client never learnt that its session opened: nothing can follow.
    } else if (size <= 0xFFFFFFFFu - kEventHeadSize) {
        const std::size_t length = kEventHeadSize + size;
        unsigned char local[kEventStackSize];
        std::unique_ptr<unsigned char[]> large;
        unsigned char* block = local;
        if (length > kEventStackSize) {
            large.reset(new unsigned char[length]);
            block = large.get();
        }
        std::memset(block, 0, kEventHeadSize);
        PutHead(block, "Even", length);
        NFieldKit::PutU32(block + 12, static_cast<std::uint32_t>(id));
        if (size) std::memcpy(block + kEventHeadSize, data, size);
        written = device->WriteMsg(reinterpret_cast<OSTREL_ID*>(block), COstrelTick(30000), false);
        if (!written) SetError(NPlat::GetLastError());
    }
    // A server that cannot deliver an event to its client ends that session.
    if (!written && id != kEventClose) InternClose(true);
    return written;
}

int CSProtocol::GetClientsOfServer(RG<CString>* userNames, RG<CString>* computerNames) {
    if (!m_client) return 0;
    unsigned char block[kShortSize] = {};
    PutHead(block, "GETC", kShortSize);
    OSTREL_ID* raw = nullptr;
    if (SendMsgInternal(reinterpret_cast<OSTREL_ID*>(block), &raw, COstrelTick(500)) != 1) return 1;
    const COstrelBlock answer(raw);
    if (IsCoreMessage(answer.get(), "Retu") && Holds(answer.get(), kShortSize)) {
        const std::uint32_t value = U32(answer.get(), 12);
        SetError(value);
        return value == 0 ? 1 : 0;
    }
    CDMOD_Ret_GetClients_01 list;
    if (list.CheckTag(answer.get()) && list.CheckVersion(answer.get())) {
        unsigned long length = answer->GetLength();
        if (list.Read(answer.get(), &length, nullptr)) {
            for (int i = 0; i < list.m_userNames.GetSize(); ++i) userNames->Add(list.m_userNames[i]->GetText());
            for (int i = 0; i < list.m_computerNames.GetSize(); ++i)
                computerNames->Add(list.m_computerNames[i]->GetText());
        }
    }
    return 1;
}

void CSProtocol::OnGetClientsOfServer(OSTREL_ID** reply) {
    *reply = nullptr;
    if (m_client) return;
    RG<CString> users, computers;
    NServerSessions::Collect(&users, &computers);
    CDMOD_Ret_GetClients_01 list;
    AssignCharList(&list.m_userNames, &users);
    AssignCharList(&list.m_computerNames, &computers);
    if (!list.Write(reply)) {
        OstrelFreeBlock(*reply);
        *reply = nullptr;
    }
}

void AssignCharList(CD_OSTREL_VM<CD_OSTREL_CHAR<64>>* field, const RG<CString>* strings) {
    field->RemoveAll();
    for (const CString& text : *strings) {
        auto value = std::make_unique<CD_OSTREL_CHAR<64>>();
        value->SetText(text);
        field->Add(std::move(value));
    }
}
