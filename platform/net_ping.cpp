/*
 * Sends ICMP echoes and reports their reply times without blocking the frame loop. Start creates
 * an echo that sends its packet while being constructed, and the service's Poll later reads
 * replies until each echo succeeds, fails or passes its deadline. The caller owns the ping, and
 * the service holds only weak pointers to those still running. A second service answers
 * immediately from the address alone, with no network traffic. Whichever service the world holds
 * is the one used, with the ICMP one installed on demand.
 */
#include "platform/net_ping.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/world.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPayload = 32;

int OpenSocket(int type) {
  // Non-blocking lets Poll drain the socket and return; close-on-exec keeps child processes from
  // inheriting it.
  return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
}

uint16_t Checksum(const uint8_t* data, size_t len) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < len; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  // An odd last byte counts as the high half of a word padded with zero. Carries are then folded
  // back in: 0xffff + 0x0002 = 0x10001 becomes 0x0002, and its complement 0xfffd is the result.
  if (len % 2) sum += static_cast<uint32_t>(data[len - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

}  // namespace

// Owns one socket for one echo. The socket closes as soon as the outcome is known, even if the
// caller keeps the ping much longer.
class IcmpPingService::Echo : public Ping {
 public:
  Echo(std::string address, uint16_t sequence, double giveUpSeconds)
      : ip_(std::move(address)),
        sequence_(sequence),
        giveUpAt_(Clock::now() + Seconds(giveUpSeconds)) {
    // A bad address or a refused socket finishes the ping right here, so it can be done before
    // anyone polls it.
    Send();
  }
  ~Echo() override { Close(); }

  bool isDone() const override { return done_; }
  int time() const override { return done_ ? time_ : kFailedTime; }
  const std::string& ip() const override { return ip_; }

  void Poll() {
    if (done_) return;
    uint8_t buf[1500];
    // Reads until nothing is left, since packets that are not ours may be queued ahead of the
    // reply.
    for (;;) {
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return Fail();  // an ICMP error for our echo (unreachable, refused)
      }
      if (from.sin_addr.s_addr != target_.sin_addr.s_addr) continue;
      if (int verdict = Match(buf, static_cast<size_t>(n)); verdict > 0) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sentAt_);
        // Capped one below kFailedTime so that a real reply never reads as a failure. The time
        // runs until this poll, so it includes the wait for the frame.
        return Finish(static_cast<int>(std::min<long long>(ms.count(), kFailedTime - 1)));
      } else if (verdict < 0) {
        return Fail();
      }
    }
    // Checked after the socket is drained, so a reply already waiting still counts when a long
    // frame has run past the deadline.
    if (Clock::now() >= giveUpAt_) Fail();
  }

 private:
  static Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

  void Send() {
    target_.sin_family = AF_INET;
    // inet_pton accepts only dotted IPv4 text; a host name fails here, as nothing is resolved.
    if (::inet_pton(AF_INET, ip_.c_str(), &target_.sin_addr) != 1) return Fail();
    raw_ = false;
    fd_ = OpenSocket(SOCK_DGRAM);
    if (fd_ < 0) {
      raw_ = true;
      fd_ = OpenSocket(SOCK_RAW);
    }
    if (fd_ < 0) return Fail();
    if (!raw_) {
      // Without this a datagram socket drops the ICMP errors about our echo.
      int on = 1;
      ::setsockopt(fd_, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    }

    // A datagram socket has the kernel choose the identifier; a raw one uses ours.
    id_ = static_cast<uint16_t>(::getpid() ^ (sequence_ << 7));
    uint8_t packet[8 + kPayload] = {};
    packet[0] = ICMP_ECHO;
    Put16(packet + 4, id_);
    Put16(packet + 6, sequence_);
    for (size_t i = 0; i < kPayload; ++i) packet[8 + i] = static_cast<uint8_t>('a' + i % 26);
    // Must come last: the checksum covers the whole packet, with its own field still zero.
    Put16(packet + 2, Checksum(packet, sizeof packet));
    sentAt_ = Clock::now();
    ssize_t n = ::sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target_),
                         sizeof target_);
    if (n != static_cast<ssize_t>(sizeof packet)) Fail();
  }

  // 1: our echo reply; -1: an ICMP error about our echo; 0: someone else's packet.
  int Match(const uint8_t* p, size_t n) const {
    if (raw_) {  // a raw socket sees the IP header and every ICMP packet of the host
      if (n < 20) return 0;
      // The low four bits count the header in 4-byte words, so 5 means 20 bytes. The length is
      // checked before skipping it, which keeps the reads below inside the packet.
      size_t ihl = static_cast<size_t>(p[0] & 0x0f) * 4;
      if (ihl < 20 || n < ihl + 8) return 0;
      p += ihl;
      n -= ihl;
    }
    if (n < 8) return 0;
    const uint8_t type = p[0];
    if (type == ICMP_ECHOREPLY) {
      if (Get16(p + 6) != sequence_) return 0;
      // On a datagram socket the kernel replaced our identifier and delivers only replies to this
      // socket, so comparing with id_ would reject them.
      if (raw_ && Get16(p + 4) != id_) return 0;
      return 1;
    }
    if (raw_ && (type == ICMP_DEST_UNREACH || type == ICMP_TIME_EXCEEDED)) {
      // The error quotes the IP header and the first 8 bytes of the packet it is about.
      const uint8_t* inner = p + 8;
      size_t left = n - 8;
      if (left < 20) return 0;
      size_t innerIhl = static_cast<size_t>(inner[0] & 0x0f) * 4;
      // The quoted packet has its own IP header of variable length; all 8 echo bytes behind it
      // must be present before they are read.
      if (innerIhl < 20 || left < innerIhl + 8) return 0;
      const uint8_t* echo = inner + innerIhl;
      if (echo[0] == ICMP_ECHO && Get16(echo + 4) == id_ && Get16(echo + 6) == sequence_) return -1;
    }
    return 0;
  }

  void Finish(int ms) {
    done_ = true;
    time_ = ms;
    Close();
  }
  void Fail() { Finish(kFailedTime); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second Close do nothing, as when the destructor runs after Finish; the number may
    // belong to another file by then.
    fd_ = -1;
  }

  std::string ip_;
  uint16_t sequence_;
  uint16_t id_ = 0;
  Clock::time_point giveUpAt_;
  Clock::time_point sentAt_;
  sockaddr_in target_{};
  int fd_ = -1;
  bool raw_ = false;
  bool done_ = false;
  int time_ = kFailedTime;
};

