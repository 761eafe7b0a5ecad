// CProcessImage: the frame loop shared by every pixel operation.
#include "pixelops/processimage.h"

#include "basecraft/crashhandler_guard.h"
#include "basecraft/filestore.h"
#include "basecraft/rg.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "pixelops/opslog.h"
#include "basecraft/guidts.h"

#include <new>

using NGEventLog::CMessage;
using NPixelOpsLog::Log;
using NPixelOpsLog::Text;

namespace {

// Zeroed, so that no byte an operation skips can carry old memory; empty
// when the size does not fit a store or memory runs out.
CFileStore CreateFrameStore(LONGLONG bytes) {
    // The upper bound is the largest 32-bit UINT; a greater size would be cut by the cast below
    // and give a store that is too small.
    if (bytes <= 0 || bytes > 0xFFFFFFFFll) return CFileStore();
    // Allocation happens outside RunGuarded, so a failure is turned into an empty store here,
    // which the callers report as failed pixel data.
    try {
        return CFileStore::CreateMemory(static_cast<UINT>(bytes));
    } catch (const std::bad_alloc&) {
        return CFileStore();
    }
}

// The source bytes in memory and at least as long as their description
// says; empty otherwise, so that no operation reads past them.
CFileStore InMemory(const CFileStore& store, LONGLONG bytes) {
    // A store longer than the description is accepted; the operation is still told only the
    // described size.
    if (!store.HasFile() || bytes <= 0 || store.GetLength() < bytes) return CFileStore();
    if (store.IsMemory()) return store;
    // The buffer takes the whole length of the store, not just the bytes needed, because Read is
    // given no limit.
    CFileStore copy = CreateFrameStore(store.GetLength());
    if (!copy.HasFile() || store.Read(copy.GetData()) < bytes) return CFileStore();
    return copy;
}

// Calls the operation's ProcessFrame under the crash guard, so an exception in one frame becomes
// an ordinary false for the caller to log.
bool RunFrame(CProcessImage* op, const CCodecMetaData& dstMeta, void* dst, const CCodecMetaData& srcMeta,
              const void* src) {
    bool done = false;
    const bool returned =
        NGCrashHandler::RunGuarded([&] { done = op->ProcessFrame(dstMeta, dst, srcMeta, src); });
    // Both are needed: done tells that the operation accepted the frame, returned that the guarded
    // call came to its end.
    return returned && done;
}

} // namespace

bool CProcessImage::PreProcess(CDImage*) { return true; }

bool CProcessImage::PostProcess(CDImage*, const CDImage*) { return true; }

// By default the destination keeps the source's description, which suits an operation that changes
// neither size nor format.
bool CProcessImage::PreCreatePixelData(CDMetaPixelData*) { return true; }

// Returns false in every case, so that ProcessFrame can log and refuse in a single return
// statement.
bool CProcessImage::RefuseFormat(const CCodecMetaData& srcMeta) {
    Log(NGEventLog::Error, 10755,
        [&] { return CMessage(L"%1: cannot handle pixel format for image processing") << Text(srcMeta); });
    return false;
}

bool CProcessImage::Process(CDImage* dst, const CDImage* src) { return ProcessImage(dst, src, -1); }

bool CProcessImage::Process(CDImage* dst, const CDImage* src, int frame) { return ProcessImage(dst, src, frame); }

