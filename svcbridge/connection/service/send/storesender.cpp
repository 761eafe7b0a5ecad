/*
 * Sends what is left of a job in two passes. The first opens each unsent object's file to learn
 * its SOP class and syntax, from which the contexts to propose are built; the second, once the
 * peer has accepted, reopens or transcodes one file at a time, sends it and waits for the answer.
 * Results of single objects go to the observer, while the returned outcome speaks of the
 * association as a whole. Both passes rank syntaxes with the same candidate list, so what is
 * selected later is what was proposed earlier.
 */
#include "svcbridge/connection/service/send/storesender.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "platform/file.h"
#include "platform/fileops.h"
#include "svcbridge/connection/service/send/objectfile.h"
#include "tagstream/net/command.h"
#include "tagstream/net/listener.h"

#include <algorithm>
#include <sstream>

namespace NCnSend {

namespace {

using NGEventLog::CMessage;

// The most contexts one association may propose.
constexpr int kMaxContexts = 128;
constexpr int kMaxPduLength = 65536;

// Works for whatever a wide stream can print: ports and indexes as well as association results and
// response statuses.
template <class T>
CString ToText(const T& value) {
    std::wostringstream os;
    os << value;
    return CString(os.str().c_str());
}

// Drops invalid UIDs and repeats; a repeated UID keeps its first, better place.
void Append(std::vector<CGUID>* list, const CGUID& uid) {
    if (uid.IsValid() && std::find(list->begin(), list->end(), uid) == list->end()) list->push_back(uid);
}

// The transfer syntaxes an object may go in, best first: the destination's
// in its order when it names any, else the file's own; the uncompressed
// ones after them. A deflated file is always inflated on the way.
std::vector<CGUID> Candidates(const SDestination& destination, const CGUID& own) {
    // For a destination naming only JPEG baseline and a file in explicit little endian this gives
    // JPEG baseline, explicit, implicit: the second explicit is dropped as a repeat.
    std::vector<CGUID> list;
    for (const CGUID& ts : destination.m_transferSyntaxes) Append(&list, ts);
    if (own != NDcm::uidTSDeflatedExplicitLittleEndian) Append(&list, own);
    Append(&list, NDcm::uidTSExplicitLittleEndian);
    Append(&list, NDcm::uidTSImplicitLittleEndian);
    return list;
}

// An object still to be sent. The index is its place in the job's own object list, not in the
// pending list, because the observer is told results by that place.
struct SPending {
    int m_index;
    SObjectFile m_file;
};

} // namespace

// The observer must not be null. An empty error does not mean that every object went: refused and
// unsendable objects are reported through the observer alone.
SSendOutcome CStoreSender::Send(const SJob& job, IStoreObserver* observer) const {
    SSendOutcome outcome;
    const SDestination& destination = job.m_destination;
    observer->OnStage(CNSvc_AJ_Preparing);
    std::vector<SPending> pending;
    for (std::size_t i = 0; i < job.m_objects.size(); ++i) {
        const SObject& object = job.m_objects[i];
        // A retry thus resumes where the last try ended; objects that failed before are tried
        // again.
        if (object.m_state == objectDone) continue;
        SPending item{static_cast<int>(i), {}};
        CString why;
        if (!OpenObjectFile(object.m_path, &item.m_file, &why)) {
            NGEventLog::LogIf(NGEventLog::Error, 14601, [&] {
                return CMessage(L"Transmission %1: object %2 (%3) is not sent: %4")
                       << job.m_uid.ToString() << object.m_sopInstance.ToString() << object.m_path << why;
            });
            // Reported before any connection is made, so one unreadable file does not hold back
            // the others.
            observer->OnObject(item.m_index, kStatusNotSendable);
            continue;
        }
        // Opened again when its turn comes: a job may hold more objects
        // than the process may keep files open.
        item.m_file.m_dataSet.reset();
        pending.push_back(std::move(item));
    }
    // Nothing to send, so the peer is not called. The outcome then has neither an association nor
    // an error, so a caller cannot take a missing association alone for a failure.
    if (pending.empty()) return outcome;

    // One context per SOP class and transfer syntax, so that the answer
    // tells each syntax the peer takes.
    RG<NDcm::CPresCtxt> proposals;
    for (const SPending& item : pending)
        for (const CGUID& ts : Candidates(destination, item.m_file.m_transferSyntax)) {
            const NDcm::CPresCtxt context(item.m_file.m_sopClass, ts);
            // Equal contexts are proposed once: a hundred objects of one class in explicit little
            // endian, with no syntaxes named by the destination, need just two. Combinations
            // beyond the limit are left out, those of later objects first.
            if (proposals.GetSize() < kMaxContexts &&
                std::find(proposals.begin(), proposals.end(), context) == proposals.end())
                proposals.Add(context);
        }

    observer->OnStage(CNSvc_AJ_Dialing);
    std::unique_ptr<IDcmAssocRQ> assoc =
        IDcmListener::CreateAssocRQ(destination.m_host, destination.m_port, ref_ptr<IDcmFeedback>());
    if (!assoc) {
        outcome.m_error = L"cannot connect to " + destination.m_host + L":" + ToText(destination.m_port);
        return outcome;
    }
    assoc->SetMaxPduLength(kMaxPduLength);
    observer->OnStage(CNSvc_AJ_Negotiating);
    // On refusal the early return destroys the association; neither a release nor an abort is sent
    // from here.
    if (!assoc->Request(destination.m_calledAe, destination.m_callingAe, proposals)) {
        outcome.m_error = L"association with " + destination.m_calledAe + L" refused: " + ToText(assoc->GetResult());
        return outcome;
    }
    outcome.m_associated = true;
    observer->OnStage(CNSvc_AJ_Sending);

    for (SPending& item : pending) {
        // Checked between objects, never during one, so an object already started gets its answer
        // recorded. The break leads to the orderly release below.
        if (observer->IsStopAsked()) {
            outcome.m_stopped = true;
            break;
        }
        const SObject& object = job.m_objects[static_cast<std::size_t>(item.m_index)];
        const CGUID& sopClass = item.m_file.m_sopClass;
        // The first syntax the peer takes that the object can be brought to:
        // its own as it is, another one through the codecs.
        CGUID chosen;
        std::shared_ptr<CFile> data;
        CString copy, why;
        // Tells the two failures apart: no candidate syntax accepted for this class, or one
        // accepted that the object could not be brought to.
        bool offered = false;
        for (const CGUID& ts : Candidates(destination, item.m_file.m_transferSyntax)) {
            if (!assoc->SelectPresCtxt(sopClass, RG<CGUID>{ts})) continue;
            offered = true;
            if (ts == item.m_file.m_transferSyntax) {
                SObjectFile reopened;
                // Trying further syntaxes would only read the same unreadable file again, so the
                // search ends with no syntax chosen.
                if (!OpenObjectFile(object.m_path, &reopened, &why)) break;
                chosen = ts;
                data = reopened.m_dataSet;
                break;
            }
            observer->OnStage(CNSvc_AJ_Compressing);
            // Job UID and object index keep the names apart: object 4 of a job becomes its UID
            // followed by "-4.dcm". Each syntax tried for an object reuses the name, which is why
            // a failed copy is removed before the next attempt.
            copy = m_workFolder + L"/" + job.m_uid.ToString() + L"-" + ToText(item.m_index) + L".dcm";
            SObjectFile transcoded;
            const bool written = TranscodeObject(object.m_path, ts, copy, destination.m_compressionParameters, &why) &&
                                 OpenObjectFile(copy, &transcoded, &why);
            observer->OnStage(CNSvc_AJ_Sending);
            if (written) {
                chosen = ts;
                data = transcoded.m_dataSet;
                break;
            }
            // A failed attempt may leave a partial file. Emptying the name also keeps the cleanup
            // after sending from removing it again.
            NPlat::RemoveFile(copy.ToUtf8());
            copy.Empty();
        }
        // The reason logged is the one left by the last attempt that failed. The loop goes on to
        // the next object, since the association is still usable.
        if (!chosen.IsValid()) {
            NGEventLog::LogIf(NGEventLog::Error, offered ? 14603 : 14602, [&] {
                return offered ? CMessage(L"Transmission %1: object %2 cannot go to %3 in a syntax it takes: %4")
                                     << job.m_uid.ToString() << item.m_file.m_sopInstance.ToString()
                                     << destination.m_calledAe << why
                               : CMessage(L"Transmission %1: %2 takes no context of SOP class %3 for object %4")
                                     << job.m_uid.ToString() << destination.m_calledAe << sopClass.ToString()
                                     << item.m_file.m_sopInstance.ToString();
            });
            observer->OnObject(item.m_index, offered ? kStatusNotSendable : kStatusNoContext);
            continue;
        }
        NDcm::CCommandRQ request(NDcm::msgCStore, sopClass, item.m_file.m_sopInstance);
        NDcm::CCommandRSP response;
        // Evaluated left to right: a failed send skips the wait for an answer, and a response that
        // does not match the request counts as no answer.
        const bool answered = assoc->SendCommandFile(&request, data, chosen, true, sopClass) &&
                              assoc->ReceiveCommand(&response) && response.IsValid(request, assoc.get());
        // Lets go of the data set before its file is deleted. The copy is removed whether or not
        // the peer answered, so a broken association leaves none behind.
        data.reset();
        if (!copy.IsEmpty()) NPlat::RemoveFile(copy.ToUtf8());
        if (!answered) {
            // The object in flight stays unsent: the next try sends it again.
            outcome.m_error = L"the association with " + destination.m_calledAe + L" broke off";
            // After a failed exchange the state of the connection is unknown, so it is aborted
            // rather than released. The observer hears nothing of this object or those after it.
            assoc->Abort();
            return outcome;
        }
        const int status = response.GetStatus().GetValue();
        // A refusal is logged but does not end the association; the status goes to the observer
        // either way, and the next object follows.
        if (!IsSentStatus(status))
            NGEventLog::LogIf(NGEventLog::Error, 14604, [&] {
                return CMessage(L"Transmission %1: %2 refused object %3: %4")
                       << job.m_uid.ToString() << destination.m_calledAe << item.m_file.m_sopInstance.ToString()
                       << ToText(response.GetStatus());
            });
        observer->OnObject(item.m_index, status);
    }
    // Reached after the last object and after a stop alike. A peer that does not complete the
    // release is cut off, and the outcome stays as it was.
    observer->OnStage(CNSvc_AJ_Closing);
    if (!assoc->Release()) assoc->Abort();
    return outcome;
}

} // namespace NCnSend
