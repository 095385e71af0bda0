#pragma once
// A program can end in the middle of a run: a library calls exit() (the X library on a lost
// display when no handler of ours is installed, a library out of memory), and the static objects
// go down without the run's shut-down having taken anything down first. They go in the reverse
// order of their first use, which nothing fixes, so a destructor that calls another object of
// static storage may find it destroyed already, and memory it frees may still be read by an
// object destroyed after it or by a thread that has not stopped yet (a voice of the sound output
// playing from a loaded file).
//
// The one rule for that case: a destructor of an object of static storage, or of what such an
// object holds, asks EndingMidRun and, when it is true, returns without releasing anything. The
// operating system takes back the process's memory, files, sockets and device, and the leak
// check of the sanitizer build still finds every block through the static objects that keep
// pointing at it. A destructor that owns a thread still stops it, and does only that: a thread
// left running would work on objects that are being destroyed. A normal end (the run's
// shut-down done, then exit) is not touched: the destructors run as they always do.

namespace platform {

// The game's run is under way from the beginning of its start-up to the end of its shut-down.
// The game main marks both ends on the main thread, the thread that calls the libraries that
// may end the program (X, GL, SDL), and the only one whose exit() is watched for.
void MarkRunStarted();
void MarkRunEnded();

// True from the moment exit() begins on the main thread while the run is under way, before any
// static object is destroyed; false at any other time, a normal end included.
bool EndingMidRun();

}  // namespace platform
