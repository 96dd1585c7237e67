#pragma once
// A scripted HTTP service for tests that need no real transfer: answers by URL, delivered by the
// world's poller in the frame after the GET (as a real transfer would never finish inside Get).
// URLs that curl would refuse are refused the same way; unscripted URLs fail.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net_http.h"
#include "platform/world.h"

namespace testsupport {

class HttpDouble : public engine::HttpService {
 public:
  static std::shared_ptr<HttpDouble> Install(engine::World& world) {
    auto d = std::make_shared<HttpDouble>();
    world.SetService<engine::HttpService>(d);
    world.AddPoller([weak = std::weak_ptr<HttpDouble>(d)] {
      if (auto s = weak.lock()) s->Poll();
    });
    return d;
  }

  void Respond(const std::string& url, std::string body, long status = 200) {
    answers_[url] = {std::string(), status, std::move(body)};
  }
  void Fail(const std::string& url, std::string error) {
    answers_[url] = {std::move(error), 0, {}};
  }

  engine::HttpRequestPtr Get(std::string url, engine::HttpOptions options = {}) override {
    requests.push_back(url);
    lastOptions = options;
    auto r = std::make_shared<engine::HttpRequest>(url);
    if (engine::FetchableScheme(url).empty())
      r->Finish("unsupported URL scheme (only http, https and file are fetched)", 0, {});
    else if (engine::FetchableScheme(url) == "file" && !options.allowFile)
      r->Finish("file addresses are read only for our own configuration", 0, {});
    else
      pending_.push_back({r, options});
    return r;
  }

  // While held, requests stay unfinished (a slow network).
  bool hold = false;
  void Poll() {
    if (hold) return;
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& [r, options] : due) {
      auto it = answers_.find(r->url());
      if (it == answers_.end()) {
        r->Finish("no scripted answer", 0, {});
        continue;
      }
      const Answer& a = it->second;
      if (!a.error.empty() || a.status < 200 || a.status >= 300)
        r->Finish(a.error.empty() ? "HTTP " + std::to_string(a.status) : a.error, a.status, {});
      else if (a.body.size() > options.maxBytes)
        r->Finish("response larger than " + std::to_string(options.maxBytes) + " bytes", 0, {});
      else
        r->Finish({}, a.status, a.body);
    }
  }

  std::vector<std::string> requests;
  engine::HttpOptions lastOptions;

 private:
  struct Answer {
    std::string error;
    long status = 200;
    std::string body;
  };
  std::map<std::string, Answer> answers_;
  std::vector<std::pair<engine::HttpRequestPtr, engine::HttpOptions>> pending_;
};

}  // namespace testsupport
