/*
 * Reads and changes the kernel's IPv4 neighbour table with netlink messages. Each request gets a
 * socket of its own and a sequence number, and the answers are matched by that number: a dump runs
 * until NLMSG_DONE, a change until its acknowledgement. Request builds the outgoing bytes, Netlink
 * carries them, and ParseNeighbourDump turns dump datagrams into entries. Addresses are in host
 * order for callers and in network order inside messages.
 */
#include "platform/Neighbours.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx {

namespace {

// The error field of a netlink error message as an errno value: a negated errno as the
// kernel sends it, anything else (a positive number, INT_MIN) is a protocol fault.
int NetlinkErrno(int field) {
    constexpr int kMaxErrno = 4095;
    // The range is tested before the sign is turned, since negating INT_MIN would overflow. A
    // field of -2 gives 2, while 5 and 0 both give EPROTO.
    return field < 0 && field >= -kMaxErrno ? -field : EPROTO;
}

}  // namespace

bool NeighbourEntry::Permanent() const {
    return (state & NUD_PERMANENT) != 0;
}

// Handles one datagram of a dump that may span several. Returning true with done still false means
// the buffer ended before NLMSG_DONE and the caller has to receive more. Entries appended before a
// fault stay in out.
bool ParseNeighbourDump(const void* data, std::size_t len, std::uint32_t seq,
                        std::vector<NeighbourEntry>& out, bool& done) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = len;
    while (left >= sizeof(nlmsghdr)) {
        nlmsghdr h;
        // Copied out because data comes with no promise of alignment.
        std::memcpy(&h, p, sizeof h);
        // The lower bound also keeps the loop moving: a length of 0 would give a step of 0 and
        // never end. The upper bound keeps later reads inside the buffer.
        if (h.nlmsg_len < sizeof h || h.nlmsg_len > left) {
            errno = EBADMSG;
            return false;
        }
        const std::uint8_t* payload = p + NLMSG_HDRLEN;
        const std::size_t payloadLen = h.nlmsg_len >= NLMSG_HDRLEN ? h.nlmsg_len - NLMSG_HDRLEN : 0;

        // A message with another sequence number is stepped over, but only after its length has
        // passed the check above.
        if (h.nlmsg_seq == seq) {
            if (h.nlmsg_type == NLMSG_DONE) {
                done = true;
                return true;
            }
            if (h.nlmsg_type == NLMSG_ERROR) {
                nlmsgerr e;
                if (payloadLen < sizeof e) {
                    errno = EBADMSG;
                    return false;
                }
                std::memcpy(&e, payload, sizeof e);
                errno = NetlinkErrno(e.error);
                return false;
            }
            if (h.nlmsg_type == RTM_NEWNEIGH) {
                ndmsg nd;
                if (payloadLen < sizeof nd) {
                    errno = EBADMSG;
                    return false;
                }
                std::memcpy(&nd, payload, sizeof nd);
                NeighbourEntry entry;
                bool haveDst = false;
                const std::size_t head = NLMSG_ALIGN(sizeof nd);
                // The attributes start after the aligned family message; min keeps the pointer
                // inside a payload that ends before that point.
                const std::uint8_t* a = payload + std::min(head, payloadLen);
                std::size_t attrLeft = payloadLen > head ? payloadLen - head : 0;
                while (attrLeft >= sizeof(rtattr)) {
                    rtattr attr;
                    std::memcpy(&attr, a, sizeof attr);
                    if (attr.rta_len < sizeof attr || attr.rta_len > attrLeft) {
                        errno = EBADMSG;
                        return false;
                    }
                    const std::uint8_t* value = a + RTA_LENGTH(0);
                    const std::size_t valueLen = attr.rta_len - RTA_LENGTH(0);
                    // An attribute of another type or size is ignored rather than treated as an
                    // error, so a link-layer address of a different length leaves hasMac false.
                    if (attr.rta_type == NDA_DST && valueLen == 4) {
                        std::uint32_t ip;
                        std::memcpy(&ip, value, 4);
                        entry.ip = ntohl(ip);
                        haveDst = true;
                    } else if (attr.rta_type == NDA_LLADDR && valueLen == entry.mac.size()) {
                        std::memcpy(entry.mac.data(), value, entry.mac.size());
                        entry.hasMac = true;
                    }
                    const std::size_t step = RTA_ALIGN(attr.rta_len);
                    // The last attribute may come without its padding: a length of 10 rounds up to
                    // 12 with only 10 bytes left. Stopping here keeps the unsigned attrLeft from
                    // wrapping round.
                    if (step >= attrLeft) break;
                    a += step;
                    attrLeft -= step;
                }
                // Decided only after all attributes are read, as the address may stand anywhere
                // among them. An entry of another family or without an IPv4 address is dropped.
                if (nd.ndm_family == AF_INET && haveDst) {
                    entry.ifindex = nd.ndm_ifindex;
                    entry.state = nd.ndm_state;
                    out.push_back(entry);
                }
            }
        }
        const std::size_t step = NLMSG_ALIGN(h.nlmsg_len);
        // As with attributes, a final message without padding ends the loop before left can wrap.
        if (step >= left) break;
        p += step;
        left -= step;
    }
    return true;
}

