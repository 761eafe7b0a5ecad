// The enumerations of the RIS layer: item kinds, list types, RIS functions,
// notification and transaction kinds, and event kinds. Values travel across
// the plug-in border as plain numbers.
#pragma once

// What GetItemType answers for an item, list or list description.
enum ERisItem : int {
    RIS_ITEM_METALIST = 1,
    RIS_ITEM_WORKLIST = 2,
    RIS_ITEM_PATIENTLIST = 3,
    RIS_ITEM_STUDYLIST = 4,
    RIS_ITEM_WORKLISTITEM = 5,
    RIS_ITEM_PATIENTLISTITEM = 6,
    RIS_ITEM_STUDYLISTITEM = 7,
    RIS_ITEM_PATIENT = 8,
    RIS_ITEM_STUDY = 9,
    RIS_ITEM_SERIES = 10,
    RIS_ITEM_RESULT = 11,
    RIS_ITEM_IMAGE = 12,
    RIS_ITEM_INTERPRETATION = 13,
    RIS_ITEM_SAFERESULT = 14,
    RIS_ITEM_SAFEINTERPRETATION = 15,
};

// Kinds of list; NRLUtils::GetItemType tells what their entries are.
enum ERisListType : int {
    RIS_LIST_NONE = -1,
    RIS_LIST_PATIENTS_LOCAL = 0,
    RIS_LIST_STUDIES_LOCAL = 1,
    RIS_LIST_PATIENTS_OTHER = 2,
    RIS_LIST_STUDIES_OTHER = 3,
    RIS_LIST_PATIENTS_REMOTE = 4,
    RIS_LIST_STUDIES_REMOTE = 5,
    RIS_LIST_WORKLIST_MODALITY = 6,
    RIS_LIST_WORKLIST_UNREAD = 7,
    RIS_LIST_WORKLIST_UNVERIFIED = 8,
    RIS_LIST_WORKLIST_REVIEW = 9,
    RIS_LIST_PATIENTS_MULTI = 10,
    RIS_LIST_STUDIES_MULTI = 11,
    RIS_LIST_DICOM_WORKLIST = 12,
};

// The RIS functions that implementations serve.
enum ERisFunction : int {
    RIS_FUNC_METALIST = 2,
    RIS_FUNC_LIST = 3,
    RIS_FUNC_PATIENT = 4,
    RIS_FUNC_STUDY = 5,
    RIS_FUNC_SERIES = 6,
    RIS_FUNC_IMAGE = 7,
    RIS_FUNC_RESULT = 8,
    RIS_FUNC_INTERPRETATION = 9,
    RIS_FUNC_NOTIFICATION = 10,
    RIS_FUNC_TRANSACTION = 11,
    RIS_FUNC_RESULT_RETRIEVE = 12,
    RIS_FUNC_RESULT_STORE = 13,
    RIS_FUNC_RESULT_REMOVE = 14,
    RIS_FUNC_IMAGEEX = 15,
};

// What the workstation tells the RIS implementations about its own work.
enum ERisNotification : int {
    RIS_N_NIL = 0,
    RIS_N_TELERADIOLOGY_SUBMIT = 1,
    RIS_N_TELERADIOLOGY_SEND_SUCCESS = 2,
    RIS_N_TELERADIOLOGY_SEND_FAILED = 3,
    RIS_N_TELERADIOLOGY_RECEIVED = 4,
    RIS_N_STORAGE_COMMIT_SUCCESS = 5,
    RIS_N_STORAGE_COMMIT_FAILED = 6,
    RIS_N_PRINT_SUBMIT = 7,
    RIS_N_PRINT_SUCCESS = 8,
    RIS_N_PRINT_FAILED = 9,
    RIS_N_QC_MATCH_SUCCESS = 10,
    RIS_N_QC_MATCH_FAILED = 11,
    RIS_N_QC_SUCCESS = 12,
    RIS_N_QC_FAILED = 13,
    RIS_N_ROUTE_WORKLIST = 14,
    RIS_N_VIEWING_STARTED = 15,
    RIS_N_VIEWING_CANCELED = 16,
    RIS_N_VIEWING_SUSPENDED = 17,
    RIS_N_VIEWING_DICTATED = 18,
    RIS_N_VIEWING_REVIEWED = 19,
    RIS_N_VIEWING_VERIFIED = 20,
    RIS_N_QC_IMAGE_DELETE = 21,
    RIS_N_QC_IMAGE_ROTATE = 22,
    RIS_N_KEY_IMAGES = 23,
    RIS_N_UPDATE_STUDY = 24,
    RIS_N_STUDY_STATUS_CHANGED = 25,
    RIS_N_MAKE_STAT_STUDY = 26,
    RIS_N_MAKE_KEY_STUDY = 27,
    RIS_N_PRINT_PRINTING = 28,
    RIS_N_PRINT_SUSPENDED = 29,
    RIS_N_QC_IMAGE_CHANGED = 30,
    RIS_N_QC_MANUALMATCH_SUCCESS = 31,
    RIS_N_STUDY_DELETED = 32,
    RIS_N_AUDIT_LOG = 33,
    RIS_N_STORAGE_COMMIT_REQUESTED = 34,
};
constexpr int RIS_NOTIFICATION_COUNT = 35;

// Transaction kinds that the RIS layer itself asks for; implementations
// define further ones.
enum ERisTransaction : int {
    // Completes the data set of an item that a query returned (input and output alike).
    RIS_T_PROCESS_DCMSET = 10,
    RIS_T_CHECK_ACCESS = 18,
};

// Kinds of RIS event; values other than these belong to the implementations.
enum ERisEvent : int {
    // A list's content changed: the list UID in (3109,10EE), with an update set or alone.
    RIS_EVENT_LIST_CHANGED = 1,
};
