/*
 * Runs a test body in a forked child that has its own network namespace, and sets up interfaces
 * there through ioctl and rtnetlink. The child's exit code carries the verdict and a pipe carries
 * the text, because objects changed in the child never reach the parent's memory. The parent
 * drains the pipe to its end, collects the child and turns both into a ChildOutcome. The interface
 * functions act on the namespace of the calling process, so they belong inside the body. They
 * return false with errno set, which ErrText then puts into the skip reason.
 */
#include "tests/platform/NetNamespace.h"

#include <arpa/inet.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx::test {

namespace {

constexpr int kExitPassed = 0;
constexpr int kExitFailed = 1;
constexpr int kExitSkipped = 77;

// A pipe may take just part of the text, so the loop resumes at done; an interrupted write is
// retried, and another error drops the rest.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string ErrText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Netlink request building for the veth pair.
class LinkRequest {
public:
    LinkRequest() {
        std::memset(buf_, 0, sizeof buf_);
        auto* h = reinterpret_cast<nlmsghdr*>(buf_);
        h->nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
        h->nlmsg_type = RTM_NEWLINK;
        h->nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
        h->nlmsg_seq = 1;
        len_ = h->nlmsg_len;
    }
    // Appends at the next aligned offset and returns that offset, since nested attributes need it
    // for End. rta_len excludes the padding: "va" with its NUL is 3 bytes, so rta_len is 7 while
    // len_ moves on by 8.
    std::size_t Attr(unsigned short type, const void* data, std::size_t len) {
        const std::size_t at = NLMSG_ALIGN(len_);
        auto* a = reinterpret_cast<rtattr*>(buf_ + at);
        a->rta_type = type;
        a->rta_len = static_cast<unsigned short>(RTA_LENGTH(len));
        if (len) std::memcpy(RTA_DATA(a), data, len);
        len_ = at + RTA_ALIGN(a->rta_len);
        return at;
    }
    std::size_t Begin(unsigned short type) { return Attr(type, nullptr, 0); }
    // Patches the length to span what was written since Begin, nested attributes included, so the
    // children must be complete first.
    void End(std::size_t at) {
        reinterpret_cast<rtattr*>(buf_ + at)->rta_len = static_cast<unsigned short>(len_ - at);
    }
    void Raw(const void* data, std::size_t len) {
        std::memcpy(buf_ + len_, data, len);
        len_ += NLMSG_ALIGN(len);
    }
    nlmsghdr* Finish() {
        auto* h = reinterpret_cast<nlmsghdr*>(buf_);
        h->nlmsg_len = static_cast<std::uint32_t>(len_);
        return h;
    }

private:
    alignas(nlmsghdr) unsigned char buf_[512];
    std::size_t len_ = 0;
};

}  // namespace

bool ChildCheck::Expect(bool cond, const std::string& what) {
    if (!cond) failures_ += what + "\n";
    return cond;
}

void ChildCheck::Skip(const std::string& why) {
    WriteAll(fd_, why);
    ::_exit(kExitSkipped);
}

ChildOutcome RunInPrivateNetwork(const std::function<void(ChildCheck&)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {ChildOutcome::Failed, ErrText("pipe")};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {ChildOutcome::Failed, ErrText("fork")};
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(60);  // a hung child ends as a failure, not as a hung test run
        ChildCheck check(fds[1]);
        // Root may make the namespace directly; others need a user namespace as well.
        if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            check.Skip(ErrText("no private network namespace here (unshare)"));
        // A new namespace starts with its loopback down, and 127.x addresses are unusable until it
        // is up.
        if (!SetLinkUp("lo")) check.Skip(ErrText("cannot bring lo up in the namespace"));
        body(check);
        WriteAll(fds[1], check.Failures());
        ::_exit(check.Failures().empty() ? kExitPassed : kExitFailed);
    }
    ::close(fds[1]);
    // Reading comes before waitpid: a report larger than the pipe holds would otherwise block the
    // child in write and the parent in its wait. End of file arrives once the child is gone, as
    // the parent has closed its own write end above.
    std::string message;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitPassed)
        return {ChildOutcome::Passed, message};
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitSkipped)
        return {ChildOutcome::Skipped, message};
    // The alarm ends up here too. Failures gathered before the signal are lost, since they are
    // written just once, after the body returns.
    if (WIFSIGNALED(status))
        message += "child killed by signal " + std::to_string(WTERMSIG(status));
    return {ChildOutcome::Failed, message};
}

bool SetLinkUp(const char* name) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
        ok = ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    }
    // close may change errno, and callers report the ioctl's error.
    const int err = errno;
    ::close(s);
    errno = err;
    return ok;
}

bool SetIpv4(const char* name, std::uint32_t ip, std::uint32_t mask) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(ip);
    std::memcpy(&ifr.ifr_addr, &sa, sizeof sa);
    bool ok = ::ioctl(s, SIOCSIFADDR, &ifr) == 0;
    if (ok) {
        sa.sin_addr.s_addr = htonl(mask);
        std::memcpy(&ifr.ifr_netmask, &sa, sizeof sa);
        ok = ::ioctl(s, SIOCSIFNETMASK, &ifr) == 0;
    }
    const int err = errno;
    ::close(s);
    errno = err;
    return ok;
}

bool CreateVethPair(const char* name, const char* peer) {
    LinkRequest req;
    req.Attr(IFLA_IFNAME, name, std::strlen(name) + 1);
    const std::size_t info = req.Begin(IFLA_LINKINFO);
    req.Attr(IFLA_INFO_KIND, "veth", 5);
    const std::size_t data = req.Begin(IFLA_INFO_DATA);
    const std::size_t peerInfo = req.Begin(VETH_INFO_PEER);
    const ifinfomsg blank{};
    // The peer's attributes are preceded by an ifinfomsg of its own, so this must come before its
    // IFLA_IFNAME.
    req.Raw(&blank, sizeof blank);
    req.Attr(IFLA_IFNAME, peer, std::strlen(peer) + 1);
    req.End(peerInfo);
    req.End(data);
    req.End(info);
    nlmsghdr* h = req.Finish();

    const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s < 0) return false;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool ok = ::sendto(s, h, h->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                       sizeof kernel) == static_cast<ssize_t>(h->nlmsg_len);
    int err = errno;
    if (ok) {
        alignas(nlmsghdr) unsigned char reply[1024];
        const ssize_t n = ::recv(s, reply, sizeof reply, 0);
        err = errno;
        ok = false;
        if (n >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) {
            const auto* rh = reinterpret_cast<const nlmsghdr*>(reply);
            const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(rh));
            ok = rh->nlmsg_type == NLMSG_ERROR && e->error == 0;
            // The reply holds a negated errno, so -EEXIST becomes EEXIST; zero is the
            // acknowledgement that NLM_F_ACK asked for.
            err = ok ? 0 : -e->error;
        }
    }
    ::close(s);
    errno = err;
    return ok;
}

void MakeVethPair(ChildCheck& check) {
    if (!CreateVethPair("va", "vb")) check.Skip(ErrText("cannot create a veth pair"));
    // The chain stops at the first failure, so errno still describes that step when the skip text
    // is built.
    const bool ok = SetIpv4("va", 0x0A000001, 0xFFFFFF00) &&
                    SetIpv4("vb", 0x0A000002, 0xFFFFFF00) && SetLinkUp("va") && SetLinkUp("vb");
    if (!ok) check.Skip(ErrText("cannot set up the veth pair"));
}

}  // namespace vx::test
