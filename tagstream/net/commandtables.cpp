// The command elements of each DIMSE message, request and response, as the
// message definitions of DICOM PS3.7 list them. Usage: 1 present with a
// value; 3, 5 and 6 optional; 4 optional and, in a response, equal to the
// request's value of the named element.
#include "tagstream/net/command.h"

#include "tagstream/tagusage.h"

namespace NDcm {
namespace {

using U = CTagUsage;

constexpr CTag E(unsigned short element) { return CTag(0x0000, element); }
constexpr U kEnd{CTag(), 1};

constexpr U kCancelRQ[] = {{E(0x0000), 1}, {E(0x0100), 1}, {E(0x0120), 1}, {E(0x0800), 1}, kEnd};

constexpr U kStoreRQ[] = {{E(0x0000), 1}, {E(0x0002), 1}, {E(0x0100), 1}, {E(0x0110), 1}, {E(0x0700), 1},
                          {E(0x0800), 1}, {E(0x1000), 1}, {E(0x1030), 3}, {E(0x1031), 3}, kEnd};
constexpr U kStoreRSP[] = {{E(0x0000), 1}, {E(0x0002), 4},
                           {E(0x0100), 1}, {E(0x0120), 1, E(0x0110)},
                           {E(0x0800), 1}, {E(0x0900), 1},
                           {E(0x0902), 5}, {E(0x1000), 4},
                           {E(0x1005), 5}, kEnd};

constexpr U kGetFindRQ[] = {
    {E(0x0000), 1}, {E(0x0002), 1}, {E(0x0100), 1}, {E(0x0110), 1}, {E(0x0700), 1}, {E(0x0800), 1}, kEnd};
constexpr U kGetMoveRSP[] = {{E(0x0000), 1},
                             {E(0x0002), 4},
                             {E(0x0100), 1},
                             {E(0x0120), 1, E(0x0110)},
                             {E(0x0800), 1},
                             {E(0x0900), 1},
                             {E(0x0902), 5},
                             {E(0x1005), 5},
                             {E(0x1020), 5},
                             {E(0x1021), 5},
                             {E(0x1022), 5},
                             {E(0x1023), 5},
                             kEnd};
constexpr U kFindEchoRSP[] = {{E(0x0000), 1},
                              {E(0x0002), 4},
                              {E(0x0100), 1},
                              {E(0x0120), 1, E(0x0110)},
                              {E(0x0800), 1},
                              {E(0x0900), 1},
                              {E(0x0902), 5},
                              {E(0x1005), 5},
                              kEnd};
constexpr U kMoveRQ[] = {{E(0x0000), 1}, {E(0x0002), 1}, {E(0x0100), 1}, {E(0x0110), 1},
                         {E(0x0600), 1}, {E(0x0700), 1}, {E(0x0800), 1}, kEnd};
constexpr U kEchoRQ[] = {{E(0x0000), 1}, {E(0x0002), 1}, {E(0x0100), 1}, {E(0x0110), 1}, {E(0x0800), 1}, kEnd};

constexpr U kEventReportRQ[] = {{E(0x0000), 1}, {E(0x0002), 1}, {E(0x0100), 1}, {E(0x0110), 1},
                                {E(0x0800), 1}, {E(0x1000), 1}, {E(0x1002), 1}, kEnd};
constexpr U kEventReportRSP[] = {{E(0x0000), 1},
                                 {E(0x0002), 4},
                                 {E(0x0100), 1},
                                 {E(0x0120), 1, E(0x0110)},
                                 {E(0x0800), 1},
                                 {E(0x0900), 1},
                                 {E(0x0902), 5},
                                 {E(0x1000), 4},
                                 {E(0x1002), 6},
                                 {E(0x1005), 5},
                                 kEnd};
constexpr U kGetRQ[] = {{E(0x0000), 1}, {E(0x0003), 1}, {E(0x0100), 1}, {E(0x0110), 1},
                        {E(0x0800), 1}, {E(0x1001), 1}, {E(0x1005), 3}, kEnd};
// N-GET, N-SET and N-DELETE responses.
constexpr U kNRSP[] = {{E(0x0000), 1}, {E(0x0002), 4, E(0x0003)},
                       {E(0x0100), 1}, {E(0x0120), 1, E(0x0110)},
                       {E(0x0800), 1}, {E(0x0900), 1},
                       {E(0x0902), 5}, {E(0x1000), 4, E(0x1001)},
                       {E(0x1005), 5}, kEnd};
// N-SET and N-DELETE requests.
constexpr U kSetDeleteRQ[] = {
    {E(0x0000), 1}, {E(0x0003), 1}, {E(0x0100), 1}, {E(0x0110), 1}, {E(0x0800), 1}, {E(0x1001), 1}, kEnd};
constexpr U kActionRQ[] = {{E(0x0000), 1}, {E(0x0003), 1}, {E(0x0100), 1}, {E(0x0110), 1},
                           {E(0x0800), 1}, {E(0x1001), 1}, {E(0x1008), 1}, kEnd};
constexpr U kActionRSP[] = {{E(0x0000), 1},
                            {E(0x0002), 4, E(0x0003)},
                            {E(0x0100), 1},
                            {E(0x0120), 1, E(0x0110)},
                            {E(0x0800), 1},
                            {E(0x0900), 1},
                            {E(0x0902), 5},
                            {E(0x1000), 4, E(0x1001)},
                            {E(0x1005), 5},
                            {E(0x1008), 6},
                            kEnd};
constexpr U kCreateRQ[] = {
    {E(0x0000), 1}, {E(0x0002), 1}, {E(0x0100), 1}, {E(0x0110), 1}, {E(0x0800), 1}, {E(0x1000), 1}, kEnd};
constexpr U kCreateRSP[] = {{E(0x0000), 1}, {E(0x0002), 4},
                            {E(0x0100), 1}, {E(0x0120), 1, E(0x0110)},
                            {E(0x0800), 1}, {E(0x0900), 1},
                            {E(0x0902), 5}, {E(0x1000), 5},
                            {E(0x1005), 5}, kEnd};

struct CEntry {
    int field;
    const U* usage;
};

constexpr CEntry kTables[] = {
    {msgCCancel, kCancelRQ},
    {msgCStore, kStoreRQ},
    {msgCStore | 0x8000, kStoreRSP},
    {msgCGet, kGetFindRQ},
    {msgCGet | 0x8000, kGetMoveRSP},
    {msgCFind, kGetFindRQ},
    {msgCFind | 0x8000, kFindEchoRSP},
    {msgCMove, kMoveRQ},
    {msgCMove | 0x8000, kGetMoveRSP},
    {msgCEcho, kEchoRQ},
    {msgCEcho | 0x8000, kFindEchoRSP},
    {msgNEventReport, kEventReportRQ},
    {msgNEventReport | 0x8000, kEventReportRSP},
    {msgNGet, kGetRQ},
    {msgNGet | 0x8000, kNRSP},
    {msgNSet, kSetDeleteRQ},
    {msgNSet | 0x8000, kNRSP},
    {msgNAction, kActionRQ},
    {msgNAction | 0x8000, kActionRSP},
    {msgNCreate, kCreateRQ},
    {msgNCreate | 0x8000, kCreateRSP},
    {msgNDelete, kSetDeleteRQ},
    {msgNDelete | 0x8000, kNRSP},
};

} // namespace

const CTagUsage* GetCommandUsage(int commandField) {
    for (const CEntry& entry : kTables)
        if (entry.field == commandField) return entry.usage;
    return nullptr;
}

} // namespace NDcm