namespace {

// A request under construction: the header, the family message and its attributes.
class Request {
public:
    Request(std::uint16_t type, std::uint16_t flags, std::uint32_t seq) {
        std::memset(buf_, 0, sizeof buf_);
        nlmsghdr* h = Header();
        h->nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
        h->nlmsg_type = type;
        h->nlmsg_flags = flags;
        h->nlmsg_seq = seq;
    }
    nlmsghdr* Header() { return reinterpret_cast<nlmsghdr*>(buf_); }
    ndmsg* Body() { return static_cast<ndmsg*>(NLMSG_DATA(Header())); }
    // Appends one attribute at the aligned end of the message and moves nlmsg_len past it. The
    // header and ndmsg take 28 bytes; a 4-byte address adds 8, giving 36, and a 6-byte one has
    // rta_len 10 but takes 12, giving 48. Family fields are set through Body(), whose place does
    // not change.
    void AddAttr(std::uint16_t type, const void* data, std::size_t len) {
        nlmsghdr* h = Header();
        const std::size_t at = NLMSG_ALIGN(h->nlmsg_len);
        const std::size_t size = RTA_LENGTH(len);
        if (at + RTA_ALIGN(size) > sizeof buf_) return;  // the fixed requests always fit
        auto* attr = reinterpret_cast<rtattr*>(buf_ + at);
        attr->rta_type = type;
        attr->rta_len = static_cast<unsigned short>(size);
        std::memcpy(RTA_DATA(attr), data, len);
        h->nlmsg_len = static_cast<std::uint32_t>(at + RTA_ALIGN(size));
    }

private:
    // Aligned for the header, because the structures are written in place through casts.
    alignas(nlmsghdr) std::uint8_t buf_[128];
};

class Netlink {
public:
    ~Netlink() {
        // The destructor runs before the caller of a failed request can look at errno, so close
        // must not disturb it.
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
    }

    bool Open() {
        fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd_ < 0) return false;
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        // The port id stays 0, which lets the kernel assign one. After a failure the descriptor is
        // left to the destructor.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
        // The kernel always answers; the time-out only guards against a stuck socket.
        timeval tv{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return true;
    }

    std::uint32_t NextSeq() { return ++seq_; }

    bool Send(Request& req) {
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        nlmsghdr* h = req.Header();
        for (;;) {
            const ssize_t n = sendto(fd_, h, h->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                                     sizeof kernel);
            // A request counts as sent only when it went whole; a shorter count is reported as
            // EIO.
            if (n == static_cast<ssize_t>(h->nlmsg_len)) return true;
            if (n >= 0) {
                errno = EIO;
                return false;
            }
            if (errno != EINTR) return false;
        }
    }

