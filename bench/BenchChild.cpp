/*
 * Runs benchmark roles in a fresh child process started from this same executable. Roles go into a
 * fixed table during static initialisation, and main asks RunRoleIfAsked to dispatch one. Start
 * spawns the executable from /proc/self/exe and passes the child's pipe descriptors as text on its
 * command line. Finish closes the parent's ends and reaps the child. ReadAll and WriteAll keep
 * going across partial transfers.
 */
#include "bench/BenchChild.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace bench_child {

namespace {

constexpr const char* kRoleOption = "--bench-child";
// Only the first eight registrations are kept; any later one is dropped silently, yet RegisterRole
// still returns true.
constexpr int kMaxRoles = 8;

struct RoleEntry {
  const char* name;
  Role role;
};

// The table and its count are function-local statics, so registrations from other files' static
// initialisers find them built, whatever the initialisation order.
RoleEntry& Entry(int index) {
  static RoleEntry entries[kMaxRoles] = {};
  return entries[index];
}

int& RoleCount() {
  static int count = 0;
  return count;
}

}  // namespace

bool RegisterRole(const char* name, Role role) {
  if (RoleCount() < kMaxRoles) Entry(RoleCount()++) = {name, role};
  return true;
}

// The child's command line: the option, the role's name and the two descriptors it inherited.
int RunRoleIfAsked(int argc, char** argv) {
  // The command line must have exactly five entries: program, option, role name, and the two
  // descriptors. An unknown role name returns 2 rather than -1, so main exits instead of running
  // the benchmarks.
  if (argc != 5 || std::strcmp(argv[1], kRoleOption) != 0) return -1;
  for (int i = 0; i < RoleCount(); ++i) {
    if (std::strcmp(Entry(i).name, argv[2]) == 0) return Entry(i).role(std::atoi(argv[3]), std::atoi(argv[4]));
  }
  return 2;
}

bool Start(const char* role, Child* child) {
  int requests[2];
  int answers[2];
  if (pipe(requests) != 0) return false;
  if (pipe(answers) != 0) {
    close(requests[0]);
    close(requests[1]);
    return false;
  }
  std::string program(4096, '\0');
  // readlink does not add a terminator, so the string is resized to the returned length. On
  // failure it becomes empty and no spawn is tried.
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size() - 1);
  program.resize(length > 0 ? static_cast<size_t>(length) : 0);
  std::string option = kRoleOption;
  std::string name = role;
  std::string in = std::to_string(requests[0]);
  std::string out = std::to_string(answers[1]);
  char* argv[] = {program.data(), option.data(), name.data(), in.data(), out.data(), nullptr};
  // The parent's ends must not stay open in the child, or it would never see its requests end.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, requests[1]);
  posix_spawn_file_actions_addclose(&actions, answers[0]);
  const int spawned = program.empty() ? -1
                                      : posix_spawn(&child->pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends are closed in the parent whether the spawn succeeded or not.
  close(requests[0]);
  close(answers[1]);
  if (spawned != 0) {
    close(requests[1]);
    close(answers[0]);
    child->pid = -1;
    return false;
  }
  child->requests = requests[1];
  child->answers = answers[0];
  return true;
}

void Finish(Child* child) {
  // Closing the requests end gives the child end of file, and waitpid then waits for it to exit.
  // Because every field is reset to -1, a second call does nothing.
  if (child->requests >= 0) close(child->requests);
  if (child->answers >= 0) close(child->answers);
  child->requests = child->answers = -1;
  if (child->pid > 0) {
    int status = 0;
    waitpid(child->pid, &status, 0);
  }
  child->pid = -1;
}

bool ReadAll(int fd, void* data, unsigned long size) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    // End of file (0) or an error stops with false; a partial count just advances the pointer and
    // loops.
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<unsigned long>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* data, unsigned long size) {
  auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<unsigned long>(put);
  }
  return true;
}

}  // namespace bench_child
