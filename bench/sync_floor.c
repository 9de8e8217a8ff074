/*
 * The sync floor of tevo's everyday run: the files that a run which takes
 * new measurements must leave safe on disk, and nothing else. In FOLDER it
 * writes three small files (as large as the output file, tevo.ini and the
 * state file of the benchmark's everyday run), each to a temporary name,
 * synced and renamed, the folder synced after each rename but the state's,
 * then renames the first once more (as the parked output file is put in
 * its place) and syncs the folder again: the six syncs and four renames
 * docs/robustness.md lists.
 * As in tevo's run, tevo.ini and the state file are replaced, and OUT (a
 * name in FOLDER) is new.
 *
 * Usage: sync_floor FOLDER OUT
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

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sync_floor FOLDER OUT\n");
    return 2;
  }
  const int folder = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (folder < 0) Fail(argv[1]);
  static const struct {
    const char* temp;
    const char* name;
    size_t bytes;
    int sync_folder; /* a state taken back by a power failure counts for nothing
                      */
  } files[] = {
      {".out.csv.temp", ".out.csv.pending", 201, 1},
      {".tevo.ini.temp", "tevo.ini", 121, 1},
      {".state.temp", ".state", 178, 0},
  };
  char bytes[256];
  memset(bytes, 'x', sizeof bytes);
  for (size_t k = 0; k < sizeof files / sizeof files[0]; ++k) {
    const int out = openat(folder, files[k].temp,
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) Fail(files[k].temp);
    if (write(out, bytes, files[k].bytes) != (ssize_t)files[k].bytes)
      Fail("write");
    if (fsync(out) != 0) Fail("fsync");
    if (close(out) != 0) Fail("close");
    if (renameat(folder, files[k].temp, folder, files[k].name) != 0)
      Fail("rename");
    if (files[k].sync_folder && fsync(folder) != 0) Fail("fsync");
  }
  if (renameat(folder, ".out.csv.pending", folder, argv[2]) != 0)
    Fail("rename");
  if (fsync(folder) != 0) Fail("fsync");
  return 0;
}
