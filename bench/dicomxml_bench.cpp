// Reading DICOM-XML into a data set: one "set" of 200,000 "el" elements
// in ascending tag order beside the same elements in descending order, in
// the same run. Only Xml2Dcm is measured; the document is parsed before.
#include "basecraft/xmlutil.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

constexpr int kElements = 200000;

// Tags of even groups from 0011 on, 0x8000 elements to a group.
IXMLDOMDocument2Ptr Document(bool descending) {
    std::vector<std::string> elements;
    elements.reserve(kElements);
    char tag[9];
    for (int k = 0; k < kElements; ++k) {
        std::snprintf(tag, sizeof tag, "%04X%04X", 0x0012 + 2 * (k / 0x8000), 0x1000 + k % 0x8000);
        elements.push_back(std::string("<el tag=\"") + tag + "\" vr=\"LO\">value " + std::to_string(k) + "</el>");
    }
    std::string xml = "<set xmlns=\"x-schema:DicomSchema.xml\">";
    if (descending)
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) xml += *it;
    else
        for (const std::string& e : elements) xml += e;
    xml += "</set>";
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, false, false);
    if (!document->loadXML(CString::FromUtf8(xml))) return nullptr;
    return document;
}

void Read(benchmark::State& state, bool descending) {
    IXMLDOMDocument2Ptr document = Document(descending);
    if (!document) {
        state.SkipWithError("the document does not load");
        return;
    }
    IXMLDOMElementPtr root = document->get_documentElement();
    for (auto _ : state) {
        std::unique_ptr<CSet> set = Xml2Dcm(root);
        if (!set || set->GetSize() != kElements) {
            state.SkipWithError("the set is not whole");
            return;
        }
        benchmark::DoNotOptimize(set.get());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_Xml2DcmAscending(benchmark::State& state) { Read(state, false); }
void BM_Xml2DcmDescending(benchmark::State& state) { Read(state, true); }

} // namespace

BENCHMARK(BM_Xml2DcmAscending)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xml2DcmDescending)->Unit(benchmark::kMillisecond);
