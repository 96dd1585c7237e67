#pragma once
// One ICMP echo to an IPv4 address, non-blocking, polled from the frame loop. A ping that cannot
// be sent, is refused or gets no answer in time reports done with kFailedTime, a time no
// reply-time check can take for a success.
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;

class Ping {
 public:
  static constexpr int kFailedTime = std::numeric_limits<int>::max();

  virtual ~Ping() = default;
  virtual bool isDone() const = 0;
  // Reply time in whole milliseconds once done; kFailedTime until then and for a failed ping.
  virtual int time() const = 0;
  virtual const std::string& ip() const = 0;
};

class PingService {
 public:
  virtual ~PingService() = default;
  virtual std::shared_ptr<Ping> Start(const std::string& address) = 0;

  // The world's ping service; the real ICMP one unless another one was installed.
  static PingService& Current();
};

// Uses an unprivileged ICMP datagram socket where the system allows it, a raw ICMP socket
// (root or CAP_NET_RAW) otherwise.
class IcmpPingService : public PingService {
 public:
  enum class SocketKind { None, Datagram, Raw };
  // Which kind of socket this process may open, tried in the order above.
  static SocketKind Available();

  static std::shared_ptr<IcmpPingService> Install(World& world);
  std::shared_ptr<Ping> Start(const std::string& address) override;
  // Reads every reply that has arrived; called once a frame by the poller Install adds.
  void Poll();

  // Real seconds after which an unanswered ping gives up and fails, freeing its socket.
  double giveUpSeconds = 5.0;

 private:
  class Echo;
  std::vector<std::weak_ptr<Echo>> running_;
  unsigned short nextSequence_ = 1;
};

// Answers at once every ping to a well-formed IPv4 address, with a reply time of 1 ms, and fails
// any other address. For the headless player: a real echo is judged against game time, which a
// headless run spends far faster than real time, so on a busy machine the same seed could see
// the network come and go.
class SteadyPingService : public PingService {
 public:
  static constexpr int kReplyMs = 1;
  static std::shared_ptr<SteadyPingService> Install(World& world);
  std::shared_ptr<Ping> Start(const std::string& address) override;
};

}  // namespace engine
