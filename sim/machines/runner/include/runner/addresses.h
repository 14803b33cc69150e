// Host addresses a run prints (a module's vmalloc area, a firmware buffer, a table in low memory)
// come from the host's heap and mappings. With the host's address randomisation off they are the
// same in two identical runs, as the rest of what a runner prints is.
#ifndef RUNNER_ADDRESSES_H
#define RUNNER_ADDRESSES_H

namespace runner {

// Runs the program again (same process, same argv and environment) with address randomisation off,
// under the name it had (ps, top and pgrep find it by argv[0]'s last component, not as "exe");
// returns when it is off already or the host refuses to turn it off (a seccomp profile may), and
// the run goes on as it is.
void fix_host_addresses(char **argv);

}  // namespace runner

#endif
