// The server's SQLite file on a disk that fills up and empties again: the cause is logged as it is
// and counted rather than repeated, /health says the storage cannot write, and once there is room
// again everything works and the write-ahead log is cut back.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>

#include "leveldata/md5.h"
#include "server_process.h"
#include "server_support.h"

namespace vessamire::server::testing {
namespace {

// A small file system of its own (tmpfs), unmounted when this goes; needs the right to mount.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& dir) : m_dir(dir) {
        m_mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16m") == 0;
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    uint64_t freeBytes() const {
        struct statvfs st {};
        return ::statvfs(m_dir.c_str(), &st) == 0 ? static_cast<uint64_t>(st.f_bavail) * st.f_frsize : 0;
    }

private:
    std::string m_dir;
    bool m_mounted = false;
};

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(DiskFull, TheCauseIsLoggedOnceHealthFailsAndTheLogIsCutBackAfter) {
    vessamire::testing::TempDir dir;
    SmallDisk disk(dir.path());
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string db = dir.file("stats.db");
    ServerProcess server({"--db", db, "--rate-address", "0", "--new-players", "0"});
    ASSERT_EQ(httpGet(server.port, "/health").status, 200);

    // All but 2 MB taken, then alerts (kept whole, a kilobyte each) until the disk is full.
    {
        std::ofstream filler(dir.file("filler"), std::ios::binary);
        const std::string mb(1 << 20, '\0');
        for (uint64_t left = disk.freeBytes(); left > (3u << 20); left -= mb.size()) filler << mb;
    }
    const std::string message = std::string(1000, 'x');
    const std::string alert = "/include/alert.php?message=" + message + "&hash=" + md5Hex(message + kDefaultAlertSalt);
    int refused = 0, stored = 0;
    for (int i = 0; i < 20000 && refused < 300; ++i) {
        int status = httpGet(server.port, alert).status;
        if (status == 503) ++refused;
        else if (status == 200) ++stored;
        else FAIL() << "status " << status;
    }
    EXPECT_GT(stored, 100);
    ASSERT_EQ(refused, 300);
    HttpReply health = httpGet(server.port, "/health");
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(health.body, "storage cannot write\n");

    const std::string log = server.errors();
    EXPECT_NE(log.find("database or disk is full"), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot rollback"), std::string::npos) << log;
    EXPECT_LT(count(log, "\n"), 20u) << log;

    // Room again: writes and /health come back by themselves, and the log the full disk left is
    // cut down instead of keeping its space.
    std::filesystem::remove(dir.file("filler"));
    int status = 0;
    for (int tries = 0; tries < 50 && status != 200; ++tries) {
        status = httpGet(server.port, alert).status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(httpGet(server.port, "/health").status, 200);
    uintmax_t wal = 0;
    for (int tries = 0; tries < 50; ++tries) {
        wal = std::filesystem::file_size(db + "-wal");
        if (wal <= (64u << 10)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LE(wal, 64u << 10);
}

}  // namespace
}  // namespace vessamire::server::testing
