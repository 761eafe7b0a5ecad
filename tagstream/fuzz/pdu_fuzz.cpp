// libFuzzer target over what a peer sends an association: the first byte
// picks the form, the rest is the peer's bytes.
//   0  an acceptor reads them as its whole input: A-ASSOCIATE-RQ, then PDUs;
//   1  an acceptor that already took a valid request reads them as PDUs;
//   2  a requester reads them as the answer to its request, then PDUs;
//   3  an A-ASSOCIATE-RQ body and an -AC body against a fixed proposal.
// Once established, DIMSE messages are read until the association fails;
// data sets go to a spool file when bit 2 of the first byte is set. The
// transport is memory, so no socket or time-out slows the fuzzer down.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh pdu_fuzz); the corpus
// lives outside the repository.
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "platform/file.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/net/association.h"
#include "tagstream/net/command.h"
#include "tagstream/set.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace NDcm;

namespace {

const CGUID kCT(L"1.2.840.10008.5.1.4.1.1.2");
const CGUID kVerification(L"1.2.840.10008.1.1");
const CGUID kJpeg(L"1.2.840.10008.1.2.4.50");

// The peer's bytes as the transport: reads past them close it; what this
// side sends goes nowhere.
class CMemoryAssoc : public CAssoc {
public:
    CMemoryAssoc(bool requester, const BYTE* data, std::size_t size) : CAssoc(requester), m_data(data), m_size(size) {}

    void CloseTransport(WORD) override { m_open = false; }
    bool IsBlocking() const override { return false; }
    void CancelBlockingCall() override {}
    bool IsDataAvailable(void* peek, unsigned int length) override {
        if (!m_open || m_size - m_at < length) return false;
        if (peek) std::memcpy(peek, m_data + m_at, length);
        return true;
    }
    int WaitForData(WORD) override {
        if (m_open && m_at < m_size) return 0;
        Close();
        return 2;
    }
    bool Read(void* buffer, int length) override {
        if (!m_open || length < 0 || m_size - m_at < std::size_t(length)) {
            m_at = m_size;
            CloseTransport(0);
            return false;
        }
        std::memcpy(buffer, m_data + m_at, std::size_t(length));
        m_at += std::size_t(length);
        return true;
    }
    bool Write(const CBuffer*, int) override { return m_open; }
    using CAssoc::Write;

private:
    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_open = true;
};

RG<CPresCtxt> Proposals() {
    RG<CPresCtxt> proposals;
    proposals.Add(CPresCtxt(kVerification, uidTSImplicitLittleEndian));
    proposals.Add(CPresCtxt(kCT, CGUID()));
    proposals.Add(CPresCtxt(kCT, kJpeg, roleSCP));
    return proposals;
}

// A valid A-ASSOCIATE-RQ of the proposals, as a peer would send it.
const std::string& ValidRequest() {
    static const std::string pdu = [] {
        CPduAssociate rq;
        rq.AddPresCtxts(Proposals());
        rq.SetAppInfo(GetAppInfoSelf());
        rq.UserInfo().m_maxLength = 16384;
        CMemFile2 file(1024);
        rq.Encode(L"LUMIVUE", L"FUZZER", &file);
        return std::string(reinterpret_cast<const char*>(file.GetData()), std::size_t(file.GetLength()));
    }();
    return pdu;
}

// A spool file of the process's own in shared memory, emptied for each input.
std::shared_ptr<CFile> Spool() {
    static const std::string path = "/dev/shm/lv_pdu_fuzz." + std::to_string(::getpid());
    auto file = std::make_shared<CFile>();
    if (!file->Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeReadWrite)) return nullptr;
    return file;
}

void ReadMessages(CAssoc& assoc, bool spool) {
    while (assoc.IsEstablished()) {
        CCommandRQ rq;
        if (!assoc.ReceiveCommand(&rq)) return;
        CStatus status;
        rq.IsValid(&status, &assoc);
        if (!rq.HasData()) continue;
        CSet set;
        if (!assoc.ReceiveDataSet(&set, spool ? Spool() : nullptr)) return;
    }
}

void Acceptor(const BYTE* data, std::size_t size, bool spool) {
    CMemoryAssoc assoc(false, data, size);
    assoc.SetArtimTimeout(0);
    if (!assoc.ReceiveRequest()) return;
    for (int i = 0; i < assoc.GetPresCtxtCount(); ++i)
        assoc.AcceptPresCtxt(i, RG<CGUID>{uidTSImplicitLittleEndian, uidTSExplicitLittleEndian, kJpeg});
    if (assoc.Accept()) ReadMessages(assoc, spool);
}

void Requester(const BYTE* data, std::size_t size, bool spool) {
    CMemoryAssoc assoc(true, data, size);
    assoc.SetFeedback(ref_ptr<IDcmFeedback>());
    if (assoc.Request(L"PEER", L"LUMIVUE", Proposals())) ReadMessages(assoc, spool);
}

void Bodies(const BYTE* data, std::size_t size) {
    CMemFile2 body(1024);
    body.Write(data, static_cast<UINT>(size));
    CPduAssociate rq;
    CString called;
    CString calling;
    if (rq.Decode(&called, &calling, &body)) rq.IsValid();
    CPduAssociate ac;
    ac.AddPresCtxts(Proposals());
    ac.SetType(pduAssociateAC);
    if (ac.Decode(nullptr, nullptr, &body)) ac.IsValid();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int form = data[0] & 3;
    const bool spool = (data[0] & 4) != 0;
    const BYTE* bytes = data + 1;
    const std::size_t count = size - 1;
    switch (form) {
    case 0: Acceptor(bytes, count, spool); break;
    case 1: {
        std::string input = ValidRequest();
        input.append(reinterpret_cast<const char*>(bytes), count);
        Acceptor(reinterpret_cast<const BYTE*>(input.data()), input.size(), spool);
        break;
    }
    case 2: Requester(bytes, count, spool); break;
    default: Bodies(bytes, count); break;
    }
    return 0;
}
