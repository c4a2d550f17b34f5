// Process entry of the simulator. Start-up, the main loop and shutdown are
// brought in by the engine core; until they are, the program only starts and
// ends cleanly.
int main(int, char**)
{
    return 0;
}
