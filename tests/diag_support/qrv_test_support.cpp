/*
 * Gives the diagnose server tests a message encoder and decoder, UDP peers on the loopback address
 * and control over server processes. A test builds a Msg with Make, Encode adds length and
 * checksum, and a UdpPeer sends the bytes; Recv decodes a reply but keeps its raw bytes too, and
 * the RecvUntil methods collect several. StartDaemon runs a program, waits for its foreground
 * process to end, then finds the background one by parent and executable and hands it to a
 * Process, whose Stop kills and reaps it.
 */
#include "qrv_test_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace qrvtest {

// CRC-32C worked out bit by bit, without a table. 0x82F63B78 is the polynomial in reflected form,
// which is why the low bit is tested and the value shifts right. It starts at all ones and is
// inverted at the end, so empty input gives 0.
uint32_t Crc32cBitwise(const uint8_t *data, size_t len) {
    uint32_t crc = 0xFFFFFFFFU;
    for (size_t i = 0; i < len; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++) {
            crc = (crc & 1U) ? (crc >> 1) ^ 0x82F63B78U : crc >> 1;
        }
    }
    return ~crc;
}

namespace {

// Low byte first: 0x1234 is stored as 34 12. There is no bounds check, so the offset must lie
// inside the header.
void Put16(std::vector<uint8_t> &w, size_t at, uint16_t v) {
    w[at] = static_cast<uint8_t>(v);
    w[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t> &w, size_t at, uint32_t v) {
    // A buffer too short for the field is left unchanged.
    if (w.size() < at + 4) {
        return;
    }
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    std::memcpy(w.data() + at, b, 4);
}

// The casts come before the shifts because a byte is promoted to signed int, where a value of 128
// or more shifted by 24 would not fit. The caller must have checked the length.
uint32_t Get32(const std::vector<uint8_t> &w, size_t at) {
    return static_cast<uint32_t>(w[at]) | static_cast<uint32_t>(w[at + 1]) << 8 |
           static_cast<uint32_t>(w[at + 2]) << 16 | static_cast<uint32_t>(w[at + 3]) << 24;
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

std::vector<uint8_t> Msg::Encode() const {
    std::vector<uint8_t> w(24 + data.size(), 0);
    w[0] = type;
    w[1] = option;
    w[2] = version;
    w[3] = unused;
    // A dataLen set by the test is sent as given, so a message can announce a length that differs
    // from its payload.
    Put16(w, 4, dataLen.value_or(static_cast<uint16_t>(data.size())));
    Put16(w, 6, headLen);
    Put32(w, 8, clientid);
    Put32(w, 12, agentid);
    Put32(w, 16, magic);
    std::memcpy(w.data() + 24, data.data(), data.size());
    // Must come last: the checksum covers header and payload, with its own four bytes still zero
    // from the buffer's initialisation.
    Put32(w, 20, crc.value_or(Crc32cBitwise(w.data(), w.size())));
    return w;
}

// Gives nothing for less than a full header, but accepts a wrong length or checksum and reports it
// through crcOk. For 30 bytes that announce a payload of 10, data gets the 6 bytes present and
// crcOk is false.
std::optional<Msg> Msg::Decode(const std::vector<uint8_t> &wire, bool *crcOk) {
    if (wire.size() < 24) {
        return std::nullopt;
    }
    Msg m;
    m.type = wire[0];
    m.option = wire[1];
    m.version = wire[2];
    m.unused = wire[3];
    uint16_t len = static_cast<uint16_t>(wire[4] | wire[5] << 8);
    m.dataLen = len;
    m.headLen = static_cast<uint16_t>(wire[6] | wire[7] << 8);
    m.clientid = Get32(wire, 8);
    m.agentid = Get32(wire, 12);
    m.magic = Get32(wire, 16);
    // Stored as a set value, so encoding a decoded message again sends the received checksum, not
    // a new one.
    m.crc = Get32(wire, 20);
    size_t avail = wire.size() - 24;
    m.data.assign(reinterpret_cast<const char *>(wire.data()) + 24, std::min<size_t>(avail, len));
    if (crcOk != nullptr) {
        std::vector<uint8_t> copy(wire);
        // The sender computed the checksum with this field at zero, so it is cleared in a copy
        // before computing it again.
        Put32(copy, 20, 0);
        *crcOk = wire.size() == 24U + len && Crc32cBitwise(copy.data(), copy.size()) == *m.crc;
    }
    return m;
}

// Stops at the first zero byte, so a payload sent with its terminator compares equal to plain
// text.
std::string Msg::Text() const {
    return std::string(data.c_str());
}

Msg Make(uint8_t type, uint8_t option, uint32_t clientid, uint32_t agentid, std::string data) {
    Msg m;
    m.type = type;
    m.option = option;
    m.clientid = clientid;
    m.agentid = agentid;
    m.data = std::move(data);
    return m;
}

// Each word is followed by a zero byte, the last one too: attach and 100 give 7 + 4 = 11 bytes. No
// words give an empty payload.
std::string Words(const std::vector<std::string> &words) {
    std::string s;
    for (const auto &w : words) {
        s += w;
        s.push_back('\0');
    }
    return s;
}

UdpPeer::UdpPeer(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(port);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
        // A constructor can't return an error, so a failed bind is recorded as a test failure and
        // the object stays without a port.
        ADD_FAILURE() << "cannot bind 127.0.0.1:" << port << ": " << strerror(errno);
        return;
    }
    // With port 0 the kernel picks the port, so it is read back here.
    socklen_t len = sizeof(a);
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
}

UdpPeer::~UdpPeer() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

void UdpPeer::SendRaw(const std::vector<uint8_t> &bytes, uint16_t toPort) const {
    sockaddr_in a = Loopback(toPort);
    ssize_t n = sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof(a));
    EXPECT_EQ(n, static_cast<ssize_t>(bytes.size())) << strerror(errno);
}

// Gives nothing on a timeout or an error. A datagram too short to decode is still returned, with
// its raw bytes in wire and msg left at its defaults.
std::optional<Received> UdpPeer::Recv(int timeoutMs) const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> buf(4096);
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&from), &len);
    if (n < 0) {
        return std::nullopt;
    }
    buf.resize(static_cast<size_t>(n));
    Received r;
    r.wire = buf;
    r.fromPort = ntohs(from.sin_port);
    auto m = Msg::Decode(buf, &r.crcOk);
    if (m) {
        r.msg = *m;
    }
    return r;
}

