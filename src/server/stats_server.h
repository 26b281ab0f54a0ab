#pragma once
// The statistics server: HTTP on one event loop (many idle connections, no thread each), one
// writer thread that commits work in batches, one reader thread for the dashboard and the
// cached document, and one thread for /health.
#include <memory>
#include <string>

#include "server/level_index.h"
#include "server/settings.h"
#include "server/storage.h"

namespace vessamire::server {

class StatsServer {
public:
    // `storage` takes the writes; `reader`, a second connection to the same database, the
    // dashboard and the document's rebuilds; `health`, a third, the checks of /health.
    StatsServer(Settings settings, LevelIndex levels, std::unique_ptr<Storage> storage,
                std::unique_ptr<Storage> reader, std::unique_ptr<Storage> health);
    ~StatsServer();
    StatsServer(const StatsServer&) = delete;
    StatsServer& operator=(const StatsServer&) = delete;

    // Binds the listening socket (port 0 takes a free one) and starts the recorder.
    // Throws std::runtime_error when the address cannot be used.
    void listen();
    // "http://HOST:PORT/ROOT/" with the port actually bound: where the game's base URL points.
    std::string address() const;
    // Serves on the calling thread until stop(); SIGINT and SIGTERM stop it too when asked for.
    void run(bool handleSignals = false);
    // From any thread: stops accepting, finishes the work taken in, and makes run() return.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace vessamire::server
