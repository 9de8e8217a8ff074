/*
 * The I/O floor of tevo's all-new run: what no program doing that job can
 * do without. It reads DATA once, in blocks, writes BYTES bytes (as many
 * as tevo's output file holds) to a temporary file, syncs it and renames
 * it over OUT. Its buffers are page-aligned, the fast case for the
 * kernel's copies.
 *
 * Usage: io_floor DATA OUT BYTES
 */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 256 * 1024 };

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: io_floor DATA OUT BYTES\n");
    return 2;
  }
  char* block = NULL;
  if (posix_memalign((void**)&block, 4096, kBlock) != 0) Fail("memory");
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) Fail(argv[1]);
  for (;;) {
    const ssize_t got = read(fd, block, kBlock);
    if (got < 0) Fail("read");
    if (got == 0) break;
  }
  close(fd);

  char temp_name[4096];
  snprintf(temp_name, sizeof temp_name, "%s.floor", argv[2]);
  const int out = open(temp_name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) Fail(temp_name);
  for (long long left = atoll(argv[3]); left > 0;) {
    const size_t size = left < kBlock ? (size_t)left : kBlock;
    const ssize_t n = write(out, block, size);
    if (n <= 0) Fail("write");
    left -= n;
  }
  if (fsync(out) != 0) Fail("fsync");
  if (close(out) != 0) Fail("close");
  if (rename(temp_name, argv[2]) != 0) Fail("rename");
  return 0;
}
