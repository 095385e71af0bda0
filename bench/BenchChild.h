#pragma once
// Benchmarks that run the whole game (which configures its heap behind operator new) do it in a
// process of its own, started anew from this executable: never a forked copy, since a fork of
// a process whose GL driver and services run threads inherits whatever lock those held, and a
// GL context used before the fork does not work in the child. The child runs the role named on
// its command line and talks with the parent through two pipes.
#include <sys/types.h>

namespace bench_child {

// A role runs in the child with the read end of the parent's requests and the write end of its
// answers, and returns the child's exit status.
using Role = int (*)(int requests, int answers);

// Registers a role under `name` (at static initialisation); returns true.
bool RegisterRole(const char* name, Role role);

// Runs the role the command line asks for and returns its status, or -1 when none is asked.
int RunRoleIfAsked(int argc, char** argv);

// A started child: the parent's ends of the two pipes.
struct Child {
  pid_t pid = -1;
  int requests = -1;  // write end
  int answers = -1;   // read end
};

// Starts this executable as a child running `role`; false when it could not be started.
bool Start(const char* role, Child* child);
// Closes the parent's ends (the child sees its requests end) and waits for the child.
void Finish(Child* child);

bool ReadAll(int fd, void* data, unsigned long size);
bool WriteAll(int fd, const void* data, unsigned long size);

}  // namespace bench_child
