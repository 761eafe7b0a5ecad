#include "modelcore/replacingfile.h"

#include "basecraft/fileutils.h"
#include "modelcore/modellog.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/fileops.h"
#include "platform/filesync.h"
#include "platform/ospath.h"

#include <cerrno>
#include <random>

CReplacingFile::CReplacingFile(const CString& target) : m_target(target) {
    std::random_device random;
    CFileException error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto file = std::make_shared<CFile>();
        CString name;
        name.Format(L"%s.%08x.part", target.GetString(), static_cast<unsigned int>(random()));
        if (file->Open(name,
                       CFile::modeCreate | CFile::modeCreateNew | CFile::modeReadWrite | CFile::modeNoFollow |
                           CFile::modeNoOthersWrite,
                       &error)) {
            m_file = std::move(file);
            m_temporary = name;
            return;
        }
        if (error.m_lOsError != EEXIST) break;
    }
    throw new CFileException(error.m_cause, error.m_lOsError, target);
}

CReplacingFile::~CReplacingFile() {
    if (m_committed) return;
    m_file->Abort();
    NModelLog::RemoveQuietly(m_temporary);
}

void CReplacingFile::Commit() {
    // A file that another replaces is whole on the device before the new
    // one takes its name. A new name is named by nothing yet: in a batch of
    // syncs its data need only be there when the batch is flushed.
    NPlat::SFileFacts facts;
    const bool replaces = NPlat::GetFileFacts(NPlat::OsPath(m_target), &facts, false);
    if (!(replaces ? NPlat::SyncFile(*m_file) : NPlat::SyncNewFile(*m_file, m_target)))
        CFileException::ThrowOsError(errno, m_temporary);
    m_file->Close();
    CFile::Rename(m_temporary, m_target);
    m_committed = true;
    // The new name is durable once its folder is.
    NPlat::SyncFolderLater(NGFileUtils::GetParent(m_target));
}
