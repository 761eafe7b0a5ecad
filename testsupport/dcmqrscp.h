// Test support: the configuration of a DCMTK dcmqrscp that serves one
// storage folder under the title QRSCP to any caller.
#pragma once

#include <string>

namespace NTest {

// hosts: lines of the host table, "name = (AE, host, port)\n" each, the
// destinations the archive may move to.
inline std::string DcmqrscpConfig(unsigned port, const std::string& storage, const std::string& hosts = {}) {
    return "NetworkTCPPort = " + std::to_string(port) +
           "\nMaxPDUSize = 16384\nMaxAssociations = 16\nHostTable BEGIN\n" + hosts +
           "HostTable END\nVendorTable BEGIN\nVendorTable END\nAETable BEGIN\nQRSCP " + storage +
           " RW (100, 1024mb) ANY\nAETable END\n";
}

} // namespace NTest
