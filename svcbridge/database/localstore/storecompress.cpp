#include "svcbridge/database/localstore/storecompress.h"

#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "modelcore/compressorfactory.h"
#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/loadiod.h"
#include "modelcore/metapixeldata.h"
#include "platform/file.h"
#include "platform/filesync.h"
#include "platform/ospath.h"
#include "svcbridge/database/compressionnames.h"
#include "svcbridge/database/localstore/storeindex.h"
#include "svcbridge/database/localstore/storesession.h"
#include "tagstream/dicomdir.h"
#include "tagstream/strm.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace NLocalStore {

namespace {

namespace fs = std::filesystem;

constexpr NDcm::CTag kRecordSyntax{0x0004, 0x1512};
// A file's recompressed form, beside it until it takes its place.
constexpr const char* kNewSuffix = ".lvrecompressed";
// In the study folder once every new file is whole: from then on they are
// the study's, and a start that finds the mark ends the renames.
constexpr const char* kWholeMark = ".lvrecompressed-whole";

// What a compression name asks for.
struct STarget {
    ECompressionType type = ctUnspecified;
    CString params;
    bool uncompressed = false;
    bool lossy = false;
};

bool TargetOf(const CString& name, STarget* target) {
    if (name == L"NONE") {
        target->uncompressed = true;
        return true;
    }
    target->type = NSLUtil::GetCompressionType(name);
    if (target->type == ctUnspecified) return false;
    target->lossy = target->type == ctJpegLossy || target->type == ctOstrelJpegRetired ||
                    target->type == ctJpeg2000Lossy;
    if (target->type == ctOstrelJpegRetired) target->type = ctJpegLossy;
    target->params = NSLUtil::GetCompressionParameters(name);
    // A JPEG name without its quality: the quality the names list first.
    if (target->type == ctJpegLossy && target->params.IsEmpty()) target->params = L"90";
    return true;
}

void SyncFolderOf(const fs::path& file) { NPlat::SyncFolder(CString::FromUtf8(file.parent_path().string())); }

// The transfer syntax a Part 10 file declares; empty when it cannot be read.
CString SyntaxOf(const fs::path& path) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    if (!strm.Open(CString::FromUtf8(path.string())) || !strm.ReadPart10Header(&info, nullptr)) return CString();
    return info.m_transferSyntaxUID.ToString();
}

// The syntax each image record of the folder's DICOMDIR names made that of
// its file, the DICOMDIR written beside the old one and then put in its
// place; true when it has none or needs no change.
bool FollowFilesInDicomDir(const fs::path& root) {
    std::error_code error;
    if (!fs::is_regular_file(root / "DICOMDIR", error)) return true;
    NDcm::CDicomDir dir(CString::FromUtf8(root.string()));
    if (!dir.Read() || !dir.GetRootNode()) return false;
    bool changed = false;
    std::vector<NDcm::CDicomDir::CNode*> nodes{dir.GetRootNode()};
    while (!nodes.empty()) {
        NDcm::CDicomDir::CNode* node = nodes.back();
        nodes.pop_back();
        for (int i = 0; i < node->GetChildCount(); ++i) nodes.push_back(node->GetChild(i));
        const fs::path path = RecordFile(root, node->GetSet());
        if (path.empty()) continue;
        const CString syntax = SyntaxOf(path);
        if (syntax.IsEmpty() || node->GetSet().GetString(kRecordSyntax).Trim() == syntax) continue;
        node->GetSet().InsertValue(kRecordSyntax, syntax);
        changed = true;
    }
    return !changed || dir.Write();
}

// The new files below the folder.
std::vector<fs::path> NewFiles(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && name.size() > std::strlen(kNewSuffix) &&
            name.compare(name.size() - std::strlen(kNewSuffix), std::string::npos, kNewSuffix) == 0)
            files.push_back(entry.path());
    }
    return files;
}

// The new files, all whole, take the old ones' place, then the DICOMDIR
// follows them and the mark goes. Each step can be done again after a kill.
bool PutNewFilesInPlace(const fs::path& root) {
    bool ok = true;
    std::error_code error;
    for (const fs::path& file : NewFiles(root)) {
        std::string old = file.string();
        old.resize(old.size() - std::strlen(kNewSuffix));
        fs::rename(file, old, error);
        if (error) {
            std::fprintf(stderr, "%s: the recompressed file does not take its place: %s\n", old.c_str(),
                         error.message().c_str());
            ok = false;
            continue;
        }
        SyncFolderOf(file);
    }
    if (!FollowFilesInDicomDir(root)) {
        std::fprintf(stderr, "%s: the DICOMDIR does not follow the recompressed files\n", root.string().c_str());
        return false;
    }
    if (!ok) return false;
    fs::remove(root / kWholeMark, error);
    NPlat::SyncFolder(CString::FromUtf8(root.string()));
    return true;
}

enum EWritten { kWritten, kAlready, kLeft, kFailed };

