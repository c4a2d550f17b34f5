// The pages under a connected client's menus: "background", a plain backdrop
// under stand-alone pages, and "chat", the overlay with the chat switch, the
// chat window over the message log, the client list with its kick, eject and
// setup-sharing buttons, the setup-share chooser and the vote window.
#pragma once

// The "background" screen: idd_background shown covering. 0.
int MpdOpenBackground(int arg);
int MpdUpdateBackground();
int MpdCloseBackground();
// The "chat" screen: its five dialogs opened, only the switch shown. 0.
int MpdOpenChat(int arg);
int MpdUpdateChat();
int MpdCloseChat();

// Dialog handlers: 1 when the message was consumed.
int MpdBackgroundProc(int dialog, int message, int arg, const char* item);
int MpdChatSwitchProc(int dialog, int message, int arg, const char* item);
int MpdChatProc(int dialog, int message, int arg, const char* item);
int MpdClientsProc(int dialog, int message, int arg, const char* item);
int MpdSetupShareProc(int dialog, int message, int arg, const char* item);
int MpdPollProc(int dialog, int message, int arg, const char* item);

// Binds "background", "chat" and "hostsetup" into the screen table.
void MpdBindPages();
