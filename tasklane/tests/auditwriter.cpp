// A second process of the audit trail, for the tests of its shared file:
//   auditwriter <user> <action>   writes one audit record through the
//                                 implementation's "AUDIT_LOG" handler
#include "tagstream/set.h"
#include "tasklane/lists/implementation.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <user> <action>\n", argv[0]);
        return 2;
    }
    CImplementation implementation{CString()};
    NDcm::CSet record;
    record.InsertValue(NDcm::CTag(0x3109, 0x1012), CString::FromUtf8(argv[1]));
    record.InsertValue(NDcm::CTag(0x3109, 0x1028), CString::FromUtf8(argv[2]));
    return implementation.Notification(RIS_N_AUDIT_LOG, record) == RIS_S_OK ? 0 : 1;
}
