// The viewer's text, caption and control ids in its language bundle, and
// the message-box styles it asks for.
#pragma once

namespace NViewRes {

// A study that is shown already.
constexpr unsigned kTextStudyShown = 15126, kCaptionStudyShown = 15127;
// A remote study for which no import can be made.
constexpr unsigned kTextNoImport = 15128, kCaptionNoImport = 15095;
// The status text while studies load.
constexpr unsigned kTextLoading = 15146;
// Key notes: failed changes, the delete question and the unnamed-note question.
constexpr unsigned kTextCreateKeyNoteFailed = 15002, kTextDeleteKeyNote = 15003, kCaptionDeleteKeyNote = 15004,
                   kTextDeleteKeyNoteFailed = 15005, kTextEditKeyNoteFailed = 15006, kCaptionEditKeyNote = 15007,
                   kCaptionCreateKeyNote = 15010, kTextAbandonKeyNote = 15122, kCaptionAbandonKeyNote = 15123;

// The outcomes of loading a study for viewing.
constexpr unsigned kTextNoLocalCopy = 15036, kTextEntryWithoutStudies = 15037, kTextOnlyPriors = 15038,
                   kTextPatientWithoutStudies = 15039, kTextNoStudy = 15088, kTextNoAccess = 15089,
                   kTextLoaded = 15090, kTextLoadedLocked = 15091, kTextImportOnSave = 15093,
                   kTextNoStudyItem = 15096, kTextNoConnection = 15097, kTextLockRefused = 15100,
                   kTextStoreNotLoadable = 15101, kTextMayNotImport = 15104, kTextArchiveNotLoadable = 15137;

// The view road: the caption of the viewer's messages, a selection of
// several patients, nothing taken, selected or loaded.
constexpr unsigned kCaptionViewer = 15074, kTextViewTogether = 15067, kCaptionViewTogether = 15068,
                   kTextSeveralPatients = 15073, kTextNothingSelected = 15075, kTextNothingLoaded = 15077,
                   kTextNothingTaken = 15086;

// Leaving the viewed studies: captions of the save question (most recent,
// one of several), the name of a patient without one, a status the
// special command may not give, the save failure and caption, the import
// wait, an unreachable database, a study in the log, the mixed status.
constexpr unsigned kCaptionMostRecent = 15080, kCaptionOneOfSeveral = 15081, kTextNoPatientName = 15082,
                   kTextStatusNotPossible = 15083, kCaptionStatusNotPossible = 15084, kTextSaveFailed = 15085,
                   kCaptionSave = 15087, kTextWaitForImport = 15094, kCaptionWaitForImport = 15095,
                   kTextNoDatabase = 15114, kTextStudyForLog = 15115, kTextMixedStatus = 15154;
// A special command refused for the studies' statuses; no desktop to load into.
constexpr unsigned kTextRefusedStudy = 15105, kTextRefusedHead = 15106, kTextRefusedStatus = 15107,
                   kTextRefusedList = 15108, kTextRefusedSaves = 15109, kTextNoViewerDeskTop = 15110;
// No next or previous item to move to.
constexpr unsigned kTextNoNextItem = 15078, kTextNoPreviousItem = 15079;
// Leaving a viewer desktop.
constexpr unsigned kTextComposeJobOpen = 15071, kCaptionComposeJobOpen = 15072;
// A Direct View origin that another workstation shows.
constexpr unsigned kTextOriginLocked = 15069, kCaptionOriginLocked = 15070;

// The Windows message-box styles and answers.
constexpr unsigned kMbOk = 0x0, kMbOkCancel = 0x1, kMbYesNo = 0x4, kMbIconWarning = 0x30, kMbIconQuestion = 0x20;
constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

} // namespace NViewRes