// The object file written anew beside itself in the target's syntax.
EWritten WriteRecompressed(const fs::path& path, const STarget& target) {
    const std::string where = path.string();
    std::unique_ptr<CDDicomIOD> object =
        CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(CString::FromUtf8(where), nullptr));
    const CDImage* image = object && object->Load() ? dynamic_cast<const CDImage*>(object.get()) : nullptr;
    if (!image || !image->GetPixelData()) {
        std::fprintf(stderr, "%s: left as it is: not an image with pixel data\n", where.c_str());
        return kLeft;
    }
    CGUID syntax = NDcm::uidTSExplicitLittleEndian;
    if (!target.uncompressed) {
        const std::unique_ptr<CCodec> codec =
            NDCompressorFactory::CreateCodec(target.type, image->GetDecodedMetaPixelData(), true);
        // A lossless name is never served by a lossy codec.
        if (!codec || (!target.lossy && codec->IsLossy())) {
            std::fprintf(stderr, "%s: left as it is: no codec of this computer writes its pixel data as %s\n",
                         where.c_str(), NDCompressorFactory::GetDescription(target.type).ToUtf8().c_str());
            return kLeft;
        }
        syntax = codec->GetTransferSyntax();
    }
    if (image->GetTransferSyntax() == syntax) return kAlready;
    const std::string temporary = where + kNewSuffix;
    auto file = std::make_shared<CFile>();
    // Never through a link or over a file of somebody else's.
    if (!file->Open(CString::FromUtf8(temporary), CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite)) {
        std::fprintf(stderr, "%s: cannot be recompressed: %s cannot be made\n", where.c_str(), temporary.c_str());
        return kFailed;
    }
    const bool saved = image->MutableSave(file, syntax, target.params, true, CGUID());
    bool synced = false;
    if (saved && file->IsOpen()) {
        file->Flush();
        synced = NPlat::SyncFile(*file);
    }
    file->Abort();
    if (saved && synced) return kWritten;
    std::error_code error;
    fs::remove(temporary, error);
    std::fprintf(stderr, "%s: left as it is: its pixel data could not be written as %s\n", where.c_str(),
                 syntax.ToString().ToUtf8().c_str());
    return kLeft;
}

} // namespace

void EndRecompression(const CString& folder) {
    const fs::path root(NPlat::OsPath(folder));
    std::error_code error;
    if (fs::exists(root / kWholeMark, error)) {
        PutNewFilesInPlace(root);
        return;
    }
    // Cut short before every file was whole: the old files stay the study's.
    for (const fs::path& file : NewFiles(root)) fs::remove(file, error);
}

SRecompressed RecompressStudy(SStore* store, const CGUID& study, const CString& folder, const CString& name) {
    SRecompressed result;
    STarget target;
    if (!TargetOf(name, &target)) return result;
    // No merge changes the folder meanwhile; marked first: a kill leaves
    // the next start to end the recompression and index the folder again.
    std::lock_guard merging(store->merging);
    std::vector<fs::path> files;
    {
        std::lock_guard guard(store->index.lock);
        auto s = store->index.db.Prepare(L"SELECT Path FROM Image WHERE StudyUid = ?");
        s.Bind(1, study.ToString());
        while (s.Step()) files.emplace_back(NPlat::OsPath(s.Text(0)));
    }
    MarkFolderChange(store, study, folder);
    EndRecompression(folder);
    bool failed = false;
    for (const fs::path& file : files) {
        switch (WriteRecompressed(file, target)) {
        case kWritten: ++result.recompressed; break;
        case kLeft: ++result.left; break;
        case kFailed: failed = true; break;
        case kAlready: break;
        }
    }
    const fs::path root(NPlat::OsPath(folder));
    if (failed) {
        // The old files stay, whole.
        EndRecompression(folder);
        result.left += result.recompressed;
        result.recompressed = 0;
    } else if (result.recompressed > 0) {
        auto mark = std::make_shared<CFile>();
        const std::string markPath = (root / kWholeMark).string();
        if (mark->Open(CString::FromUtf8(markPath), CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite) &&
            NPlat::SyncFile(*mark)) {
            mark->Abort();
            NPlat::SyncFolder(folder);
            PutNewFilesInPlace(root);
        } else {
            mark->Abort();
            EndRecompression(folder);
            result.left += result.recompressed;
            result.recompressed = 0;
        }
    }
    IndexStudyFolder(store, folder);
    return result;
}

void RecompressAsSet(SStore* store, const CGUID& study) {
    CString scope = store->state.GetFolderOf(study);
    if (scope.IsEmpty()) scope = L"LOCAL";
    CString name;
    {
        std::lock_guard guard(store->index.lock);
        auto s = store->index.db.Prepare(L"SELECT Name FROM Compression WHERE Scope = ? COLLATE NOCASE AND Automatic = 1");
        s.Bind(1, scope);
        if (!s.Step()) return;
        name = s.Text(0);
    }
    CString folder;
    {
        std::lock_guard guard(store->lock);
        const auto found = store->folders.find(study.ToString().GetString());
        if (found == store->folders.end()) return;
        folder = found->second;
    }
    RecompressStudy(store, study, folder, name);
}

void RecompressAllAsSet(SStore* store) {
    std::vector<CGUID> studies;
    {
        std::lock_guard guard(store->lock);
        for (const auto& entry : store->folders) studies.emplace_back(CString(entry.first.c_str()));
    }
    for (const CGUID& study : studies) RecompressAsSet(store, study);
}

} // namespace NLocalStore
