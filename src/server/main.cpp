// vessamire-stats: the statistics server the game reports to.
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "leveldata/pack.h"
#include "server/shipped_pack.h"
#include "server/stats_server.h"
#include "vessamire_version.h"

using namespace vessamire;
using namespace vessamire::server;

namespace {
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string packName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Every open connection is a descriptor: take what the system allows.
void raiseDescriptorLimit() {
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}
}  // namespace

int main(int argc, char** argv) {
    // libpq waits for a connection without end unless told otherwise; a database host
    // that drops packets would hold a reconnecting server thread for good. A URL's own
    // connect_timeout, or the operator's variable, still wins.
    ::setenv("PGCONNECT_TIMEOUT", "10", 0);
    Settings settings;
    try {
        settings = parseSettings(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "vessamire-stats: " << e.what() << "\n" << usageText();
        return 2;
    }
    // The constant may come from the environment, where other users of the machine cannot see it.
    if (const char* salt = std::getenv("VESSAMIRE_ALERT_SALT"); salt && *salt && settings.alertSalt == kDefaultAlertSalt)
        settings.alertSalt = salt;
    if (settings.help) {
        std::cout << usageText();
        return 0;
    }
    if (settings.version) {
        std::cout << "vessamire-stats " << kVersion << "\n";
        return 0;
    }
    try {
        LevelIndex levels;
        levels.addPack("normal", readPack(shippedPack()));
        for (const std::string& file : settings.packs) {
            try {
                levels.addPack(packName(file), readPack(readWhole(file)));
            } catch (const PackError& e) {
                throw std::runtime_error(file + ": " + e.what());
            }
        }
        raiseDescriptorLimit();
        const int timeout = settings.dbTimeoutMs;
        StatsServer server(settings, std::move(levels), openStorage(settings.db, timeout),
                           openStorage(settings.db, timeout), openStorage(settings.db, timeout));
        server.listen();
        std::cout << server.address() << std::endl;
        // A PostgreSQL URL may hold a password: only its kind is logged.
        bool postgres = settings.db.find("://") != std::string::npos;
        std::cerr << "vessamire-stats: storage " << (postgres ? std::string("postgresql") : "sqlite " + settings.db)
                  << ", " << settings.packs.size() + 1 << " packs\n";
        server.run(true);
    } catch (const std::exception& e) {
        std::cerr << "vessamire-stats: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
