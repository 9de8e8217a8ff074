/*
 * Runs a command, waits for it and writes to RESULT one line, "user-seconds
 * system-seconds peak-kilobytes wall-seconds", of the command and the
 * children it waited for, from the kernel's resource usage: GNU time's
 * figures, to the microsecond where GNU time prints hundredths. Exits with
 * the command's status (125 when it could not be run).
 *
 * Written in C, not in a script language, because a child's peak counts
 * the memory of the process it was forked from until it runs the command:
 * this one holds little more than /bin/true does.
 *
 * Usage: run_time RESULT COMMAND [ARGUMENT]...
 */
#define _DEFAULT_SOURCE
#include <stdio.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Seconds(struct timeval t) {
  return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: run_time RESULT COMMAND [ARGUMENT]...\n");
    return 125;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    return 125;
  }
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    _exit(125);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) {
    perror("wait4");
    return 125;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) {
    perror(argv[1]);
    return 125;
  }
  fprintf(out, "%.6f %.6f %ld %.6f\n", Seconds(usage.ru_utime),
          Seconds(usage.ru_stime), usage.ru_maxrss,
          (double)(end.tv_sec - start.tv_sec) +
              (double)(end.tv_nsec - start.tv_nsec) / 1e9);
  if (fclose(out) != 0) {
    perror(argv[1]);
    return 125;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}
