// Reads one Part 10 file into a data set with DCMTK's dcmdata and prints
// how many elements it has: the peer of read_tagstream.cpp.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s file.dcm\n", argv[0]);
        return 2;
    }
    DcmFileFormat file;
    if (file.loadFile(argv[1]).bad()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::printf("%lu\n", static_cast<unsigned long>(file.getDataset()->card()));
    return 0;
}
