// The identity of a file by name or by descriptor.
#include "common/file_identity.h"

#include <sys/stat.h>

namespace common {

namespace {
file_identity from(const struct stat& st) { return {st.st_dev, st.st_ino, S_ISREG(st.st_mode)}; }
}  // namespace

std::optional<file_identity> identity_of(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0) return std::nullopt;
    return from(st);
}

std::optional<file_identity> identity_of(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return std::nullopt;
    return from(st);
}

}  // namespace common
