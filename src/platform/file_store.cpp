#include "platform/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "assets/files.h"
#include "platform/aside_name.h"
#include "platform/store_text.h"

namespace vessamire {

namespace {

// Temporary files are `<file>.tmp-<pid>-<n>`.
constexpr const char* kTempMark = ".tmp-";

std::string errnoText(int e) { return std::strerror(e); }

std::string parentDir(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Some file systems refuse fsync on a directory; the rename has still happened.
void syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A fresh temporary file beside `path`: a unique name, created exclusively and
// never through a link, so nothing planted or left behind there is written to.
int createTemp(const std::string& path, std::string& tmp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = path + kTempMark + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes a temporary file, then renames it over `path`. The temporary file
// never outlives a failure.
bool replaceWith(const std::string& path, const std::string& bytes, std::string* error) {
    // A rename would put a file where a device, FIFO or socket was: what was
    // picked is refused instead. A link is replaced, never followed.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) {
        if (error) *error = "write " + path + ": not a regular file";
        return false;
    }
    std::string tmp;
    auto fail = [&](const std::string& step, int e, bool unlinkTmp) {
        if (unlinkTmp) ::unlink(tmp.c_str());
        if (error) *error = step + " " + (step == "rename" ? tmp + " to " + path : tmp) + ": " + errnoText(e);
        return false;
    };
    int fd = createTemp(path, tmp);
    if (fd < 0) return fail("open", errno, false);
    if (!writeAll(fd, bytes)) {
        int e = errno;
        ::close(fd);
        return fail("write", e, true);
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        return fail("sync", e, true);
    }
    if (::close(fd) != 0) return fail("close", errno, true);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("rename", errno, true);
    syncDir(parentDir(path));
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string FileStore::fileNameFor(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || (c == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (out.empty()) out = "%00";
    return out;
}

FileStore::FileStore(std::string dir, std::string name, LogFunction log)
    : Store(std::move(name)), dir_(std::move(dir)), log_(std::move(log)) {
    if (dir_.empty()) dir_.assign(1, '.');  // not = ".": GCC 12 warns falsely (-Wrestrict) on a one-letter literal
    path_ = dir_ + "/" + fileNameFor(this->name()) + ".json";
    load();
}

void FileStore::report(const std::string& what) const {
    if (log_) log_("store " + name() + ": " + what);
}

void FileStore::load() {
    removeStaleTemps();
    using assets::FileRead;
    FileRead file = assets::readRegularFile(path_, kMaxStoreTextBytes);
    if (file.status == FileRead::Missing) return;  // first run
    if (file.status != FileRead::Ok) {
        // Not ours to move or replace: the game runs on memory and leaves it be.
        keepOff_ = true;
        report(file.error + "; left as it is, and not written this run");
        return;
    }
    if (const char* why = readStoreText(std::move(file.bytes), data)) moveAside(why);
}

// Temporary files of runs that were killed mid-write; a live process's are left alone.
void FileStore::removeStaleTemps() const {
    DIR* d = ::opendir(dir_.c_str());
    if (!d) return;
    const std::string prefix = fileNameFor(name()) + ".json" + kTempMark;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = n.substr(prefix.size());
        long pid = 0;
        auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (ec != std::errc() || p == rest.data() || *p != '-' || pid <= 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::string full = dir_ + "/" + std::string(n);
        struct stat st;
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(full.c_str());
    }
    ::closedir(d);
}

void FileStore::moveAside(const std::string& why) {
    const std::string target = asideName(path_, exists);
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        // Left where it is: flush() writes beside it and only a rename replaces it,
        // so report loudly; the data starts empty either way.
        report(why + "; could not move " + path_ + " aside: " + errnoText(errno));
        return;
    }
    syncDir(dir_);
    movedAside_ = target;
    report(why + "; moved to " + target);
}

FileStore::~FileStore() { writeFlushed(); }

std::optional<std::string> FileStore::encode() {
    if (keepOff_) {
        report("not written: " + path_ + " could not be read at start");
        return std::nullopt;
    }
    std::string error;
    std::optional<std::string> encoded = storeText(data, error);
    if (!encoded) report("cannot encode: " + error);
    return encoded;
}

bool FileStore::write(const std::string& text) {
    std::string error;
    if (replaceWith(path_, text, &error)) return true;
    if (!exists(dir_)) {
        // The data directory vanished while running; make it again once.
        std::string dirError;
        if (ensureDirectory(dir_, &dirError) && replaceWith(path_, text, &error))
            return true;
    }
    report("flush failed: " + error);
    return false;
}

bool ensureDirectory(const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::error_code ec2;
    if (std::filesystem::is_directory(dir, ec2)) return true;
    if (error) *error = dir + ": " + (ec ? ec.message() : std::string("not a directory"));
    return false;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    return replaceWith(path, bytes, error);
}

}  // namespace vessamire
