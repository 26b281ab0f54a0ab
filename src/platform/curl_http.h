#pragma once
// HTTP GET over libcurl's multi interface. Transfers run without blocking the
// caller; poll() (once a frame, on the game thread) hands finished ones to
// their callbacks. A callback never runs from inside get().
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/host.h"

namespace vessamire {

class CurlHttp {
public:
    using Callback = std::function<void(const HttpResult&)>;

    struct Settings {
        long timeoutMs = 15000;         // whole transfer
        long connectTimeoutMs = 10000;
        long maxRedirects = 5;          // http and https only
        size_t maxBodyBytes = 32u << 20;  // a longer reply is an error, not a memory hog
        std::string userAgent = "Vessamire";
    };

    CurlHttp();
    explicit CurlHttp(Settings settings);
    ~CurlHttp();  // drops unfinished transfers without calling back
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    // Starts a GET. Only http:// and https:// are fetched; anything else fails
    // (reported by a later poll()). A reply outside 2xx is an error "HTTP <code>";
    // either way the result holds the reply's headers.
    void get(const std::string& url, Callback done);

    // Advances transfers and runs the callbacks of those that finished.
    void poll();

    // Blocks up to timeoutMs for network activity (no callbacks run); for
    // callers that have nothing else to do, such as a headless run waiting.
    void wait(int timeoutMs);

    // URLs not yet delivered, oldest first.
    std::vector<std::string> pendingUrls() const;
    bool idle() const { return transfers_.empty(); }

private:
    struct Transfer;
    static size_t collect(char* data, size_t size, size_t count, void* transfer);
    static size_t collectHeader(char* data, size_t size, size_t count, void* transfer);
    Settings settings_;
    void* multi_ = nullptr;  // CURLM*
    std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace vessamire