// The first wait has its own limit, as the first answer may take longer. After that quietMs starts
// afresh with each message, so the total time has no bound.
std::vector<Received> UdpPeer::RecvUntilQuiet(int quietMs, int firstTimeoutMs) const {
    std::vector<Received> out;
    auto r = Recv(firstTimeoutMs);
    while (r) {
        out.push_back(*r);
        r = Recv(quietMs);
    }
    return out;
}

std::vector<Received> UdpPeer::RecvUntilCmdDone(int timeoutMs) const {
    std::vector<Received> out;
    // One deadline covers the whole exchange: each wait gets only what is left, so a stream of
    // other messages can't extend it. On a timeout the messages received so far are returned.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        auto r = Recv(static_cast<int>(left.count()));
        if (!r) {
            break;
        }
        out.push_back(*r);
        if (r->msg.type == 1 && r->msg.option == 2) {
            break;
        }
    }
    return out;
}

std::vector<std::string> Texts(const std::vector<Received> &msgs) {
    std::vector<std::string> t;
    for (const auto &r : msgs) {
        if (r.msg.type == 2) {
            t.push_back(r.msg.Text());
        }
    }
    return t;
}

// Tries the bind itself and lets go at once, so the answer holds for that moment only.
bool PortFree(uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(port);
    bool free = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
    close(fd);
    return free;
}

