// A storing SCP for the load runs of scripts/netload.sh: serves every
// association on its own thread, stores each C-STORE into the folder given,
// writes its port on the first line of standard output and runs until its
// standard input closes.
#include "tagstream/net/tests/storingscp.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    NNetTest::CStoreFolder folder(argv[1]);
    NNetTest::CScpServer server(&folder, 30);
    if (!server.IsListening()) return 1;
    std::printf("%u\n", server.Port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {}
    return 0;
}
