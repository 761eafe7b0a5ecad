#include "svcbridge/connection/service/receivedfolder.h"

#include "basecraft/eventlog.h"
#include "basecraft/rg.h"
#include "caseshelf/datafileops.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "modelcore/image.h"
#include "modelcore/nonimageiod.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "modelcore/treevisitor.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/filesync.h"
#include "svcbridge/database/localclient.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace NCnService {

namespace {

namespace fs = std::filesystem;

constexpr int kLogDataFileNotMade = 32707;
constexpr int kLogDataFileNotAdded = 32708;
// The folder's note of the data files moved into the store, and the change
// set a known study's objects are merged from (a copy, made again each time).
constexpr char kAddedNote[] = "added.txt";
constexpr char kChange[] = "change";

fs::path ToOsPath(const CString& path) { return fs::path(path.ToUtf8()); }
CString FromOs(const fs::path& path) { return CString::FromUtf8(path.string()); }

void LogError(int id, const fs::path& path, const wchar_t* what) {
    NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(L"%1: %2") << FromOs(path) << CString(what));
}

// Every object of the tree taken as new, so that a change set holds it whole.
class CAllCreated : public CDTreeVisitor {
    bool OnImage(CDImage* image) override {
        image->MarkCreated();
        return true;
    }
    bool OnNonImageIOD(CDNonImageIOD* object) override {
        object->MarkCreated();
        return true;
    }
};

std::vector<std::string> ReadNote(const fs::path& note) {
    std::vector<std::string> names;
    std::ifstream in(note);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

// The name appended to the note, which is on the device when it returns.
bool AppendToNote(const fs::path& folder, const std::string& name) {
    std::vector<std::string> names = ReadNote(folder / kAddedNote);
    names.push_back(name);
    std::string text;
    for (const std::string& line : names) text += line + '\n';
    const CString part = FromOs(folder / "added.part");
    try {
        CFile file;
        if (!file.Open(part, CFile::modeCreate | CFile::modeWrite)) return false;
        file.Write(text.data(), static_cast<UINT>(text.size()));
        file.Flush();
        const bool synced = NPlat::SyncFile(file);
        file.Close();
        if (!synced) return false;
        CFile::Rename(part, FromOs(folder / kAddedNote));
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return NPlat::SyncFolder(FromOs(folder));
}

// A data file of the folder given to the store: merged into the known
// study's folder, else moved into the store and added.
bool AddDataFile(const fs::path& folder, const fs::path& dataFile, const CString& storeDir,
                 CSDB_Local_Client* database) {
    std::unique_ptr<CDPatient> patient = NCaseShelf::CLoadStrategy(FromOs(dataFile), false, true).LoadAll();
    if (!patient || patient->GetStudyCount() == 0) {
        LogError(kLogDataFileNotMade, dataFile, L"the received objects' data file cannot be read");
        return false;
    }
    CDStudy* study = patient->GetStudy(0);
    const CGUID uid = study->GetInstanceUID();
    CString known;
    if (database->GetFilename(uid, &known) && !known.IsEmpty()) {
        const fs::path change = folder / kChange;
        std::error_code error;
        fs::remove_all(change, error);
        CAllCreated().VisitStudy(study);
        NCaseShelf::CSaveStrategy save(FromOs(change), NCaseShelf::CSaveStrategy::typeChange, CString());
        save.SetMask(CBitMaskT<NDDicomIOD::EType>::FromBits(~0UL));
        if (!save.SaveStudy(*study, nullptr, COstrelTick(INFINITE_TICK))) {
            LogError(kLogDataFileNotMade, change, L"the received objects' change set cannot be written");
            return false;
        }
        patient.reset();
        if (!database->UpdateData(uid, FromOs(change))) {
            LogError(kLogDataFileNotAdded, change, L"the database service did not merge the received objects");
            return false;
        }
        // The data file goes before its copy, its DICOMDIR first: a kill
        // leaves a copy, or a folder without DICOMDIR, which the next call
        // removes, never a data file that lacks some of its objects.
        fs::remove(dataFile / "DICOMDIR", error);
        if (error) return false;
        fs::remove_all(dataFile, error);
        fs::remove_all(change, error);
        return true;
    }
    patient.reset();
    const std::string name = dataFile.filename().string();
    const fs::path target = ToOsPath(storeDir) / name;
    if (!AppendToNote(folder, name)) {
        LogError(kLogDataFileNotMade, folder / kAddedNote, L"the note of the received study cannot be written");
        return false;
    }
    std::error_code error;
    fs::rename(dataFile, target, error);
    if (error || !NPlat::SyncFolder(storeDir)) {
        LogError(kLogDataFileNotMade, target, L"the received study cannot be moved into the store");
        return false;
    }
    CGUID added;
    if (!database->AddData(FromOs(target), RG<CGUID>(), CString(), true, &added)) {
        LogError(kLogDataFileNotAdded, target, L"the database service did not add the received study");
        return false;
    }
    return true;
}

} // namespace

bool AddReceivedFolder(const CString& folderName, const CString& storeDir, CSDB_Local_Client* database) {
    const fs::path folder = ToOsPath(folderName);
    std::error_code error;
    bool ok = true;
    // A change set an earlier call left is made again from its data file.
    fs::remove_all(folder / kChange, error);
    // The studies an earlier call moved into the store and may not have added.
    for (const std::string& name : ReadNote(folder / kAddedNote)) {
        const fs::path target = ToOsPath(storeDir) / name;
        if (fs::exists(folder / name, error) || !fs::is_directory(target, error)) continue;
        CGUID added;
        if (!database->AddData(FromOs(target), RG<CGUID>(), CString(), true, &added)) {
            LogError(kLogDataFileNotAdded, target, L"the database service did not add the received study");
            ok = false;
        }
    }
    // The loose objects become one data file per study inside the folder.
    RG<CString> files;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        if (entry.path().extension() == ".dcm") files.Add(FromOs(entry.path()));
        if (entry.path().extension() == ".part") fs::remove(entry.path(), error);
    }
    RG<CString> created, failed;
    if (!NCaseShelf::ConvertDicomPart10Files(&created, &failed, files, folderName, nullptr)) {
        LogError(kLogDataFileNotMade, folder, L"the received objects cannot be made a data file");
        ok = false;
    }
    for (const CString& file : failed) {
        LogError(kLogDataFileNotMade, ToOsPath(file), L"the received object is kept out of the store");
        ok = false;
    }
    std::vector<fs::path> dataFiles;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_directory(error)) continue;
        if (fs::is_regular_file(entry.path() / "DICOMDIR", error))
            dataFiles.push_back(entry.path());
        else
            // A data file cut short before its DICOMDIR: its objects went back.
            fs::remove_all(entry.path(), error);
    }
    for (const fs::path& dataFile : dataFiles)
        if (!AddDataFile(folder, dataFile, storeDir, database)) ok = false;
    return ok;
}

} // namespace NCnService
