// Test support for the study store: a medium that DCMTK made, CT and MR
// images from dump2dcm, a presentation state from dcmpsmk and a text
// report from xml2dsr, indexed by dcmmkdir. Its study has UID 2.25.500.
#pragma once

#include "testsupport/tempdir.h"

#include <filesystem>
#include <string>

namespace NTest {

// Makes the objects in work and the medium in the folder medium; the
// output of the tools when one of them fails, else empty.
inline std::string MakeDcmtkMedium(const std::string& work, const std::string& medium) {
    const std::string data = LV_CASESHELF_DATA;
    std::filesystem::create_directories(medium + "/SUB");
    std::string out;
    const std::string make = "cd " + work + " && dump2dcm -q -g +te " + data + "/ct.txt CT1 && dump2dcm -q -g +te " +
                             data + "/mr.txt MR1 && dcmpsmk CT1 PR1 && dump2dcm -q -g +te " + data +
                             "/sr.txt SR0 && dsr2xml SR0 > sr.xml && xml2dsr sr.xml SR1 && cp CT1 MR1 PR1 SR1 " +
                             medium + "/SUB && cd " + medium + " && dcmmkdir -q +id . SUB/CT1 SUB/MR1 SUB/PR1 SUB/SR1";
    return Run(make + " 2>&1", &out) == 0 ? std::string() : out + " ";
}

} // namespace NTest
