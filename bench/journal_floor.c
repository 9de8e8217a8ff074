/*
 * The sync floor of tevo's everyday run: the calls of its journal
 * protocol, and nothing else. In FOLDER, which holds tevo.ini and the
 * journal (.state, three slots of a sector each) as the run before left
 * them, it writes the output file's new content to a stand-in and the
 * settings file's to another, each synced; parks the first under its
 * pending name; syncs the folder (both names, and what the run before
 * renamed, on disk); writes one slot of the journal and syncs it (the
 * commit); then renames the settings file's stand-in over tevo.ini and the
 * parked output file to OUT, syncing nothing after the commit. Four
 * fsyncs and three renames, as docs/robustness.md lists them.
 *
 * Usage: journal_floor FOLDER OUT
 */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

/* A new file in FOLDER holding SIZE bytes, synced and closed. */
static void WriteSynced(int folder, const char* name, size_t size) {
  char bytes[512];
  memset(bytes, 'x', sizeof bytes);
  const int out = openat(folder, name,
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) Fail(name);
  if (write(out, bytes, size) != (ssize_t)size) Fail("write");
  if (fsync(out) != 0) Fail("fsync");
  if (close(out) != 0) Fail("close");
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: journal_floor FOLDER OUT\n");
    return 2;
  }
  const int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) Fail(argv[1]);
  /* As large as the output file and tevo.ini of the benchmark's everyday
   * run, and as one entry of its journal. */
  WriteSynced(folder, ".out.csv.new", 201);
  WriteSynced(folder, ".tevo.ini.new", 121);
  if (renameat(folder, ".out.csv.new", folder, ".out.csv.pending") != 0)
    Fail("rename");
  if (fsync(folder) != 0) Fail("fsync");

  const int journal = openat(folder, ".state", O_WRONLY | O_CLOEXEC);
  if (journal < 0) Fail(".state");
  char slot[512];
  memset(slot, 'j', sizeof slot);
  if (pwrite(journal, slot, sizeof slot, 512) != (ssize_t)sizeof slot)
    Fail("pwrite");
  if (fsync(journal) != 0) Fail("fsync");
  if (close(journal) != 0) Fail("close");

  if (renameat(folder, ".tevo.ini.new", folder, "tevo.ini") != 0)
    Fail("rename");
  if (renameat(folder, ".out.csv.pending", folder, argv[2]) != 0)
    Fail("rename");
  return 0;
}
