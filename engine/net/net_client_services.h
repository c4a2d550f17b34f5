// The services the game calls on its network client: the replicated and own
// entities, the check and admin buffers, the entering data, the requests it
// sends the server (chat, data, eject, administrator commands, changes,
// restarts, polls, votes) and the getters. Each takes the client record
// (tests and the load tool run several); the engine's opcodes call the
// plain names, on the program's own client. 0 for success, 1 for failure.
// Requests go on the reliable channel; before the server accepted the client
// there is none and they answer 1.
#pragma once

#include <cstdint>

#include "engine/net/net_client.h"

// ---- Entities ----------------------------------------------------------------

// EC_NET_CLIENT_SET_STATE_SCHEMA: 1 when the schema does not build whole or
// its states do not fit an entity or the one-byte length of a packed state.
int NetClientSetStateSchemaOn(NetClient* c, const int* words, const float* params, int count);
// EC_NET_CLIENT_SET_VIEWPOINT: the followed key and the two vectors of
// CLIENT_DATA.
int NetClientSetViewpointOn(NetClient* c, int key, const float* position, const float* direction);
// EC_NET_CLIENT_SET_OWN_ENTITY: in the world only; the slot with the key,
// else a free one; with all three taken by other keys nothing is stored (0).
int NetClientSetOwnEntityOn(NetClient* c, int key, int hasState, int flag, const void* state);
// EC_NET_CLIENT_GET_ENTITY: as the server's.
int NetClientGetEntityOn(NetClient* c, int key, int* outActive, int* outSampleValid, uint8_t* outFlag, void* outState,
                         float* outAcceleration, float* outAngularVelocity);
// EC_NET_CLIENT_GET_ENTITY_DATA: NET_ENTITY_DATA_SIZE bytes of room.
int NetClientGetEntityDataOn(NetClient* c, int key, int* outLength, void* outBytes);
// Entity data from the server: the known key's data replaced (event 14), or
// a free entity taken. 1 when full or the data is too long.
int NetClientStoreEntity(NetClient* c, int key, int length, const void* bytes);
// Clears the entity with that key; 1 when unknown.
int NetClientDropEntity(NetClient* c, int key);

// ---- Entering, check and admin buffers ------------------------------------------

// EC_NET_CLIENT_ENTER: the queued check buffers, then ENTERING.
int NetClientEnterOn(NetClient* c);
// EC_NET_CLIENT_SET_ENTERING_DATA: up to NET_ENTERING_DATA_SIZE bytes.
int NetClientSetEnteringDataOn(NetClient* c, const void* bytes, int length);
int NetClientSetCheckAnswerOn(NetClient* c, int value);
int NetClientQueueCheckBufferOn(NetClient* c, const void* bytes, int length);
// Received buffers: past NET_BYTE_LIST_CAP the rest is ignored (1).
int NetClientStoreCheckBuffer(NetClient* c, const void* bytes, int length);
int NetClientStoreAdminBuffer(NetClient* c, const void* bytes, int length);
int NetClientCountCheckBuffersOn(NetClient* c, int* outCount);
int NetClientCountAdminBuffersOn(NetClient* c, int* outCount);
// Buffer i (from 0); past the end nothing is written and the answer is 0.
int NetClientGetCheckBufferOn(NetClient* c, int index, void* outBytes, int* outLength);
int NetClientGetAdminBufferOn(NetClient* c, int index, void* outBytes, int* outLength);

// ---- Requests ------------------------------------------------------------------

// Target negative: everybody.
int NetClientSendChatOn(NetClient* c, const char* text, int target);
// Target 0: the server.
int NetClientSendDataOn(NetClient* c, int kind, const void* bytes, int length, int target);
int NetClientSendEjectRequestOn(NetClient* c, int clientId, int banFlag);
int NetClientSendBossMessageOn(NetClient* c, int command, const void* bytes, int length);
int NetClientSendChangeRequestOn(NetClient* c, const void* bytes, int length);
int NetClientSendServerRestartOn(NetClient* c, const void* bytes, int length);
int NetClientSendEnteringInfoOn(NetClient* c, int key, int length, const void* bytes);
// Kinds 1, 2 and 10 only.
int NetClientSendPollCreateOn(NetClient* c, int kind, int value1, int value2, const void* bytes, int length);
// Only while a poll is open.
int NetClientSendVoteOn(NetClient* c, int answer);

