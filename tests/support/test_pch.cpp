// The precompiled test framework header is built with this file's target and
// shared by every test program.
