// NViewLoad: a worklist selection turned into one load item per study, each
// to be locked and loaded for viewing.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "basecraft/rgr.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CDStudy;
class CDlgViewLoadResult;
class CLoadItem;
class CSelectionCreator;
class CViewedPatients;
class CVLayout;
class CWnd;
class IRisBase;
class IRisList;
class IRisWorkListItem;

class CLogReleaseCumuPerfCounter;

namespace NViewLoad {

// The process-wide total of the "FirstImageDisplay" timings.
CLogReleaseCumuPerfCounter* FirstImageTotal();

// The key-image notes chosen for a study of a load, shown after it.
struct SKeyNoteSelection {
    CDStudy* study = nullptr; // not owned
    RG<CGUID> noteUIDs;
};
using KeyNoteSelections = std::vector<SKeyNoteSelection>;

// The window of the host's active desktop, over which messages show.
CWnd* GetMainWindow();

// The active worklist control's selection: studies on long-term storage
// are handed to its list to be fetched; without multiple only the first of
// the rest. False (message 15086 when nothing was archived either) when
// nothing remains.
bool GetSelection(RGR<IRisBase>* items, bool multiple);
// True when any study lies on long-term storage.
bool SplitArchivedItems(const RGR<IRisBase>& items, RGR<IRisBase>* rest, RGR<IRisBase>* archived);
// The item whose data names the item's patient (the study for a series or
// an image); empty for other kinds.
ref_ptr<IRisBase> GetPatientItem(IRisBase* item);

// The same-patient rules; an item without a patient item lets the
// selection pass.
bool IsOnePatient(const RGR<IRisBase>& items);
bool BelongsToPatients(const RGR<IRisBase>& items, const RGR<IRisBase>& patients);
bool BelongsToActivePatients(const RGR<IRisBase>& items);
// One patient, or the user agreed to view several together (15073).
bool ConfirmOnePatient(const RGR<IRisBase>& items);

// Locks and loads the items' studies into the record, following the
// references of studies without images in a second pass, and reports the
// outcome (the dialog unless quiet when nothing could be built). False
// with a message when nothing was selected (15075) or nothing loaded (15077).
bool LoadIntoRecord(const RGR<IRisBase>& items, CViewedPatients& record, KeyNoteSelections* selections, bool quiet,
                    IRisList* list);
// The items loaded into the active viewer desktop's record beside what it
// shows; they and the desktop's current items become its current items.
bool AddToViewer(const RGR<IRisBase>& items, IRisList* list);
// A new viewer desktop that takes the record over in every case.
bool ShowInNewDeskTop(const RGR<IRisBase>& items, std::unique_ptr<CViewedPatients> record, bool empty = false);
// The items become the desktop's current ones; the first is opened in the worklist.
void SetCurrentItems(const RGR<IRisBase>& items);
void OpenWorklistItem(IRisBase* item);
// The given layout, else the layout handlers', else the area's first
// automated protocol; a single image item is hung with that image.
void ApplyHangingProtocols(const RGR<IRisBase>& items, CVLayout* layout);
// Key-images-only mode, the reports beside the images, the desktop's extra
// commands and shortcuts, exam notes.
void RefreshAfterLoad(const KeyNoteSelections& selections);
// The active viewer desktop's report area shows the reports of its studies.
void RefreshReports();
void ShowKeyImagesOnly(const KeyNoteSelections& selections);
void ShowExamNotes();
void RemoveKeyNoteSelections(KeyNoteSelections* selections, const CDStudy* study);

// Appends a load item per study of the selection, or adds the selected item
// to the study's existing one; what cannot be loaded is reported to result.
// A study that is neither the store's nor the archive's needs a local copy
// unless loadWithoutLocalCopy (Direct View) is set.
void BuildLoadItems(const RGR<IRisBase>& selection, RGQ<CLoadItem>* items, CDlgViewLoadResult* result,
                    bool loadWithoutLocalCopy, bool priorView);
// The load items of a list by their studies' identifiers (the first of each).
using LoadItemIndex = std::unordered_map<CString, CLoadItem*>;
// One item, by the study it belongs to; false when it was refused. With an
// index of items (kept up to date here), the study's item is found in it
// instead of by a look through the list.
bool AddLoadItem(IRisBase* item, RGQ<CLoadItem>* items, CDlgViewLoadResult* result, bool loadWithoutLocalCopy,
                 bool archivePriors, LoadItemIndex* index = nullptr);

// Whether the worklist that lists the entry takes its priors from the
// enterprise archive first: the studies are then loaded from there.
bool IsFirstPriorSourceArchive(IRisWorkListItem* entry);

// What a study loaded without images refers to, entered into the creator
// for a second pass: a study of key-image notes whole; otherwise the studies
// and series its non-image objects name (identical documents, then the
// evidence of the requested procedure, else its own referenced series).
void CollectReferences(CSelectionCreator* creator, CDStudy* study);

} // namespace NViewLoad
