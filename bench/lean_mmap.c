/*
 * lean_run.c with the report file read through mmap instead of read and
 * pread: the same job on the benchmark's generated file, the same output
 * byte for byte, with the kernel's copies into the program's memory gone.
 * It judges the whole file ASCII and finds its end in one forward pass
 * over the mapping, then walks the lines back from the end in place,
 * places each report (but the last line) in its half-hour slot, takes its
 * temperature group, renders "%dt%;%te%;%dp%" as a run under C.UTF-8
 * does, and writes the lines, newest first after the UTF-8 byte-order
 * mark, to a temporary file that is synced and renamed over OUT.
 *
 * Like lean_run, it knows nothing but the benchmark's file: a line it
 * cannot read stops it with exit 1, and its output is checked against
 * tevo's byte for byte.
 *
 * Usage: lean_mmap DATA OUT
 */
#define _GNU_SOURCE /* memrchr */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kOutBlock = 256 * 1024, kSlot = 30 };

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

/* Days since 1970-01-01 to year, month, day (proleptic Gregorian). */
static void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = (int)(doy - (153 * mp + 2) / 5 + 1);
  *m = (int)(mp < 10 ? mp + 3 : mp - 9);
  *y = (int)(yoe + era * 400 + (*m <= 2));
}

static char out_block[kOutBlock];
static size_t out_used;
static int out_fd;

static void Flush(void) {
  size_t done = 0;
  while (done < out_used) {
    const ssize_t n = write(out_fd, out_block + done, out_used - done);
    if (n < 0) Fail("write");
    done += (size_t)n;
  }
  out_used = 0;
}

static void Put(const char* bytes, size_t size) {
  if (out_used + size > sizeof out_block) Flush();
  memcpy(out_block + out_used, bytes, size);
  out_used += size;
}

static void Put2(char* at, int value) {
  at[0] = (char)('0' + value / 10);
  at[1] = (char)('0' + value % 10);
}

/* The text of one side of a temperature group, "M" made "-", into out;
 * its length, or 0 when it is no integer text. */
static size_t IntegerText(const char* p, size_t n, char* out) {
  size_t i = 0;
  if (n == 0 || n > 9) return 0;
  if (p[0] == 'M' || p[0] == '-') {
    out[0] = '-';
    i = 1;
    if (n == 1) return 0;
  }
  for (; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return 0;
    out[i] = p[i];
  }
  return n;
}

/* The slot cursor: a day since 1970 and a minute of it, with that day's
 * date as a timestamp's first 11 characters and its day of the month. */
static int64_t cursor_day;
static int cursor_minute;
static char day_text[11];
static int day_of_month;

static void SetDay(int64_t day) {
  int y, m, d;
  cursor_day = day;
  CivilFromDays(day, &y, &m, &d);
  memcpy(day_text, "0000-00-00T", 11);
  Put2(day_text, y / 100);
  Put2(day_text + 2, y % 100);
  Put2(day_text + 5, m);
  Put2(day_text + 8, d);
  day_of_month = d;
}

/* Places the report line [p, p + n) and renders its output line. */
static void TakeLine(const char* p, size_t n) {
  if (n > 0 && p[n - 1] == '\r') --n;
  const char* blank = memchr(p, ' ', n);
  if (blank == NULL || (size_t)(blank - p) + 8 > n) Fail("no time group");
  const char* t = blank + 1;
  for (int i = 0; i < 6; ++i) {
    if (t[i] < '0' || t[i] > '9') Fail("time group");
  }
  const int day = (t[0] - '0') * 10 + (t[1] - '0');
  const int minute_of_day =
      ((t[2] - '0') * 10 + (t[3] - '0')) * 60 + (t[4] - '0') * 10 + (t[5] - '0');
  /* The latest slot at or before the cursor with that time of day, within
   * the day before it, on that day of the month. */
  int back = cursor_minute - minute_of_day;
  if (back < 0) back += 1440;
  if (back % kSlot != 0) Fail("off the slots");
  if (back > cursor_minute) {
    SetDay(cursor_day - 1);
    cursor_minute += 1440;
  }
  cursor_minute -= back;
  if (day != day_of_month) Fail("no slot within the day");

  /* The first field holding a "/" whose both sides are integer texts. */
  const char* end = p + n;
  const char* from = t + 6;
  char line[64];
  memcpy(line, day_text, 11);
  Put2(line + 11, cursor_minute / 60);
  line[13] = ':';
  Put2(line + 14, cursor_minute % 60);
  memcpy(line + 16, ":00.000Z;", 9);
  size_t size = 25;
  for (;;) {
    const char* slash = memchr(from, '/', (size_t)(end - from));
    if (slash == NULL) Fail("no temperature group");
    const char* start = slash;
    while (start > from && start[-1] != ' ') --start;
    const char* stop = slash + 1;
    while (stop < end && *stop != ' ') ++stop;
    const size_t temperature =
        IntegerText(start, (size_t)(slash - start), line + size);
    const size_t dew_point = temperature == 0 ? 0
        : IntegerText(slash + 1, (size_t)(stop - slash - 1),
                      line + size + temperature + 1);
    if (dew_point != 0) {
      line[size + temperature] = ';';
      size += temperature + 1 + dew_point;
      break;
    }
    from = stop;
  }
  memcpy(line + size, " \r\n", 3);
  Put(line, size + 3);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: lean_mmap DATA OUT\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) Fail(argv[1]);
  struct stat st;
  if (fstat(fd, &st) != 0) Fail("fstat");
  int64_t minutes = (int64_t)st.st_mtime / 60;
  minutes -= ((minutes % kSlot) + kSlot) % kSlot;
  int64_t day = minutes / 1440;
  if (minutes % 1440 < 0) --day;
  SetDay(day);
  cursor_minute = (int)(minutes - day * 1440);

  /* Forward: every byte ASCII, and the text ends at the first zero. */
  const size_t size = (size_t)st.st_size;
  const char* data = "";
  if (size > 0) {
    void* map = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) Fail("mmap");
    data = map;
  }
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    memcpy(&word, data + i, 8);
    high |= word;
  }
  for (; i < size; ++i) high |= (unsigned char)data[i];
  if (high & 0x8080808080808080ull) Fail("not ASCII");
  const char* zero = size > 0 ? memchr(data, '\0', size) : NULL;
  const size_t text_end = zero != NULL ? (size_t)(zero - data) : size;

  char temp_name[4096];
  snprintf(temp_name, sizeof temp_name, "%s.lean", argv[2]);
  out_fd = open(temp_name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out_fd < 0) Fail(temp_name);
  Put("\xEF\xBB\xBF", 3);

  /* Backward, in place: the lines still to give end at pos. */
  size_t pos = text_end;
  /* A break at the very end starts no line. */
  if (pos > 0 && data[pos - 1] == '\n') --pos;
  int lines_seen = 0;
  for (;;) {
    const char* nl = pos > 0 ? memrchr(data, '\n', pos) : NULL;
    const size_t line_start = nl == NULL ? 0 : (size_t)(nl - data) + 1;
    /* The last line is never taken: its writer may still be at it. */
    if (lines_seen++ > 0) TakeLine(data + line_start, pos - line_start);
    if (nl == NULL) break;
    pos = (size_t)(nl - data);
  }
  Flush();
  if (fsync(out_fd) != 0) Fail("fsync");
  if (close(out_fd) != 0) Fail("close");
  if (rename(temp_name, argv[2]) != 0) Fail("rename");
  close(fd);
  return 0;
}
