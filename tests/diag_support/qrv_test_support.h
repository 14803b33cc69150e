// Test face of the diagnose channel (independent of the code under test: its own header encoder and
// bitwise CRC-32C).
#ifndef QRV_TEST_SUPPORT_H
#define QRV_TEST_SUPPORT_H

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrvtest {

constexpr uint32_t kMagic = 0x46576798U;
constexpr uint16_t kServerPort = 6112;
// Bounds on waits for a daemon or an agent, generous for a loaded machine: they only cost time
// when something is broken.
constexpr int kReadyMs = 10000;  // to come up and answer
constexpr int kReplyMs = 5000;   // to answer one request

uint32_t Crc32cBitwise(const uint8_t *data, size_t len);

// One message as it travels; Encode writes the 24-byte little-endian header.
struct Msg {
    uint8_t type = 5;
    uint8_t option = 0;
    uint8_t version = 1;
    uint8_t unused = 0;
    uint16_t headLen = 24;
    uint32_t clientid = 0;
    uint32_t agentid = 0;
    uint32_t magic = kMagic;
    std::string data;
    std::optional<uint16_t> dataLen;  // defaults to data.size()
    std::optional<uint32_t> crc;      // defaults to the right CRC

    std::vector<uint8_t> Encode() const;
    static std::optional<Msg> Decode(const std::vector<uint8_t> &wire, bool *crcOk = nullptr);
    std::string Text() const;  // data up to its first NUL
};

Msg Make(uint8_t type, uint8_t option, uint32_t clientid = 0, uint32_t agentid = 0, std::string data = {});
// Command words, each ended by a NUL byte.
std::string Words(const std::vector<std::string> &words);

struct Received {
    std::vector<uint8_t> wire;
    Msg msg;
    bool crcOk = false;
    uint16_t fromPort = 0;
};

// A UDP socket on 127.0.0.1 (port 0: an ephemeral port).
class UdpPeer {
  public:
    explicit UdpPeer(uint16_t port = 0);
    ~UdpPeer();
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    uint16_t Port() const { return port_; }
    int Fd() const { return fd_; }
    void SendRaw(const std::vector<uint8_t> &bytes, uint16_t toPort) const;
    void Send(const Msg &msg, uint16_t toPort) const { SendRaw(msg.Encode(), toPort); }
    std::optional<Received> Recv(int timeoutMs) const;
    // Everything that arrives until nothing more comes for quietMs.
    std::vector<Received> RecvUntilQuiet(int quietMs, int firstTimeoutMs = 1000) const;
    // Messages until (and including) a command done (type 1 option 2), or the time-out.
    std::vector<Received> RecvUntilCmdDone(int timeoutMs) const;

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Texts of the data messages (type 2) in order.
std::vector<std::string> Texts(const std::vector<Received> &msgs);

// Syslog lines written by the code under test in this process ("[LEVEL]text\n").
std::vector<std::string> LogLines();
void ClearLog();
std::string LastSyslogFormat();
bool LogContains(const std::string &part);

bool PortFree(uint16_t port);
// Waits until a server on the port answers: a logout of client 0 is acknowledged and changes
// nothing, so the probe leaves the server as it found it. Binding the port is not enough: the
// server may not be receiving yet, or the port may belong to someone else.
bool WaitServerAnswers(uint16_t port, int timeoutMs);

// A child process started by the test and killed when the object goes.
class Process {
  public:
    Process() = default;
    ~Process() { Stop(); }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    // With outFd >= 0 the child's standard output goes there.
    bool Start(const std::vector<std::string> &argv, int outFd = -1);
    void Adopt(pid_t pid) { pid_ = pid; }
    void Stop();
    pid_t Pid() const { return pid_; }
    bool Running() const;

  private:
    pid_t pid_ = -1;
};

// Starts the daemon binary and adopts the background process it leaves (the test process is made
// a child subreaper, so the daemon is re-parented to it). Returns false when it did not come up.
bool StartDaemon(const std::string &path, Process &daemon, int *parentStatus = nullptr);
// The same through a command line that ends by exec'ing path (setpriv ... path); what the foreground
// process printed on its standard output goes to *output. The background process is looked for for
// waitMs; with 0 only once, when the foreground process has gone (its children are this process's
// then).
bool StartDaemon(const std::vector<std::string> &argv, const std::string &path, Process &daemon,
                 int *parentStatus, std::string *output, int waitMs = 3000);

// Process status field ("Uid:", "Gid:", "Groups:") of /proc/<pid>/status, without the name.
std::string ProcStatusField(pid_t pid, const std::string &name);

}  // namespace qrvtest

#endif
