// What the program prints on its error output, in "log.txt" too: when
// "-log" opened the log, every line the engine, the game or a library
// prints on stderr is written there as well, so the log holds the start's
// complaints, missing trackers, joins and failures beside the game's lines;
// and in the dedicated server's text log, which holds what its console
// shows.
#pragma once

// Makes stderr a stream that writes to the terminal's error output and,
// while "-log" has it open, to "log.txt". Once per process; later calls do
// nothing. Libraries loaded afterwards print through it as well.
void SysLogTeeErrors();

// 1 keeps what is printed off the terminal (it still reaches "log.txt"),
// 0 lets it through again: a library's chatter while it starts.
void SysLogHoldTerminal(int hold);
