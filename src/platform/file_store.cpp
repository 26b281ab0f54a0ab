#include "platform/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace vessamire {

namespace {

// Deeper than any store we write; a file nested past this is treated as damaged
// so that printing it later cannot exhaust the stack.
constexpr int kMaxDepth = 256;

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

// Writes into `tmp` (opened with `flags`), then renames it over `path`.
bool replaceWith(const std::string& path, const std::string& tmp, int flags, const std::string& bytes,
                 std::string* error) {
    auto fail = [&](const std::string& step, int e, bool unlinkTmp) {
        if (unlinkTmp) ::unlink(tmp.c_str());
        if (error) *error = step + " " + (step == "rename" ? tmp + " to " + path : tmp) + ": " + errnoText(e);
        return false;
    };
    int fd = ::open(tmp.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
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

std::string timestamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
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
    if (dir_.empty()) dir_ = ".";
    path_ = dir_ + "/" + fileNameFor(this->name()) + ".json";
    load();
}

void FileStore::report(const std::string& what) const {
    if (log_) log_("store " + name() + ": " + what);
}

void FileStore::load() {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return;  // first run
        moveAside("cannot read (" + errnoText(errno) + ")");
        return;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            moveAside("cannot read (" + errnoText(e) + ")");
            return;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);

    bool tooDeep = false;
    nlohmann::json::parser_callback_t depthCheck = [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return true;
    };
    nlohmann::json parsed = nlohmann::json::parse(text, depthCheck, false);
    if (parsed.is_discarded()) {
        moveAside("not JSON");
    } else if (tooDeep) {
        moveAside("nested too deeply");
    } else if (!parsed.is_object()) {
        moveAside("not a JSON object");
    } else {
        data = std::move(parsed);
    }
}

void FileStore::moveAside(const std::string& why) {
    std::string base = path_ + ".damaged-" + timestamp();
    std::string target = base;
    for (int n = 2; exists(target); ++n) target = base + "-" + std::to_string(n);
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

bool FileStore::flush() {
    std::string text;
    try {
        // Bad UTF-8 put in by the game is replaced rather than failing the write.
        text = data.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& e) {
        report(std::string("cannot encode: ") + e.what());
        return false;
    }
    text += '\n';
    std::string error;
    if (replaceWith(path_, path_ + ".tmp", O_TRUNC, text, &error)) return true;
    if (!exists(dir_)) {
        // The data directory vanished while running; make it again once.
        std::string dirError;
        if (ensureDirectory(dir_, &dirError) && replaceWith(path_, path_ + ".tmp", O_TRUNC, text, &error))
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
    // A unique temporary name, so that no file of the user's is truncated.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        if (exists(tmp)) continue;
        return replaceWith(path, tmp, O_EXCL, bytes, error);
    }
    if (error) *error = "no free temporary name beside " + path;
    return false;
}

}  // namespace vessamire
