/* Preloaded into the tool by output_file_test.py: a disk that fills at one
 * offset of the file written. A pwrite that would write the byte at offset
 * KVPAY_TEST_PWRITE_FAILS_AT writes what lies before it, and one that
 * begins there fails with ENOSPC; a write wholly after it goes out, as when
 * room comes free again, so that what was written after a failure shows.
 * Without the variable every pwrite is the system's. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

static ssize_t write_before_failure(int fd, const void* bytes, size_t count, long long offset) {
  const char* at = getenv("KVPAY_TEST_PWRITE_FAILS_AT");
  if (at != NULL) {
    const long long fails_at = atoll(at);
    if (offset <= fails_at && fails_at < offset + (long long)count) {
      if (offset == fails_at) {
        errno = ENOSPC;
        return -1;
      }
      count = (size_t)(fails_at - offset);
    }
  }
  return syscall(SYS_pwrite64, fd, bytes, count, offset);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  return write_before_failure(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
  return write_before_failure(fd, bytes, count, offset);
}
