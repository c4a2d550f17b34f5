// What a server's event leaves behind and how its track surface starts each
// session: results documents, the files a dedicated server resumes an
// interrupted race weekend from, session replays, the offline testing day's
// groove and marbles, and the teardown of the server world when it ends.
#pragma once

// Saves what the moment asks for; eventEnd is 1 when the server world ends,
// 0 at a session phase change. 0.
int SrvSaveResults(int eventEnd);
// The HTML documents of one session of an event kind (RACE_KIND_*), the
// entry list only when entries is set, named by the time stamp and track
// text. 0.
int SrvResultFileNames(int kind, int session, int entries, int year, int month, int day, int hour, int minute,
                       int second, const char* trackText);
// Track surface and replay for a session; keep 1 keeps groove and marbles. 0.
int SrvPrepareSessionTrack(int keep);
// Drops the session's replay, then prepares the track as above. 0.
int SrvRestartSessionTrack(int keep);
// GE_SRV_SAVE_TESTING: the end of the server world (a world change or the
// server's stop): saves, then frees everything the event took. 0.
int SrvSaveTestingDay(int unused, int unused2);

// "%s_%s" of the event's track and layout, or the track id alone.
void SrvTrackText(char* out, int size);
// Resume-file texts through an INI layer that has no quoting: it cuts a
// value at ';', trims blanks and tabs at its ends and ends it at a line
// break. Those bytes, other control bytes and '%' itself are written as
// "%XX" (hex); a text holding none of them is written unchanged. Both cut
// the result to size - 1 bytes, never inside an escape.
void SrvEscapeResumeText(char* out, int size, const char* text);
// Undoes SrvEscapeResumeText; a '%' not followed by two hex digits stays.
void SrvUnescapeResumeText(char* out, int size, const char* text);

// Creates every missing folder of path up to its last separator.
void SrvMakeFolders(const char* path);
