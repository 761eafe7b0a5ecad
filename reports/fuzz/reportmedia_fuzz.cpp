// libFuzzer target over what study media and report pages hand the
// reporting module: the input's first line is read as a link's address
// (ParseFrameReference), the rest as the index.xml of a medium's EXAMDATA
// study folder, whose PDF reports are then listed; every listed file must
// lie in that folder. Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh).
#include "reports/editors/framereference.h"
#include "reports/windows/reportpdf.h"

#include "basecraft/guid.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagstream/fuzz/quietlog.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A medium of the process's own in shared memory, its index rewritten for each input.
const std::string& Root() {
    static const std::string root = [] {
        const std::string path = "/dev/shm/lv_reportmedia_fuzz." + std::to_string(::getpid());
        for (const char* sub : {"", "/DICOMDAT", "/DICOMDAT/SDY00001", "/EXAMDATA", "/EXAMDATA/SDY00001"})
            ::mkdir((path + sub).c_str(), 0700);
        return path;
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string link = input.substr(0, newline);
    const std::string index = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    const CMsgNotifyClick message(CString::FromUtf8(link));
    CGUID uid;
    int frame = -1;
    CString error;
    if (message.ParseFrameReference(&uid, &frame, &error) && frame < 0) std::abort();

    std::ofstream(Root() + "/EXAMDATA/SDY00001/index.xml", std::ios::binary | std::ios::trunc) << index;
    CDStudy study;
    auto series = std::make_unique<CDSeries>();
    series->AddImage(std::make_unique<CDImage>(CString::FromUtf8(Root() + "/DICOMDAT/SDY00001/SRS00000/IMG00000")));
    study.AddSeries(std::move(series));
    RG<ref_ptr<CReportPDF>> reports;
    ReadPdfReports(&study, &reports);
    const CString folder = CString::FromUtf8(Root() + "/EXAMDATA/SDY00001/");
    for (const ref_ptr<CReportPDF>& report : reports) {
        const CString name = report->GetFileName();
        if (name.Left(folder.GetLength()) != folder || name.Find(L"/../") >= 0 || name.Right(3) == L"/..") std::abort();
    }
    return 0;
}
