// The bike showroom of the screen "home", by the names its owner gives it;
// each does nothing until it lands.
#pragma once

// 1 lets the showroom behind the pages take camera input, 0 stops it.
int MenuShowroomSetInput(int flag);
// The showroom camera takes the dialog's mouse and key input this frame.
int MenuShowroomHandleInput(int dialog);
