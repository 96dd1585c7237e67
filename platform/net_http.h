#pragma once
// HTTP GET for the frame loop. Transfers run on curl's multi interface without blocking and are
// advanced once a frame by a world poller; a timed sequence waits with co_await request->Wait().
// Only http and https URLs are fetched, and file URLs where the caller says the address is our
// own configuration; every transfer is bounded in size and time: a refused URL, an oversized or
// slow response and an HTTP error status all end as an error text. File URLs are read without
// curl and without waiting: only regular files, opened non-blocking, so a FIFO cannot hold the
// frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/routine.h"

namespace engine {

class World;

struct HttpOptions {
  // A body longer than this ends the transfer with an error.
  size_t maxBytes = 4u * 1024u * 1024u;
  // Wall-clock limit for the whole transfer, connecting included.
  double timeoutSeconds = 20.0;
  // file:// addresses are read only when this is set: for addresses our own configuration
  // names, never for ones that came from outside.
  bool allowFile = false;
};

// One GET. Shared by the caller and the service until it finishes; then it only holds the result.
class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
 public:
  explicit HttpRequest(std::string url) : url_(std::move(url)) {}

  const std::string& url() const { return url_; }
  bool isDone() const { return done_; }
  // Empty when the request succeeded; otherwise why it failed.
  const std::string& error() const { return error_; }
  bool succeeded() const { return done_ && error_.empty(); }
  // HTTP status of the response; 0 for file URLs and when no response came.
  long status() const { return status_; }
  // The response body, as text and as bytes (the same data).
  const std::string& text() const { return body_; }
  std::span<const uint8_t> bytes() const {
    return {reinterpret_cast<const uint8_t*>(body_.data()), body_.size()};
  }

  // co_await request->Wait() inside a timed sequence: resumes once the request is done.
  WaitAwaiter Wait() {
    return WaitUntil([self = shared_from_this()] { return self->isDone(); });
  }

  // For services: records the outcome once; later calls are ignored.
  void Finish(std::string error, long status, std::string body);

 private:
  std::string url_;
  bool done_ = false;
  std::string error_;
  long status_ = 0;
  std::string body_;
};
using HttpRequestPtr = std::shared_ptr<HttpRequest>;

class HttpService {
 public:
  virtual ~HttpService() = default;
  // Starts a GET; the request may already be done (refused URL) when this returns.
  virtual HttpRequestPtr Get(std::string url, HttpOptions options = {}) = 0;
};

// "http", "https" or "file" in any letter case, followed by "://", in lower case. Empty when
// refused.
std::string FetchableScheme(std::string_view url);
// True for http and https addresses: what data from outside may name.
bool IsWebUrl(std::string_view url);

// The real service on libcurl.
class CurlHttpService : public HttpService {
 public:
  CurlHttpService();
  ~CurlHttpService() override;  // unfinished requests end with the error "cancelled"
  CurlHttpService(const CurlHttpService&) = delete;
  CurlHttpService& operator=(const CurlHttpService&) = delete;

  // Makes a service, sets it as the world's HttpService and polls it from the world's frame.
  static std::shared_ptr<CurlHttpService> Install(World& world);

  HttpRequestPtr Get(std::string url, HttpOptions options = {}) override;
  // Advances every transfer and finishes those that ended. Never blocks.
  void Poll();
  size_t InFlight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Class-wide facade over the current world's service; installs the curl one when none is set.
class Http {
 public:
  static HttpRequestPtr Get(std::string url, HttpOptions options = {});
};

}  // namespace engine
