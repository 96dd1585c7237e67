/*
 * Fetches URLs without blocking the frame loop. Get checks the scheme, then either reads a local
 * file at once or hands a curl handle to the multi interface; both outcomes reach the caller
 * through a shared request object that Finish completes. Poll must run regularly, since it
 * delivers the file results, moves the transfers on and passes ended ones to Complete. Http::Get
 * is the entry that installs the curl service in a world that has none.
 */
#include "platform/net_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/world.h"

namespace engine {

void HttpRequest::Finish(std::string error, long status, std::string body) {
  // The first outcome wins, so a request that was already answered cannot change under its reader.
  if (done_) return;
  done_ = true;
  error_ = std::move(error);
  status_ = status;
  // A failed request exposes no body, not even the part that arrived or the page sent with an HTTP
  // error.
  body_ = error_.empty() ? std::move(body) : std::string();
}

std::string FetchableScheme(std::string_view url) {
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos) return {};
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme == "http" || scheme == "https" || scheme == "file") return scheme;
  return {};
}

bool IsWebUrl(std::string_view url) {
  const std::string scheme = FetchableScheme(url);
  return scheme == "http" || scheme == "https";
}

namespace {

// curl's global setup belongs to the process, while services come and go with their worlds.
std::once_flag curlInit;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local path of "file:///path" or "file://localhost/path", percent-decoded; empty when the
// address names another host, holds a NUL or is no absolute path.
std::string FilePath(std::string_view url) {
  std::string_view rest = url.substr(url.find("://") + 3);
  // Nine characters are the host name without its slash: "localhost/a" leaves "/a", which passes
  // the absolute path check below.
  if (rest.rfind("localhost/", 0) == 0) rest.remove_prefix(9);
  if (rest.empty() || rest[0] != '/') return {};
  // The query and fragment are cut before decoding, so a file name can still hold those characters
  // as %3F and %23.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // An incomplete or non-hex escape is kept as plain text. "%41" gives 4 * 16 + 1 = 65, the
    // letter A.
    if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 &&
        HexDigit(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // A decoded %00 would end the path early in any call that takes a C string.
  if (path.find('\0') != std::string::npos) return {};
  return path;
}

// curl keeps raw pointers to this object and its error buffer, so it must stay at one address and
// outlive the easy handle.
struct Transfer {
  HttpRequestPtr request;
  CURL* easy = nullptr;
  std::string body;
  size_t maxBytes = 0;
  bool overflow = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Checked before appending, so the body never grows past maxBytes; a body of exactly that size
  // is accepted.
  if (t->body.size() + n > t->maxBytes) {
    t->overflow = true;
    return 0;  // makes curl end the transfer
  }
  t->body.append(data, n);
  return n;
}

}  // namespace

struct CurlHttpService::Impl {
  CURLM* multi = nullptr;
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
  // File reads are done when asked for and delivered in the next poll, like any transfer.
  struct FileResult {
    HttpRequestPtr request;
    std::string error;
    std::string body;
  };
  std::vector<FileResult> files;

