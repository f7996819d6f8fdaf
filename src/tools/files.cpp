// Files the tools read and write: what kind of file a path names, and
// writing a file whole or not at all. A book or game file that a failed
// write (a full disk, a device that refuses data) left half written, or a
// command that emptied its output before it knew it could fill it, loses
// the user's data; so output is written to a temporary file beside the
// target and renamed over it only once every byte is known to be stored.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "kova.h"

int file_kind(const char *path, int64_t *size) {
  struct stat st;
  if (stat(path, &st) != 0) return FILE_MISSING;
  if (size) *size = (int64_t)st.st_size;
  return S_ISREG(st.st_mode) ? FILE_REGULAR : FILE_OTHER;
}

int open_file_kind(FILE *f, int64_t *size) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return FILE_MISSING;
  if (size) *size = (int64_t)st.st_size;
  return S_ISREG(st.st_mode) ? FILE_REGULAR : FILE_OTHER;
}

FILE *open_regular_file(const char *path, const char *mode, int *refused) {
  *refused = 0;
  FILE *f = fopen(path, mode);
  if (!f || open_file_kind(f, nullptr) == FILE_REGULAR) return f;
  fclose(f);
  print("%s: not a regular file.\n", path);
  *refused = 1;
  return nullptr;
}

int same_file(const char *a, const char *b) {
#ifdef _WIN32
  // No inode numbers to compare: the full path names decide.
  char full_a[PATH_SIZE], full_b[PATH_SIZE];
  if (!_fullpath(full_a, a, sizeof full_a) || !_fullpath(full_b, b, sizeof full_b)) return 0;
  return _stricmp(full_a, full_b) == 0;
#else
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
}

int stream_failed(FILE *f) { return fflush(f) != 0 || ferror(f); }

FILE *replacement_open(const char *path, char *temp, size_t size) {
  snprintf(temp, size, "%s.XXXXXX", path);
#ifdef _WIN32
  if (_mktemp_s(temp, strlen(temp) + 1) != 0) return nullptr;
  return fopen(temp, "wb");
#else
  int fd = mkstemp(temp);
  if (fd < 0) return nullptr;
  // The file gets the permissions of the one it replaces, or those of a
  // new file, not the owner-only ones of a temporary file.
  struct stat st;
  mode_t mode;
  if (stat(path, &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(temp);
  }
  return f;
#endif
}

int replacement_commit(FILE *f, const char *temp, const char *path) {
  int failed = stream_failed(f);
#ifndef _WIN32
  // Stored on the disk before it takes the old file's place.
  if (!failed && fsync(fileno(f)) != 0) failed = 1;
#endif
  int saved_errno = errno;
  if (fclose(f) != 0 && !failed) {
    failed = 1;
    saved_errno = errno;
  }
  if (!failed) {
#ifdef _WIN32
    failed = !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING);
    if (failed) saved_errno = EACCES;
#else
    failed = rename(temp, path) != 0;
    saved_errno = errno;
#endif
  }
  if (!failed) return 1;
  remove(temp);
  print("%s: %s\n", path, strerror(saved_errno ? saved_errno : EIO));
  return 0;
}

int truncate_file(FILE *f, int64_t size) {
  fflush(f);
#ifdef _WIN32
  return _chsize_s(_fileno(f), size) == 0;
#else
  return ftruncate(fileno(f), (off_t)size) == 0;
#endif
}