    // One datagram from the kernel into buf_; its length, or -1.
    ssize_t Receive() {
        for (;;) {
            sockaddr_nl from{};
            iovec iov{buf_.data(), buf_.size()};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            const ssize_t n = recvmsg(fd_, &msg, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            // A cut datagram would lose entries or end inside a message, so it is an error and is
            // not parsed.
            if (msg.msg_flags & MSG_TRUNC) {
                errno = EMSGSIZE;
                return -1;
            }
            if (from.nl_pid != 0) continue;  // not from the kernel
            return n;
        }
    }

    // Waits for the acknowledgement of request seq.
    bool Ack(std::uint32_t seq) {
        for (;;) {
            const ssize_t n = Receive();
            if (n < 0) return false;
            const std::uint8_t* p = buf_.data();
            std::size_t left = static_cast<std::size_t>(n);
            while (left >= sizeof(nlmsghdr)) {
                nlmsghdr h;
                std::memcpy(&h, p, sizeof h);
                if (h.nlmsg_len < sizeof h || h.nlmsg_len > left) {
                    errno = EBADMSG;
                    return false;
                }
                if (h.nlmsg_seq == seq && h.nlmsg_type == NLMSG_ERROR) {
                    nlmsgerr e;
                    // Checked before the copy, so a short message cannot make it read beyond its
                    // own end.
                    if (h.nlmsg_len < NLMSG_LENGTH(sizeof e)) {
                        errno = EBADMSG;
                        return false;
                    }
                    std::memcpy(&e, p + NLMSG_HDRLEN, sizeof e);
                    if (e.error == 0) return true;
                    errno = NetlinkErrno(e.error);
                    return false;
                }
                const std::size_t step = NLMSG_ALIGN(h.nlmsg_len);
                if (step >= left) break;
                p += step;
                left -= step;
            }
        }
    }

    // Each datagram overwrites buf_, so it is parsed in full before the next Receive. out gathers
    // the entries across all of them.
    bool Dump(std::uint32_t seq, std::vector<NeighbourEntry>& out) {
        bool done = false;
        while (!done) {
            const ssize_t n = Receive();
            if (n < 0) return false;
            if (!ParseNeighbourDump(buf_.data(), static_cast<std::size_t>(n), seq, out, done))
                return false;
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint32_t seq_ = 0;
    // Room for the largest datagram a dump sends; on the heap, not on a thread's stack.
    std::vector<std::uint8_t> buf_ = std::vector<std::uint8_t>(65536);
};

}  // namespace

bool ReadNeighbours(std::vector<NeighbourEntry>& out) {
    out.clear();
    Netlink nl;
    if (!nl.Open()) return false;
    const std::uint32_t seq = nl.NextSeq();
    Request req(RTM_GETNEIGH, NLM_F_REQUEST | NLM_F_DUMP, seq);
    // Asks for IPv4 only; the parser checks the family of each entry again.
    req.Body()->ndm_family = AF_INET;
    if (!nl.Send(req)) return false;
    if (!nl.Dump(seq, out)) {
        // Drops the entries of an interrupted dump, so that a failure never hands over part of a
        // table.
        out.clear();
        return false;
    }
    return true;
}

bool AddStaticNeighbour(int ifindex, std::uint32_t ip, const MacAddress& mac) {
    Netlink nl;
    if (!nl.Open()) return false;
    const std::uint32_t seq = nl.NextSeq();
    // CREATE allows a new entry and REPLACE allows overwriting one, so the caller need not look
    // first. ACK asks for the answer that Ack waits for.
    Request req(RTM_NEWNEIGH, NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_REPLACE, seq);
    ndmsg* nd = req.Body();
    nd->ndm_family = AF_INET;
    nd->ndm_ifindex = ifindex;
    // A permanent entry needs no confirmation by ARP and does not age out.
    nd->ndm_state = NUD_PERMANENT;
    const std::uint32_t dst = htonl(ip);
    req.AddAttr(NDA_DST, &dst, sizeof dst);
    req.AddAttr(NDA_LLADDR, mac.data(), mac.size());
    return nl.Send(req) && nl.Ack(seq);
}

bool DeleteNeighbour(int ifindex, std::uint32_t ip) {
    Netlink nl;
    if (!nl.Open()) return false;
    const std::uint32_t seq = nl.NextSeq();
    // The interface and address are enough to name the entry, so neither state nor link-layer
    // address is sent.
    Request req(RTM_DELNEIGH, NLM_F_REQUEST | NLM_F_ACK, seq);
    ndmsg* nd = req.Body();
    nd->ndm_family = AF_INET;
    nd->ndm_ifindex = ifindex;
    const std::uint32_t dst = htonl(ip);
    req.AddAttr(NDA_DST, &dst, sizeof dst);
    return nl.Send(req) && nl.Ack(seq);
}

// Works from a copy of the table read beforehand, then deletes the matches one by one. A failure
// does not stop the rest: with three matches of which the second fails, deleted ends at 2 and the
// result is false with the second's errno.
bool DeleteNeighboursByMac(const MacAddress& mac, int* deleted) {
    if (deleted) *deleted = 0;
    std::vector<NeighbourEntry> table;
    if (!ReadNeighbours(table)) return false;
    bool ok = true;
    int firstError = 0;
    for (const NeighbourEntry& e : table) {
        // Without a link-layer address, mac holds just its initial value, so hasMac is tested
        // before comparing.
        if (!e.hasMac || e.mac != mac) continue;
        if (DeleteNeighbour(e.ifindex, e.ip)) {
            if (deleted) ++*deleted;
        } else if (ok) {
            ok = false;
            firstError = errno;
        }
    }
    // Later deletions may have changed errno, so the first failure's reason is put back.
    if (!ok) errno = firstError;
    return ok;
}

}  // namespace vx