  void Complete(CURL* easy, CURLcode code) {
    auto it = transfers.find(easy);
    if (it == transfers.end()) return;
    // Ownership leaves the map here, but the transfer must live until the handle is cleaned up, as
    // its error buffer and body are still in use.
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers.erase(it);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    std::string error;
    // Tested first because curl reports the refused write only as a general write error, which
    // would hide the real reason.
    if (t->overflow) {
      error = "response larger than " + std::to_string(t->maxBytes) + " bytes";
    } else if (code != CURLE_OK) {
      // The buffer starts zeroed and stays empty when curl has no detail to give; then the general
      // text for the code is used.
      error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
    } else if (status < 200 || status >= 300) {
      error = "HTTP " + std::to_string(status);
    }
    // curl requires a handle to leave the multi handle before it is cleaned up.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    t->request->Finish(std::move(error), status, std::move(t->body));
  }
};

CurlHttpService::CurlHttpService() : impl_(std::make_unique<Impl>()) {
  std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->multi = curl_multi_init();
}

CurlHttpService::~CurlHttpService() {
  for (auto& [easy, t] : impl_->transfers) {
    curl_multi_remove_handle(impl_->multi, easy);
    curl_easy_cleanup(easy);
    // Callers may still hold the request, and a sequence waiting on it would otherwise never
    // resume.
    t->request->Finish("cancelled", 0, {});
  }
  impl_->transfers.clear();
  for (auto& f : impl_->files) f.request->Finish("cancelled", 0, {});
  impl_->files.clear();
  curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<CurlHttpService> CurlHttpService::Install(World& world) {
  auto service = std::make_shared<CurlHttpService>();
  world.SetService<HttpService>(service);
  // The poller holds only a weak pointer, so it does not keep the service alive and does nothing
  // once it is gone.
  world.AddPoller([weak = std::weak_ptr<CurlHttpService>(service)] {
    if (auto s = weak.lock()) s->Poll();
  });
  return service;
}

HttpRequestPtr CurlHttpService::Get(std::string url, HttpOptions options) {
  auto request = std::make_shared<HttpRequest>(url);
  const std::string scheme = FetchableScheme(url);
  if (scheme.empty()) {
    request->Finish("unsupported URL scheme (only http, https and file are fetched)", 0, {});
    return request;
  }
  if (scheme == "file") {
    if (!options.allowFile) {
      request->Finish("file addresses are read only for our own configuration", 0, {});
      return request;
    }
    Impl::FileResult result{request, {}, {}};
    const std::string path = FilePath(url);
    std::string why;
    if (path.empty()) {
      result.error = "not a local file address";
    } else if (auto data = ReadRegularFile(path, options.maxBytes, &why)) {
      result.body = std::move(*data);
    } else {
      result.error = path + ": " + why;
    }
    // Read failures are queued as well, so a permitted file request is never done before Get
    // returns.
    impl_->files.push_back(std::move(result));
    return request;
  }
  CURL* easy = curl_easy_init();
  if (!easy) {
    request->Finish("could not start the transfer", 0, {});
    return request;
  }
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->easy = easy;
  t->maxBytes = options.maxBytes;
  // curl takes a timeout of 0 as no limit, so 0.0004 seconds, cut to 0 ms, is raised to 1 ms.
  const long timeoutMs = std::max(1L, static_cast<long>(options.timeoutSeconds * 1000.0));

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // curl checks the scheme again, also on every redirect; a redirect never leads to a file.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  // Keeps curl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  // Ends a transfer early when the announced length is too large; WriteBody enforces the limit for
  // responses that announce none.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "carcombat/1");

  if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    request->Finish("could not start the transfer", 0, {});
    return request;
  }
  // The map takes ownership only after curl accepted the handle. Moving the unique_ptr leaves the
  // Transfer's address, which curl already holds, unchanged.
  impl_->transfers.emplace(easy, std::move(t));
  return request;
}

void CurlHttpService::Poll() {
  if (!impl_->files.empty()) {
    auto files = std::move(impl_->files);
    impl_->files.clear();
    for (auto& f : files) f.request->Finish(std::move(f.error), 0, std::move(f.body));
  }
  if (impl_->transfers.empty()) return;
  int running = 0;
  curl_multi_perform(impl_->multi, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &queued)) {
    // Both values are copied out of msg before Complete removes the handle, because that removal
    // invalidates msg.
    if (msg->msg == CURLMSG_DONE) impl_->Complete(msg->easy_handle, msg->data.result);
  }
}

size_t CurlHttpService::InFlight() const {
  return impl_->transfers.size() + impl_->files.size();
}

HttpRequestPtr Http::Get(std::string url, HttpOptions options) {
  World& world = World::Get();
  HttpService* service = world.Service<HttpService>();
  // The returned shared_ptr ends with this statement; the service lives on through the reference
  // given to SetService.
  if (!service) service = CurlHttpService::Install(world).get();
  return service->Get(std::move(url), options);
}

}  // namespace engine
