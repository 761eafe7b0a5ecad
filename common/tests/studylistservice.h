// Starts the study-list database double in a process of its own on the
// given pipe, names the pipe as the database client's, and opens an
// importer client on it; a failure is the calling test's fatal failure.
#pragma once

#include "basecraft/gkey.h"
#include "platform/localpipe.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "testsupport/deadline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

inline void StartStudyListService(const char* program, const std::string& pipe, const std::filesystem::path& log,
                                  std::unique_ptr<NNetTest::CProcess>& service, ref_ptr<CSDB_Local_Client>& importer) {
    service = std::make_unique<NNetTest::CProcess>(std::vector<std::string>{program, pipe}, log);
    std::string socket;
    ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(CString::FromUtf8(pipe), &socket));
    ASSERT_TRUE(NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }));
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"Services", true));
    ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", CString::FromUtf8(pipe)));
    importer = new CSDB_Local_Client(L"importer");
    ASSERT_EQ(importer->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(pipe).GetString(), NTest::kDeadlineMs), 1);
}

} // namespace NTest
