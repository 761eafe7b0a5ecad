// The enumerations that the print and the connection services exchange,
// with the numbers their messages carry.
#pragma once

enum PS_JobPriority : int { PS_JP_Nil = 0, PS_JP_Low, PS_JP_Normal, PS_JP_High, PS_JP_Highest, PS_JP_Mac };
enum PS_JobState : int {
    PS_JS_Nil = 0,
    PS_JS_Queued,
    PS_JS_Active,
    PS_JS_Suspended,
    PS_JS_Error,
    PS_JS_Canceled,
    PS_JS_ChangePriority,
    PS_JS_Mac
};
enum PS_DestinationState : int { PS_DS_Nil = 0, PS_DS_Ready, PS_DS_Busy, PS_DS_Error, PS_DS_Offline, PS_DS_Mac };
enum PS_ColorType : int {
    PS_CT_Nil = 0,
    PS_CT_First = 1,
    PS_CT_Monochrome = 1,
    PS_CT_Color = 2,
    PS_CT_Both = 3,
    PS_CT_Mac = 4
};

enum CNSvc_TransmTblType : int { CNSvc_TT_Pending = 1, CNSvc_TT_Completed = 2 };
enum CNSvc_JobPriority : int {
    CNSvc_JP_Unspecified = 0,
    CNSvc_JP_Low,
    CNSvc_JP_Normal,
    CNSvc_JP_High,
    CNSvc_JP_Highest
};
enum CNSvc_CommProtocol : int { CNSvc_CP_Unspecified = 0, CNSvc_CP_Ostrel_Pipe = 1, CNSvc_CP_DCM_Socket = 2 };
// One bit each.
enum CNSvc_ActiveJobStatus : int {
    CNSvc_AJ_Nil = 0,
    CNSvc_AJ_Starting = 1,
    CNSvc_AJ_Preparing = 2,
    CNSvc_AJ_Compressing = 4,
    CNSvc_AJ_Dialing = 8,
    CNSvc_AJ_Negotiating = 16,
    CNSvc_AJ_Sending = 32,
    CNSvc_AJ_Verifying = 64,
    CNSvc_AJ_Closing = 128
};
// One bit each; a job's status may combine them.
enum CNSvc_JobStatus : int {
    CNSvc_JobSubmitted = 1,
    CNSvc_JobInTransmission = 2,
    CNSvc_JobSent = 4,
    CNSvc_JobError = 8,
    CNSvc_JobCanceled = 16,
    CNSvc_JobSuspended = 32,
    CNSvc_JobToCompress = 64,
    CNSvc_JobInCompression = 128,
    CNSvc_JobSendSynchronous = 256,
    CNSvc_JobWaitForStorageCom = 512,
    CNSvc_JobStorageComSuccess = 1024,
    CNSvc_JobSentToBackupDest = 2048
};

// Records of the connection service's transmission errors and table
// operations; they have no text form in a variant.
struct CNSvc_TransmError;
struct CNSvc_TblOperation;
