// Reads one Part 10 file into a data set with TagStream and prints how many
// elements it has: a whole program, so that its start-up is measured too.
#include "tagstream/set.h"
#include "tagstream/strm.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s file.dcm\n", argv[0]);
        return 2;
    }
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    NDcm::CSet set;
    if (!strm.Open(CString::FromUtf8(argv[1])) || !strm.ReadPart10Header(&info, nullptr) ||
        !strm.ReadSet(&set, 0xFFFFFFFF)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::printf("%d\n", set.GetSize());
    return 0;
}