// Runs in three stages: describe and allocate the destination, compute every frame into separate
// stores, then replace the pixel data of dst. Since nothing is written into src's frames
// meanwhile, dst and src may be the same image.
bool CProcessImage::ProcessImage(CDImage* dst, const CDImage* src, int frame) {
    if (!dst || !src || !PreProcess(dst)) {
        Log(NGEventLog::Error, 10748, L"preprocessing image failed");
        return false;
    }
    // The same choice between normalised and decoded data is made again when the frames are
    // fetched; the two must agree, or the description would not fit the bytes.
    const CDMetaPixelData srcMeta =
        m_useNormalized ? src->GetNormalizedMetaPixelData() : src->GetDecodedMetaPixelData();
    if (!srcMeta.IsValid()) {
        Log(NGEventLog::Error, 10749,
            [&] { return CMessage(L"%1: invalid pixel format for image processing") << Text(srcMeta); });
        return false;
    }
    // Any negative frame means all of them; otherwise the destination gets exactly one.
    const int count = frame >= 0 ? 1 : src->GetFrameCount();
    CDMetaPixelData dstMeta(srcMeta);
    RG<CFileStore> stores;
    // Called once, before any ProcessFrame. Operations keep values here that later steps rely on,
    // such as m_half, m_pivot or m_sourceSize. The result is checked again because the operation
    // may have edited the description into an invalid one.
    bool created = PreCreatePixelData(&dstMeta) && dstMeta.IsValid();
    // Every destination store is allocated before the first frame is computed, so a lack of memory
    // shows before any pixel work.
    for (int i = 0; created && i < count; ++i) {
        CFileStore store = CreateFrameStore(dstMeta.GetByteSize());
        created = store.HasFile();
        stores.Add(store);
    }
    if (!created) {
        Log(NGEventLog::Error, 10750, [&] { return CMessage(L"%1: failed to create pixel data") << Text(dstMeta); });
        return false;
    }
    const LONGLONG srcBytes = srcMeta.GetByteSize();
    for (int i = 0; i < count; ++i) {
        // f counts in the source and i in the destination: with frame 4 requested, source frame 4
        // goes into stores[0].
        const int f = frame >= 0 ? frame : i;
        CFileStore fetched;
        if (m_useNormalized)
            fetched = src->GetFrame(f).GetNormalizedPixelData(0);
        else if (!src->GetDecodedPixelData(&fetched, f))
            fetched = CFileStore();
        const CFileStore source = InMemory(fetched, srcBytes);
        if (!source.HasFile()) {
            Log(NGEventLog::Error, 10751, L"no source data");
            return false;
        }
        if (!stores[i].GetData()) {
            Log(NGEventLog::Error, 10752, L"no destination data");
            return false;
        }
        if (!RunFrame(this, dstMeta, stores[i].GetData(), srcMeta, source.GetData())) {
            Log(NGEventLog::Error, 10753, [&] { return CMessage(L"error processing frame #%1") << i + 1; });
            return false;
        }
    }
    // From here on an in-place source holds the new pixels, so PostProcess can no longer ask it
    // for the old size or bits; operations must have kept them in PreCreatePixelData.
    dst->SetEncodedPixelData(dstMeta, stores, NDcm::uidTSExplicitLittleEndian);
    return PostProcess(dst, src);
}

// The raw buffer carries no length of its own, so the caller must supply at least the bytes that
// meta describes. m_useNormalized plays no part: the buffer is taken as meta states it.
bool CProcessImage::Process(CDImage* dst, const void* src, const CDMetaPixelData& meta) {
    if (!dst || !PreProcess(dst)) {
        Log(NGEventLog::Error, 10742, L"preprocessing image failed");
        return false;
    }
    if (!meta.IsValid()) {
        Log(NGEventLog::Error, 10743,
            [&] { return CMessage(L"%1: invalid pixel format for image processing") << Text(meta); });
        return false;
    }
    CDMetaPixelData dstMeta(meta);
    CFileStore store;
    // The store stays empty whether the operation refuses, the description is invalid or the
    // allocation fails, so one test below covers all three.
    if (PreCreatePixelData(&dstMeta) && dstMeta.IsValid()) store = CreateFrameStore(dstMeta.GetByteSize());
    if (!store.HasFile()) {
        Log(NGEventLog::Error, 10744, [&] { return CMessage(L"%1: failed to create pixel data") << Text(dstMeta); });
        return false;
    }
    if (!src) {
        Log(NGEventLog::Error, 10745, L"no source data");
        return false;
    }
    if (!store.GetData()) {
        Log(NGEventLog::Error, 10746, L"no destination data");
        return false;
    }
    if (!RunFrame(this, dstMeta, store.GetData(), meta, src)) {
        Log(NGEventLog::Error, 10747, L"error processing frame");
        return false;
    }
    dst->SetEncodedPixelData(dstMeta, store, NDcm::uidTSExplicitLittleEndian);
    // With no source image, PostProcess gets null and must work from dst or from what the
    // operation itself holds.
    return PostProcess(dst, nullptr);
}
