#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed responses by path, optional delays, and a
// record of the paths asked for, in order. Every connection is closed after one response. It
// stops (and lets any delayed reply go) when destroyed, so tests never wait on it.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackHttpServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    // Waits this long before answering (a slow server).
    double delaySeconds = 0;
    // Without a length the body ends when the connection closes.
    bool sendLength = true;
    // Further header lines, each ending in "\r\n" (e.g. a Location of a redirect).
    std::string extraHeaders;
  };

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path
  std::string Url(std::string_view path) const;

  // Paths not set answer 404.
  void Set(const std::string& path, Response response);
  void Set(const std::string& path, std::string body) {
    Response r;
    r.body = std::move(body);
    Set(path, std::move(r));
  }
  void Remove(const std::string& path);

  // Paths asked for, in the order the requests arrived.
  std::vector<std::string> Requests() const;
  int CountRequests(std::string_view path) const;
  void ClearRequests();

 private:
  void AcceptLoop();
  void Serve(int fd);
  bool WaitUnlessStopped(double seconds);

  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stopCv_;
  std::map<std::string, Response> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptThread_;
};

}  // namespace testsupport