IcmpPingService::SocketKind IcmpPingService::Available() {
  for (auto [type, kind] :
       {std::pair{SOCK_DGRAM, SocketKind::Datagram}, std::pair{SOCK_RAW, SocketKind::Raw}}) {
    int fd = OpenSocket(type);
    // Only opening a socket shows whether it is permitted, so the probe is closed again at once.
    if (fd >= 0) {
      ::close(fd);
      return kind;
    }
  }
  return SocketKind::None;
}

std::shared_ptr<IcmpPingService> IcmpPingService::Install(World& world) {
  auto service = std::make_shared<IcmpPingService>();
  world.SetService<PingService>(service);
  std::weak_ptr<IcmpPingService> weak = service;
  world.AddPoller([weak] {
    if (auto s = weak.lock()) s->Poll();
  });
  return service;
}

std::shared_ptr<Ping> IcmpPingService::Start(const std::string& address) {
  auto echo = std::make_shared<Echo>(address, nextSequence_++, giveUpSeconds);
  // The 16-bit counter wraps from 65535 to 0 and is moved on to 1, so 0 is never sent.
  if (nextSequence_ == 0) nextSequence_ = 1;
  // Holding the echo weakly lets a caller cancel a ping by dropping it: the destructor closes the
  // socket and the next Poll removes the entry.
  if (!echo->isDone()) running_.push_back(echo);
  return echo;
}

void IcmpPingService::Poll() {
  std::erase_if(running_, [](const std::weak_ptr<Echo>& w) {
    auto e = w.lock();
    if (!e) return true;
    e->Poll();
    return e->isDone();
  });
}

PingService& PingService::Current() {
  World& world = World::Get();
  if (auto* s = world.Service<PingService>()) return *s;
  return *IcmpPingService::Install(world);
}

namespace {

// Has its outcome from construction on, so it needs no polling.
class SteadyPing : public Ping {
 public:
  SteadyPing(std::string address, int time) : ip_(std::move(address)), time_(time) {}
  bool isDone() const override { return true; }
  int time() const override { return time_; }
  const std::string& ip() const override { return ip_; }

 private:
  std::string ip_;
  int time_;
};

}  // namespace

std::shared_ptr<SteadyPingService> SteadyPingService::Install(World& world) {
  auto service = std::make_shared<SteadyPingService>();
  world.SetService<PingService>(service);
  return service;
}

std::shared_ptr<Ping> SteadyPingService::Start(const std::string& address) {
  in_addr parsed{};
  // The same parser as the real echo uses, so both services reject the same malformed addresses.
  const bool valid = ::inet_pton(AF_INET, address.c_str(), &parsed) == 1;
  return std::make_shared<SteadyPing>(address, valid ? kReplyMs : Ping::kFailedTime);
}

}  // namespace engine
