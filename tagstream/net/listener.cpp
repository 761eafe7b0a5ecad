#include "tagstream/net/listener.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"
#include "tagstream/net/assoctcp.h"
#include "tagstream/net/requesttimeouts.h"

using NGEventLog::CMessage;

namespace {

class CListenerTCP : public IDcmListener {
public:
    bool Start(unsigned port) {
        if (!m_socket.Create(port)) {
            NGEventLog::LogIf(NGEventLog::Error, 10318, [&] { return CMessage(L"%1") << NGUtil::FormatLastError(); });
            return false;
        }
        if (!m_socket.Listen()) {
            NGEventLog::LogIf(NGEventLog::Error, 10319, [&] { return CMessage(L"%1") << NGUtil::FormatLastError(); });
            return false;
        }
        return true;
    }

    std::unique_ptr<IDcmAssocAC> Accept(ref_ptr<IDcmFeedback> feedback) override {
        if (!m_socket.IsValid()) return nullptr;
        CSyncSocket connection;
        if (!m_socket.Accept(connection)) return nullptr;
        auto assoc = std::make_unique<CAssocTCP>(false, connection.Detach());
        assoc->SetFeedback(std::move(feedback));
        return assoc;
    }

    // Also when no Accept waits yet: one that comes later must not block.
    void CancelAccept() override { m_socket.Shutdown(); }

private:
    CSyncSocket m_socket;
};

} // namespace

std::unique_ptr<IDcmListener> IDcmListener__CreateInstance(unsigned port) {
    auto listener = std::make_unique<CListenerTCP>();
    if (!listener->Start(port)) return nullptr;
    return listener;
}

std::unique_ptr<IDcmAssocRQ> IDcmListener::CreateAssocRQ(CString host, unsigned port, ref_ptr<IDcmFeedback> feedback,
                                                         int socket) {
    CSyncSocket connection;
    if (socket == -1) {
        if (!connection.Create(0)) {
            NGEventLog::LogIf(NGEventLog::Information, 13307, CMessage(L"could not create socket"));
            return nullptr;
        }
    } else {
        connection.Attach(socket);
    }
    const NDcmNet::SRequestTimeouts timeouts = NDcmNet::ReadRequestTimeouts();
    if (!connection.Connect(host, port, timeouts.connectSeconds)) {
        const DWORD error = CSyncSocket::GetLastError();
        // The caller's socket stays the caller's.
        if (socket != -1) connection.Detach();
        NGEventLog::LogIf(NGEventLog::Information, 10311, [&] {
            return CMessage(L"failed to create instance with: %1:%2: %3") << host << port << NGUtil::StrError(error);
        });
        NPlat::SetLastError(error);
        return nullptr;
    }
    auto assoc = std::make_unique<CAssocTCP>(true, connection.Detach());
    // A node that takes the connection and then keeps silent ends the
    // exchange at the time-out; a caller may set a time-out of its own.
    assoc->SetTimeout(timeouts.readSeconds);
    assoc->SetFeedback(std::move(feedback));
    return assoc;
}
