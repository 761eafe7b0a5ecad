// CDLoadIOD: how a DICOM object of the model gets its data when a value is
// first asked for: CDLoadIODFromFile reads a Part 10 file (or an object in
// a container file) afresh on each call, up to a stop tag or whole (the
// header alone from memory once it is kept);
// CDLoadIODFromSet hands out copies of a data set held in memory.
#pragma once

#include "platform/cstring.h"
#include "tagstream/strm.h"
#include "tagstream/tag.h"

#include <memory>
#include <optional>

namespace NDcm {
class CCharsetInfo;
class CSet;
} // namespace NDcm

class CDLoadIOD {
public:
    virtual ~CDLoadIOD();

    // The meta information; three empty UIDs when it cannot be read.
    virtual NDcm::PART10INFO LoadPart10Info() = 0;
    // A fresh set of the values up to and including stop ((FFFE,FFFF):
    // all), the header into info when given; null on failure.
    virtual std::unique_ptr<NDcm::CSet> Load(NDcm::PART10INFO* info, NDcm::CTag stop) = 0;
    std::unique_ptr<NDcm::CSet> Load(NDcm::PART10INFO* info);

    // Where the data come from: a file path, or a text naming the source.
    const CString& GetURL() const { return m_url; }

protected:
    explicit CDLoadIOD(const CString& url) : m_url(url) {}
    CDLoadIOD(const CDLoadIOD&) = default;
    CDLoadIOD& operator=(const CDLoadIOD&) = default;

private:
    CString m_url;
};

class CDLoadIODFromFile : public CDLoadIOD {
public:
    // Texts are decoded with charsets, when given, in place of what the
    // file declares; it is not owned and must outlive the loader. With a
    // root, the file is opened only inside that folder, whatever links lie
    // on the way when it is read.
    CDLoadIODFromFile(const CString& path, const NDcm::CCharsetInfo* charsets, const CString& root = CString());
    CDLoadIODFromFile(const CDLoadIODFromFile&) = default;
    CDLoadIODFromFile& operator=(const CDLoadIODFromFile&) = default;
    ~CDLoadIODFromFile() override;

    // The header once kept, else read afresh.
    NDcm::PART10INFO LoadPart10Info() override;
    std::unique_ptr<NDcm::CSet> Load(NDcm::PART10INFO* info, NDcm::CTag stop) override;
    using CDLoadIOD::Load;

    // The header as the caller just read it from the file, which is not
    // written in place while objects read from it: LoadPart10Info gives it
    // from then on. A file moved, linked or copied keeps its header, and
    // its new loader may take over the one kept here (KeepHeaderOf).
    void KeepHeader(const NDcm::PART10INFO& header);
    void KeepHeaderOf(const CDLoadIODFromFile& other);

private:
    const NDcm::CCharsetInfo* m_charsets;
    CString m_root;
    std::optional<NDcm::PART10INFO> m_header;
};

class CDLoadIODFromSet : public CDLoadIOD {
public:
    // Takes the set over (an empty set when none is given).
    CDLoadIODFromSet(const CString& url, const NDcm::PART10INFO& info, std::unique_ptr<NDcm::CSet> set);
    ~CDLoadIODFromSet() override;

    NDcm::PART10INFO LoadPart10Info() override { return m_info; }
    // Always a copy of the whole set: a set in memory has nothing to save
    // by stopping early. Never fails.
    std::unique_ptr<NDcm::CSet> Load(NDcm::PART10INFO* info, NDcm::CTag stop) override;
    using CDLoadIOD::Load;

private:
    NDcm::PART10INFO m_info;
    std::unique_ptr<NDcm::CSet> m_set;
};
