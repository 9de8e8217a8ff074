/*
 * The floor that tevo's all-new run is measured against: a lean program
 * that does the same job on the benchmark's generated file, and only that,
 * with byte-identical output. It reads data.metar once forward (judging it
 * ASCII and finding its end, as a run must before it trusts a line), walks
 * its lines back from the end in blocks, places each report (but the last
 * line, still being written) in the latest half-hour slot at or before the
 * one below it, takes its temperature group, renders the template
 * "%dt%;%te%;%dp%" as a run under C.UTF-8 does, and writes the lines,
 * newest first after the UTF-8 byte-order mark, to a temporary file that
 * is synced and renamed over OUT.
 *
 * It knows nothing of the settings, the locale, other encodings, gaps in
 * the feed, the remarks or the rules for odd lines: a line it cannot read
 * as the benchmark writes them stops it with exit 1, and the benchmark
 * checks its output against tevo's byte for byte.
 *
 * Usage: lean_run DATA OUT
 */
#define _GNU_SOURCE /* memrchr */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kForwardBlock = 256 * 1024, kBackBlock = 64 * 1024, kSlot = 30 };

static void Fail(const char* what) {
  perror(what);
  exit(1);
}

static void* AlignedBuffer(size_t size) {
  void* p = NULL;
  if (posix_memalign(&p, 4096, size) != 0) Fail("posix_memalign");
  return p;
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

static char out_block[kForwardBlock];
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
    fprintf(stderr, "usage: lean_run DATA OUT\n");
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
  char* block = AlignedBuffer(kForwardBlock);
  uint64_t high = 0;
  int64_t text_end = -1, offset = 0;
  for (;;) {
    const ssize_t got = read(fd, block, kForwardBlock);
    if (got < 0) Fail("read");
    if (got == 0) break;
    size_t i = 0;
    for (; i + 8 <= (size_t)got; i += 8) {
      uint64_t word;
      memcpy(&word, block + i, 8);
      high |= word;
    }
    for (; i < (size_t)got; ++i) high |= (unsigned char)block[i];
    if (text_end < 0) {
      const char* zero = memchr(block, '\0', (size_t)got);
      if (zero != NULL) text_end = offset + (zero - block);
    }
    offset += got;
  }
  if (high & 0x8080808080808080ull) Fail("not ASCII");
  if (text_end < 0) text_end = offset;

  char temp_name[4096];
  snprintf(temp_name, sizeof temp_name, "%s.lean", argv[2]);
  out_fd = open(temp_name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out_fd < 0) Fail(temp_name);
  Put("\xEF\xBB\xBF", 3);

  /* Backward: buffer [0, kBackBlock) takes each block read, and the line
   * it cuts follows it. */
  char* back = AlignedBuffer(2 * kBackBlock);
  int64_t start = text_end; /* file offset of back[0] */
  size_t pos = 0;           /* the lines still to give end here */
  int lines_seen = 0, first = 1;
  for (;;) {
    char* nl = pos > 0 ? memrchr(back, '\n', pos) : NULL;
    if (nl == NULL && start > 0) {
      /* The rest of the line at hand goes after the block before it. */
      if (pos > kBackBlock) Fail("line too long");
      const size_t want = start >= kBackBlock ? kBackBlock : (size_t)start;
      memmove(back + want, back, pos);
      start -= (int64_t)want;
      if (pread(fd, back, want, start) != (ssize_t)want) Fail("pread");
      pos += want;
      if (first) {
        /* A break at the very end starts no line. */
        if (pos > 0 && back[pos - 1] == '\n') --pos;
        first = 0;
      }
      continue;
    }
    const size_t line_start = nl == NULL ? 0 : (size_t)(nl - back) + 1;
    /* The last line is never taken: its writer may still be at it. */
    if (lines_seen++ > 0) TakeLine(back + line_start, pos - line_start);
    if (nl == NULL) break;
    pos = (size_t)(nl - back);
  }
  Flush();
  if (fsync(out_fd) != 0) Fail("fsync");
  if (close(out_fd) != 0) Fail("close");
  if (rename(temp_name, argv[2]) != 0) Fail("rename");
  close(fd);
  return 0;
}
