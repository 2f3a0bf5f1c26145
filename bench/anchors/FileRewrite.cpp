// The floor of a confirmed change to a data file: read the whole file, write
// it back to a temporary beside it, fdatasync, rename over it. Nothing is
// parsed; no library beyond the C one is linked. A change through the store
// cannot cost less than this.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const char* path = argv[1];
    int in = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0) return 1;
    size_t size = (size_t)info.st_size;
    char* bytes = (char*)malloc(size ? size : 1);
    if (!bytes) return 1;
    for (size_t done = 0; done < size;) {
        ssize_t n = read(in, bytes + done, size - done);
        if (n <= 0) return 1;
        done += (size_t)n;
    }
    close(in);
    size_t length = strlen(path) + 16;
    char* temporary = (char*)malloc(length);
    snprintf(temporary, length, "%s.floor-XXXXXX", path);
    int out = mkostemp(temporary, O_CLOEXEC);
    if (out < 0) return 1;
    for (size_t done = 0; done < size;) {
        ssize_t n = write(out, bytes + done, size - done);
        if (n <= 0) return 1;
        done += (size_t)n;
    }
    if (fdatasync(out) != 0 || close(out) != 0 || rename(temporary, path) != 0) return 1;
    return 0;
}
