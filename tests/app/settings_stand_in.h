// The settings screen ("settings") as the option tests stand it in, until
// the screen itself is built: entering opens the option dialogs as that
// screen does, and its Done, the answers to the display-mode question and
// the tab switches are the calls the screen makes. Its own frame around the
// dialogs (tab bar, buttons, questions) is not drawn.
#pragma once

// Binds "settings" to the stand-in; call after the program's start.
void SettingsStandInBind();
// Shows the dialog of tab 0..5 (the three input pages, graphics, sound and
// game, view and aids) and hides the others.
void SettingsShowTab(int tab);
// Done: a new display mode goes on trial (1, the question pending);
// otherwise every option is applied and saved and the screen left (0).
int SettingsDone();
// The answer to the display-mode question: yes keeps the mode and saves
// every option, leaving the screen; no restores the profile's mode.
void SettingsAnswer(bool keep);
// OptApplyAndSave's result of the last save (0 saved).
int SettingsLastSave();
