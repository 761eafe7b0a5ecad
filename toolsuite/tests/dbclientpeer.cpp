// A client of the database service as a program of its own, for the users
// dialog's tests: a process of its user that keeps one session open.
//   dbclientpeer <pipe>   opens a session and holds it until killed; 1 when it cannot open
#include "svcbridge/database/qrclient.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <pipe>\n", argv[0]);
        return 2;
    }
    ref_ptr<CSDB_QR_Client> client(new CSDB_QR_Client());
    if (client->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(argv[1]).GetString(), 20000) != 1) return 1;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
