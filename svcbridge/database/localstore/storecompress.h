// The recompression of a stored study's object files into the compression a
// client asks for, each file whole: the new files are written beside the
// old ones, a mark in the folder makes them the study's, and a kill at any
// moment leaves the old files or the new ones, which the next start ends.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"

namespace NLocalStore {

struct SStore;

// How a recompression ended: the number of files recompressed and of those
// left as they were (nothing for a name of no compression).
struct SRecompressed {
    int recompressed = 0, left = 0;
};

// The study's object files rewritten in the compression named ("NONE":
// uncompressed; "JPEG:<quality>", "JPEG2000", ...: lossy only when the name
// says so), the folder's DICOMDIR and the index following them. A file
// that no codec can write in it, or that is not an image, is left as it is
// (a line on stderr says why). The caller holds no lock of the store.
SRecompressed RecompressStudy(SStore* store, const CGUID& study, const CString& folder, const CString& name);

// The study's files recompressed into the compression set to be applied
// automatically for its database (the folder it lies in, else the store),
// when one is: on a save, on a move into a folder and in maintenance.
void RecompressAsSet(SStore* store, const CGUID& study);
// Every stored study so, as maintenance does.
void RecompressAllAsSet(SStore* store);

// Ends what a kill left of a recompression in the folder: the new files
// take the old ones' place when the mark says they are all whole, else they
// go. The caller indexes the folder again after.
void EndRecompression(const CString& folder);

} // namespace NLocalStore
