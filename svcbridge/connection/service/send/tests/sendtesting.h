// Test support for the sending: pydicom's files, jobs of files, DCMTK's
// storescp on a port of the test's choosing, a file's transfer syntax and
// pixel differences measured by pydicom.
#pragma once

#include "netpeer.h"
#include "svcbridge/connection/service/send/objectfile.h"
#include "svcbridge/connection/service/send/sendjob.h"
#include "testsupport/datasetdump.h"
#include "testsupport/deadline.h"
#include "testsupport/tempdir.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace NSendTest {

inline const std::string kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// Debian's DCMTK waits out a delayed ACK on each C-STORE without it.
inline void PeersWithoutDelay() { ::setenv("TCP_NODELAY", "1", 1); }

// Waits up to the deadline for the condition.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = NTest::kDeadlineMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline NCnSend::SObject Object(const std::string& path) {
    NCnSend::SObject object;
    object.m_path = CString::FromUtf8(path);
    NCnSend::SObjectFile file;
    CString why;
    if (NCnSend::OpenObjectFile(object.m_path, &file, &why)) {
        object.m_sopClass = file.m_sopClass;
        object.m_sopInstance = file.m_sopInstance;
    }
    return object;
}

inline NCnSend::SJob Job(unsigned port, const std::vector<std::string>& files, unsigned retries = 0,
                         unsigned interval = 1) {
    NCnSend::SJob job;
    job.m_name = L"test";
    job.m_destination.m_host = L"127.0.0.1";
    job.m_destination.m_port = port;
    job.m_destination.m_calledAe = L"STORESCP";
    job.m_destination.m_callingAe = L"LVSEND";
    job.m_destination.m_retries = retries;
    job.m_destination.m_retryInterval = interval;
    for (const std::string& file : files) job.m_objects.push_back(Object(file));
    return job;
}

// storescp on the port, storing into the folder (files named by modality
// and SOP instance UID), logging verbosely.
inline std::unique_ptr<NNetTest::CProcess> StartStorescp(unsigned port, const std::string& folder,
                                                         const std::string& log,
                                                         const std::vector<std::string>& options = {}) {
    PeersWithoutDelay();
    std::vector<std::string> argv = {"storescp", "-v", "-od", folder};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(std::to_string(port));
    auto process = std::make_unique<NNetTest::CProcess>(argv, log);
    if (!NNetTest::WaitListening(port)) process.reset();
    return process;
}

// The file storescp wrote for an object, empty when there is none.
inline std::string Received(const std::string& folder, const CGUID& sopInstance) {
    const std::string suffix = "." + sopInstance.ToString().ToUtf8();
    for (const std::string& name : NTest::ListDir(folder))
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return folder + "/" + name;
    return std::string();
}

// The transfer syntax UID of a file as dcmdump reads it.
inline std::string TransferSyntax(const std::string& path) {
    std::string out;
    NTest::Run("dcmdump -q -Un -s --search 0002,0010 '" + path + "' 2>&1", &out);
    const std::size_t open = out.find('['), close = out.find(']');
    return open == std::string::npos || close == std::string::npos ? out : out.substr(open + 1, close - open - 1);
}

// The largest difference of two files' pixels as pydicom decodes them; -1
// when either cannot be read or their shapes differ.
inline int PixelDifference(const std::string& a, const std::string& b) {
    std::string out;
    const std::string script = "import pydicom, numpy, sys\n"
                               "x = pydicom.dcmread(sys.argv[1]).pixel_array.astype(int)\n"
                               "y = pydicom.dcmread(sys.argv[2]).pixel_array.astype(int)\n"
                               "print(int(numpy.abs(x - y).max()) if x.shape == y.shape else -1)\n";
    if (NTest::Run("/usr/bin/python3 -c '" + script + "' '" + a + "' '" + b + "' 2>&1", &out) != 0) return -1;
    return std::atoi(out.c_str());
}

} // namespace NSendTest
