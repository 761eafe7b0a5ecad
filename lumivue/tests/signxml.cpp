// Signs a settings file that holds an empty "signature" element, as the
// tools that make the site's signed files do:
//   lumivue_test_signxml FILE KEY-PAIR
// (the key pair a CryptoAPI private-key blob in base64). Exits 1 when the
// file cannot be read or signed.
#include "lumivue/tests/signxml.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumivue_test_signxml FILE KEY-PAIR\n");
        return 2;
    }
    try {
        return NLVTest::SignXmlFile(CString::FromUtf8(argv[1]), CString::FromUtf8(argv[2])) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}
