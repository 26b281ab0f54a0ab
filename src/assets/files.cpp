/*
 * Reads a regular file into memory under a size limit. The checks run on the opened descriptor,
 * not on the path, so they describe the very file that is then read. Each failure goes through one
 * helper that sets the status and the message, and readFile reduces that result to bytes or an
 * error text.
 */
#include "assets/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vessamire::assets {

FileRead readRegularFile(const std::string& path, size_t limit) {
    FileRead r;
    auto failed = [&](FileRead::Status status, const std::string& why) {
        r.status = status;
        r.error = "cannot read " + path + ": " + why;
        // A failure halfway through the reading must not hand out a partial file.
        r.bytes.clear();
        return r;
    };
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        return failed(e == ENOENT ? FileRead::Missing : FileRead::Unreadable, std::strerror(e));
    }
    // Closes the descriptor on every return below. The error text is built before this destructor
    // runs, so close cannot disturb the errno it reports.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return failed(FileRead::Unreadable, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return failed(FileRead::NotRegular, S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > limit) return failed(FileRead::TooLarge, tooLarge);
    r.bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came, so the same read is tried again.
            if (errno == EINTR) continue;
            return failed(FileRead::Unreadable, std::strerror(errno));
        }
        if (n == 0) break;
        // It may grow while it is read.
        if (r.bytes.size() + static_cast<size_t>(n) > limit) return failed(FileRead::TooLarge, tooLarge);
        r.bytes.append(buf, static_cast<size_t>(n));
    }
    r.status = FileRead::Ok;
    return r;
}

std::optional<std::string> readFile(const std::string& path, size_t limit, std::string& error) {
    FileRead r = readRegularFile(path, limit);
    if (r.status != FileRead::Ok) {
        error = r.error;
        return std::nullopt;
    }
    // Moved explicitly, since returning a member of a local would otherwise copy the whole file.
    return std::move(r.bytes);
}

}  // namespace vessamire::assets
