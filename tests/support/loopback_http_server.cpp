/*
 * Answers HTTP requests on the loopback interface from a table of canned responses. One thread
 * accepts connections and hands each to its own worker thread, which reads the request head,
 * records the path, copies the matching response and sends it. Routes and recorded paths are
 * shared under one mutex. Shutdown sets a flag, wakes the accept thread through a pipe and delayed
 * workers through a condition variable, then joins them before closing the descriptors.
 */
#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr size_t kMaxRequestBytes = 64 * 1024;

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
    // turns a client that hung up into an error here, not a SIGPIPE that could end the test
    // process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("loopback server: socket failed");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;  // any free port
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("loopback server: bind/listen failed");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::pipe2(wakeFds_, O_CLOEXEC) != 0) throw std::runtime_error("loopback server: pipe failed");
  // Started last, because the thread uses the listening socket and the pipe at once.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    // Set under the mutex so that a worker between testing the flag and falling asleep can't miss
    // the notify.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  (void)!::write(wakeFds_[1], "x", 1);
  // Joined before the workers: once it has ended nothing adds to workers_, so the list can be
  // walked without the lock.
  acceptThread_.join();
  for (auto& w : workers_) w.join();
  ::close(listenFd_);
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
}

std::string LoopbackHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackHttpServer::Set(const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

void LoopbackHttpServer::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  routes_.erase(path);
}

std::vector<std::string> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int LoopbackHttpServer::CountRequests(std::string_view path) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& r : requests_)
    if (r == path) ++n;
  return n;
}

void LoopbackHttpServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) break;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] {
      Serve(fd);
      ::close(fd);
    });
  }
}

bool LoopbackHttpServer::WaitUnlessStopped(double seconds) {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value, so the result is true when the whole delay passed and
  // false when a stop cut it short.
  return !stopCv_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [this] { return stopping_.load(); });
}

void LoopbackHttpServer::Serve(int fd) {
  // Read the request head; the body of a GET is not expected.
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestBytes) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0 || stopping_) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<size_t>(n));
  }
  const size_t sp1 = head.find(' ');
  const size_t sp2 = head.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return;
  // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, giving "/a?x=1": the query stays in the
  // path, and a route must match it exactly.
  const std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);

  Response response;
  {
    std::lock_guard lock(mutex_);
    // Recorded before any delay, so a test can see the request while its reply is held back. The
    // response is copied so the lock is free during the wait and the send.
    requests_.push_back(path);
    auto it = routes_.find(path);
    if (it != routes_.end()) {
      response = it->second;
    } else {
      response.status = 404;
      response.body = "not found";
    }
  }
  if (response.delaySeconds > 0 && !WaitUnlessStopped(response.delaySeconds)) return;

  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) +
                    "\r\nContent-Type: " + response.contentType + "\r\nConnection: close\r\n" +
                    response.extraHeaders;
  if (response.sendLength)
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "\r\n";
  if (SendAll(fd, out)) SendAll(fd, response.body);
  ::shutdown(fd, SHUT_WR);
}

}  // namespace testsupport