bool WaitServerAnswers(uint16_t port, int timeoutMs) {
    constexpr uint8_t kLogin = 0, kClientLogout = 2, kLogoutAck = 7;
    UdpPeer probe;
    // A logout is answered even when the sender isn't logged in, and unlike a login it takes up no
    // client entry, so probing leaves the tables as the test expects them.
    const std::vector<uint8_t> logout = Make(kLogin, kClientLogout).Encode();
    sockaddr_in to = Loopback(port);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        // Until the server binds, the send may fail with the refusal of the one before: try again.
        (void)sendto(probe.Fd(), logout.data(), logout.size(), 0, reinterpret_cast<sockaddr *>(&to),
                     sizeof(to));
        auto r = probe.Recv(100);
        if (r && r->fromPort == port && r->msg.type == kLogin && r->msg.option == kLogoutAck) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a refusal returns at once
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

bool Process::Start(const std::vector<std::string> &argv, int outFd) {
    // The pointers refer to the caller's strings and are collected before the fork, so the child
    // has nothing to allocate before execv.
    std::vector<char *> args;
    for (const auto &a : argv) {
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        if (outFd >= 0) {
            dup2(outFd, STDOUT_FILENO);
        }
        execv(args[0], args.data());
        // Leaves without running the test program's exit handlers or flushing its copied buffers.
        // Start has already returned true in the parent, so a failed execv shows up as exit status
        // 127.
        _exit(127);
    }
    pid_ = pid;
    return true;
}

void Process::Stop() {
    // Also keeps -1 away from kill, which would take it as every process it may signal.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGKILL);
    int status = 0;
    // Reaps the process so that no zombie stays behind. This works for an adopted daemon too,
    // because StartDaemon has made it a child of this process.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool Process::Running() const {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    // With WNOHANG, 0 means the child exists and hasn't ended; an ended child or an error counts
    // as not running.
    return waitpid(pid_, &status, WNOHANG) == 0;
}

namespace {

std::string ExeOf(pid_t pid) {
    char buf[PATH_MAX] = {0};
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink adds no terminator, so the string is cut to the returned length. A process that has
    // gone gives an empty string, which matches no path.
    ssize_t n = readlink(link.c_str(), buf, sizeof(buf) - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

pid_t ParentOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from the last one. For "42 (a b) S 7" the rest is "S 7" and the parent is
    // 7.
    size_t close = all.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream rest(all.substr(close + 2));
    std::string state;
    pid_t ppid = -1;
    rest >> state >> ppid;
    return ppid;
}

}  // namespace

bool StartDaemon(const std::string &path, Process &daemon, int *parentStatus) {
    return StartDaemon({path}, path, daemon, parentStatus, nullptr);
}

bool StartDaemon(const std::vector<std::string> &argv, const std::string &path, Process &daemon,
                 int *parentStatus, std::string *output, int waitMs) {
    char real[PATH_MAX] = {0};
    // The exe link in /proc shows the resolved path, so symbolic links in the given path are
    // resolved before the two are compared.
    if (realpath(path.c_str(), real) == nullptr) {
        return false;
    }
    // Makes orphaned descendants children of this process instead of init's. It has to be set
    // before the start, or the daemon could be re-parented elsewhere and not be found.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int pipeFd[2] = {-1, -1};
    if (output != nullptr && pipe(pipeFd) != 0) {
        return false;
    }
    Process parent;
    if (!parent.Start(argv, pipeFd[1])) {
        return false;
    }
    if (pipeFd[1] >= 0) {
        // While this process held a write end of its own, the read below would not see the end of
        // the output.
        close(pipeFd[1]);
        // The daemon closes its copy at start-up, so this ends when the foreground process has gone.
        char buf[256];
        ssize_t n;
        while ((n = read(pipeFd[0], buf, sizeof(buf))) > 0) {
            output->append(buf, static_cast<size_t>(n));
        }
        close(pipeFd[0]);
    }
    int status = 0;
    pid_t ppid = parent.Pid();
    waitpid(ppid, &status, 0);
    // The process has been reaped and its number may be used again, so parent must no longer refer
    // to it.
    parent.Adopt(-1);
    if (parentStatus != nullptr) {
        *parentStatus = status;
    }
    // The background child is re-parented to this process once its parent has gone.
    for (int waited = 0; waited == 0 || waited < waitMs; waited += 10) {
        DIR *d = opendir("/proc");
        struct dirent *e;
        while (d != nullptr && (e = readdir(d)) != nullptr) {
            pid_t pid = static_cast<pid_t>(atoi(e->d_name));
            // Names in /proc that aren't numbers become 0 and drop out. Both the parent and the
            // executable must match, so neither a server started by someone else nor another child
            // of this process is taken for the daemon.
            if (pid > 0 && pid != ppid && ParentOf(pid) == getpid() && ExeOf(pid) == real) {
                closedir(d);
                daemon.Adopt(pid);
                return true;
            }
        }
        if (d != nullptr) {
            closedir(d);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The name includes its colon, as in "Uid:". Leading blanks are dropped and the tabs between
// values are kept. A field without a value and a field that isn't there both give an empty string.
std::string ProcStatusField(pid_t pid, const std::string &name) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind(name, 0) == 0) {
            std::string v = line.substr(name.size());
            size_t b = v.find_first_not_of(" \t");
            return b == std::string::npos ? std::string() : v.substr(b);
        }
    }
    return {};
}

}  // namespace qrvtest