// ---- Getters -------------------------------------------------------------------

int NetClientGetPollVotesOn(NetClient* c, int* outMayVote, int* outOwnVote);
int NetClientGetPollStateOn(NetClient* c, int* outId, int* outOpen);
// NET_CLIENT_POLL_DATA_SIZE bytes of room.
int NetClientGetPollOn(NetClient* c, int id, int* outCreator, int* outKind, int* outValue, void* outBytes);
int NetClientGetPollResultOn(NetClient* c, int id, int* outYes, int* outNo, int* outPassed);
// NET_GAME_MESSAGE_SIZE - 8 bytes of room for the payload.
int NetClientGetGameMessageOn(NetClient* c, int* outClass, int* outSubtype, void* outPayload);
// NET_CLIENT_SERVER_DATA_SIZE, NET_WELCOME_SIZE and NET_CLIENT_DATA_MAX
// bytes of room.
int NetClientGetServerDataOn(NetClient* c, void* outBytes);
int NetClientGetServerNameOn(NetClient* c, char* outText);
int NetClientGetServerValueOn(NetClient* c, int* outValue);
int NetClientGetClientDataOn(NetClient* c, int clientId, void* outBytes);
int NetClientGetOwnDataOn(NetClient* c, void* outBytes);
int NetClientGetSlotOn(NetClient* c, int* outId);
int NetClientGetPrivilegesOn(NetClient* c, int* outPrivileges);
// A negative id: our own ping.
int NetClientGetPingOn(NetClient* c, int clientId, int* outPing);
int NetClientGetTickRemainderOn(NetClient* c, int* outMs);
int NetClientGetTickCorrectionOn(NetClient* c, int* outMs);

// ---- The program's own client (the opcodes) ---------------------------------------

int NetClientSetStateSchema(const float* boundsMin, const float* boundsMax, const int* words, const float* params,
                            int count);
int NetClientSetViewpoint(int key, const float* position, const float* direction);
int NetClientSetOwnEntity(int key, int hasState, int flag, const void* state);
int NetClientGetEntity(int key, int* outActive, int* outSampleValid, uint8_t* outFlag, void* outState,
                       float* outAcceleration, float* outAngularVelocity);
int NetClientGetEntityData(int key, int* outLength, void* outBytes);
int NetClientEnter();
int NetClientSetEnteringData(const void* bytes, int length);
int NetClientSetCheckAnswer(int value);
int NetClientQueueCheckBuffer(const void* bytes, int length);
int NetClientCountCheckBuffers(int* outCount);
int NetClientGetCheckBuffer(int index, void* outBytes, int* outLength);
int NetClientCountAdminBuffers(int* outCount);
int NetClientGetAdminBuffer(int index, void* outBytes, int* outLength);
int NetClientSendChat(const char* text, int target);
int NetClientSendData(int kind, const void* bytes, int length, int target);
int NetClientSendEjectRequest(int clientId, int banFlag);
int NetClientSendBossMessage(int command, const void* bytes, int length);
int NetClientSendChangeRequest(const void* bytes, int length);
int NetClientSendServerRestart(const void* bytes, int length);
int NetClientSendEnteringInfo(int key, int length, const void* bytes);
int NetClientSendPollCreate(int kind, int value1, int value2, const void* bytes, int length);
int NetClientSendVote(int answer);
int NetClientGetPollVotes(int* outMayVote, int* outOwnVote);
int NetClientGetPollState(int* outId, int* outOpen);
int NetClientGetPoll(int id, int* outCreator, int* outKind, int* outValue, void* outBytes);
int NetClientGetPollResult(int id, int* outYes, int* outNo, int* outPassed);
int NetClientGetGameMessage(int* outClass, int* outSubtype, void* outPayload);
int NetClientGetServerData(void* outBytes);
int NetClientGetServerName(char* outText);
int NetClientGetServerValue(int* outValue);
int NetClientGetClientData(int clientId, void* outBytes);
int NetClientGetOwnData(void* outBytes);
int NetClientGetSlot(int* outId);
int NetClientGetPrivileges(int* outPrivileges);
int NetClientGetPing(int clientId, int* outPing);
int NetClientGetTickRemainder(int* outMs);
int NetClientGetTickCorrection(int* outMs);
