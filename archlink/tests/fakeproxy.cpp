// A stand-in of the PACS's image proxy as a plug-in: it serves the files of
// a folder named by the request's imgref text (thumbnails as "<uid>.thumb"),
// and injects what a network brings: reads shorter than asked (seeded),
// answers that fail, streams that break at a byte. The test steers it
// through the C exports beside the plug-in's entry.
#include "archlink/loading/imageproxyapi.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>

namespace {

struct CFakeState {
    std::mutex lock;
    std::string root;
    unsigned seed = 0;
    unsigned maxRead = 0; // 0: reads give all that is asked
    int failAnswers = 0; // the next answers with status 3
    long long failAt = -1; // streams break before this byte ...
    int failStreams = 0; // ... this many of them
    int requests = 0;
    int streams = 0;
    bool initialized = false;
    std::string lastRequest;
};

CFakeState& State() {
    static CFakeState* s_state = new CFakeState;
    return *s_state;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const auto at = text.find(open);
    if (at == std::string::npos) return std::string();
    const auto from = at + open.size();
    const auto to = text.find(close, from);
    return to == std::string::npos ? std::string() : text.substr(from, to - from);
}

// The name of the file a request asks for.
std::string RequestedName(const std::string& request) {
    if (request.find("thumbread") != std::string::npos) return Between(request, "uid=\"", "\"") + ".thumb";
    const auto ref = request.find("imgref");
    if (ref == std::string::npos) return std::string();
    return Between(request.substr(ref), ">", "<");
}

class CFakeStream : public ISequentialStream {
public:
    CFakeStream(std::string bytes, unsigned seed, unsigned maxRead, long long failAt)
        : m_bytes(std::move(bytes)), m_random(seed), m_maxRead(maxRead), m_failAt(failAt) {}
    HRESULT Read(void* data, ULONG count, ULONG* read) override {
        *read = 0;
        ULONG n = static_cast<ULONG>(std::min<std::size_t>(count, m_bytes.size() - m_at));
        if (m_maxRead && n > 0) n = std::min<ULONG>(n, std::uniform_int_distribution<ULONG>(1, m_maxRead)(m_random));
        if (m_failAt >= 0 && static_cast<long long>(m_at + n) > m_failAt) return E_FAIL;
        std::copy_n(m_bytes.data() + m_at, n, static_cast<char*>(data));
        m_at += n;
        *read = n;
        return S_OK;
    }

private:
    std::string m_bytes;
    std::size_t m_at = 0;
    std::mt19937 m_random;
    unsigned m_maxRead;
    long long m_failAt;
};

class CFakeProxy : public IImageProxy {
public:
    HRESULT GetStream(const CString& request, std::unique_ptr<ISequentialStream>* stream, long* size, CString* error,
                      long* status) override {
        CFakeState& state = State();
        std::lock_guard guard(state.lock);
        ++state.requests;
        state.lastRequest = request.ToUtf8();
        if (state.failAnswers > 0) {
            --state.failAnswers;
            *status = 3;
            *error = L"data expired at the fake proxy";
            return S_OK;
        }
        std::ifstream in(state.root + "/" + RequestedName(state.lastRequest), std::ios::binary);
        if (!in) {
            *status = 2;
            *error = L"not present at the fake proxy";
            return S_OK;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool breaks = state.failStreams > 0;
        if (breaks) --state.failStreams;
        *size = static_cast<long>(bytes.size());
        *stream = std::make_unique<CFakeStream>(std::move(bytes), state.seed + static_cast<unsigned>(state.streams++),
                                                state.maxRead, breaks ? state.failAt : -1);
        *status = 0;
        return S_OK;
    }
    HRESULT Initialize(const CString&, const CString&) override {
        State().initialized = true;
        return S_OK;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) IImageProxy* LvCreateImageProxy() { return new CFakeProxy; }

// Serves root's files, every fault off and the counts at 0.
extern "C" __attribute__((visibility("default"))) void FakeProxyReset(const char* root) {
    CFakeState& state = State();
    std::lock_guard guard(state.lock);
    state.root = root;
    state.seed = 0;
    state.maxRead = 0;
    state.failAnswers = 0;
    state.failAt = -1;
    state.failStreams = 0;
    state.requests = 0;
    state.streams = 0;
    state.initialized = false;
}

extern "C" __attribute__((visibility("default"))) void FakeProxyFaults(unsigned seed, unsigned maxRead, int failAnswers,
                                                                       long long failAt, int failStreams) {
    CFakeState& state = State();
    std::lock_guard guard(state.lock);
    state.seed = seed;
    state.maxRead = maxRead;
    state.failAnswers = failAnswers;
    state.failAt = failAt;
    state.failStreams = failStreams;
}

extern "C" __attribute__((visibility("default"))) int FakeProxyRequests() { return State().requests; }
extern "C" __attribute__((visibility("default"))) int FakeProxyInitialized() { return State().initialized; }
