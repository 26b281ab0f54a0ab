/*
 * Runs HTTP GETs side by side on one curl multi handle, without holding up the caller. get() sets
 * up an easy handle and queues a Transfer, poll() moves the network along, turns curl's completion
 * messages into results and then runs the callbacks, and wait() sleeps until there is activity.
 * Curl's own callbacks fill the Transfer in while poll() or wait() drives the handle. Nothing here
 * takes a lock around the shared list, so these calls belong on one thread.
 */
#include "platform/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace vessamire {

// Curl keeps raw pointers to this object and to its error buffer, so it must stay at one address
// until its easy handle is cleaned up. That is why the list holds it by unique_ptr.
struct CurlHttp::Transfer {
    std::string url;
    Callback done;
    CURL* easy = nullptr;
    std::string body;
    size_t maxBody = 0;
    bool tooLarge = false;
    size_t headerBytes = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Set when the transfer failed before reaching curl, or when it finished.
    bool finished = false;
    HttpResult result;
};

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether curl may start once other threads run (the sound's do by the first
// request): it says so of itself since 7.84.
bool startsBesideThreads() {
#ifdef CURL_VERSION_THREADSAFE
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    return v && (v->features & CURL_VERSION_THREADSAFE);
#else
    return false;
#endif
}

bool httpScheme(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

// A body of exactly maxBody bytes is still accepted. The flag lets poll() tell this stop from
// other write errors.
size_t CurlHttp::collect(char* data, size_t size, size_t count, void* transfer) {
    auto* t = static_cast<Transfer*>(transfer);
    size_t n = size * count;
    if (t->body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->body.append(data, n);
    return n;
}

// A reply's head past this is not read further (curl has its own limit per line).
constexpr size_t kMaxHeaderBytes = 64u << 10;

// Returns the full count even past the bound, since a smaller one would make curl abort the
// transfer. The line that crosses the bound is dropped, and so are those after it.
size_t CurlHttp::collectHeader(char* data, size_t size, size_t count, void* transfer) {
    auto* t = static_cast<Transfer*>(transfer);
    const size_t n = size * count;
    t->headerBytes += n;
    if (t->headerBytes <= kMaxHeaderBytes) t->result.addHeaderLine(std::string_view(data, n));
    return n;
}

CurlHttp::CurlHttp() : CurlHttp(Settings{}) {}

// curl starts its TLS library as it starts (some 2 MB resident), so it starts
// with the first request where it may: a game with no statistics server never
// needs it.
CurlHttp::CurlHttp(Settings settings) : settings_(std::move(settings)) {
    // Otherwise multi_ stays null and the first get() with an accepted address creates it.
    if (!startsBesideThreads()) {
        globalInit();
        multi_ = curl_multi_init();
    }
}

// Each easy handle leaves the multi handle before its cleanup, and the multi handle goes last. The
// Transfers they point into are freed after this body.
CurlHttp::~CurlHttp() {
    auto* multi = static_cast<CURLM*>(multi_);
    for (auto& t : transfers_) {
        if (t->easy) {
            if (multi) curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
        }
    }
    if (multi) curl_multi_cleanup(multi);
}

void CurlHttp::get(const std::string& url, Callback done) {
    auto t = std::make_unique<Transfer>();
    t->url = url;
    t->done = std::move(done);
    // Queues the failure as already finished, so the callback still comes from poll(). It moves t
    // away, so the caller must return at once.
    auto failNow = [&](const std::string& why) {
        t->finished = true;
        t->result.error = why;
        transfers_.push_back(std::move(t));
    };
    if (!httpScheme(url)) return failNow("unsupported address: " + url);
    if (!multi_) {
        globalInit();
        multi_ = curl_multi_init();
    }
    auto* multi = static_cast<CURLM*>(multi_);
    if (!multi) return failNow("HTTP unavailable");
    t->easy = curl_easy_init();
    if (!t->easy) return failNow("HTTP unavailable");

    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // httpScheme() saw just the first address; this holds redirect targets to the same schemes.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, settings_.maxRedirects);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings_.timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // signals would reach the game thread
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
    t->maxBody = settings_.maxBodyBytes;
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    // Lets poll() get from curl's handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        curl_easy_cleanup(e);
        // Cleared so that the destructor does not clean the handle up a second time.
        t->easy = nullptr;
        return failNow("HTTP unavailable");
    }
    transfers_.push_back(std::move(t));
}

void CurlHttp::poll() {
    auto* multi = static_cast<CURLM*>(multi_);
    if (multi && !transfers_.empty()) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            if (!t) continue;
            // Read now, because removing the handle below invalidates msg.
            CURLcode code = msg->data.result;
            if (code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                t->result.status = static_cast<int>(status);
                if (status >= 200 && status < 300) {
                    t->result.ok = true;
                    t->result.body = std::move(t->body);
                } else {
                    t->result.error = "HTTP " + std::to_string(status);
                }
            } else if (t->tooLarge) {
                t->result.error = "reply too large";
            } else {
                t->result.error = t->errorBuffer[0] ? std::string(t->errorBuffer) : curl_easy_strerror(code);
            }
            t->finished = true;
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            t->easy = nullptr;
        }
    }

    // Take the finished ones out first: a callback may start new requests.
    std::vector<std::unique_ptr<Transfer>> done;
    // Keeps the order within both groups: with A and C running, B and D finished, the list keeps
    // A, C and delivers B, D. This runs even without a multi handle, so early failures are
    // delivered too.
    auto split = std::stable_partition(transfers_.begin(), transfers_.end(),
                                       [](const std::unique_ptr<Transfer>& t) { return !t->finished; });
    std::move(split, transfers_.end(), std::back_inserter(done));
    transfers_.erase(split, transfers_.end());
    for (auto& t : done)
        if (t->done) t->done(t->result);
}

void CurlHttp::wait(int timeoutMs) {
    auto* multi = static_cast<CURLM*>(multi_);
    if (!multi || transfers_.empty()) return;
    for (auto& t : transfers_)
        if (t->finished) return;  // something to deliver already
    int running = 0;
    // Gets newly added transfers going, so there are sockets to wait on. Any that finish here stay
    // queued in curl until poll() reads them.
    curl_multi_perform(multi, &running);
    int fds = 0;
    curl_multi_poll(multi, nullptr, 0, timeoutMs, &fds);
}

std::vector<std::string> CurlHttp::pendingUrls() const {
    std::vector<std::string> out;
    for (auto& t : transfers_) out.push_back(t->url);
    return out;
}

}  // namespace vessamire
