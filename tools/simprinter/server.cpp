// The simulated printer's loop over its LAN ports and pseudo-terminals.
#include "tools/simprinter/server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/jsonparse.h"
#include "platform/sim/rootfiles.h"
#include "tools/qxmachine/sha256.h"

namespace simprinter {

bool ParseConfig(const std::string& text, Config& config, std::string& why) {
    try {
        return ParseConfig(qx::core::ParseJsonText(text, "the configuration", kMaxConfigDepth), config, why);
    } catch (const qx::core::InputError& e) {
        return why = e.what(), false;
    }
}

bool ParseConfig(const nlohmann::json& j, Config& config, std::string& why) {
    if (!j.is_object()) return why = "the configuration is not a JSON object", false;
    auto hexField = [&](const char* key, size_t size, Bytes& out) {
        if (!j.contains(key)) return true;
        Bytes b;
        if (!j[key].is_string() || !FromHex(j[key].get<std::string>(), b) || b.size() != size)
            return why = std::string("\"") + key + "\" must be " + std::to_string(size) + " bytes of hex", false;
        out = b;
        return true;
    };
    if (!hexField("settings", kSettingsPayload, config.state.settings)) return false;
    if (!hexField("version", kVersionPayload, config.state.version)) return false;
    if (!hexField("serial", kSerialPayload, config.state.serial)) return false;
    if (!hexField("parallel", kParallelPayload, config.state.parallel)) return false;
    if (j.contains("refuse")) {
        if (!j["refuse"].is_array()) return why = "\"refuse\" must be a list", false;
        for (const auto& r : j["refuse"]) {
            std::string name = r.is_string() ? r.get<std::string>() : "";
            if (name == "lan-send") config.refuseSend = true;
            else if (name == "lan-recv") config.refuseRecv = true;
            else return why = "\"refuse\" takes lan-send or lan-recv", false;
        }
    }
    if (j.contains("rules")) {
        if (!j["rules"].is_array()) return why = "\"rules\" must be a list", false;
        for (const auto& r : j["rules"]) {
            Rule rule;
            if (!r.is_object() || !r.contains("on") || !r["on"].is_string() || !r.contains("do"))
                return why = "a rule needs \"on\" and \"do\": " + r.dump(), false;
            rule.on = CommandFromName(r["on"].get<std::string>());
            if (rule.on == Command::None) return why = "a rule names an unknown command: " + r.dump(), false;
            if (r.contains("nth")) {
                if (!r["nth"].is_number_integer() || r["nth"].get<int>() < 1)
                    return why = "\"nth\" counts from 1: " + r.dump(), false;
                rule.nth = r["nth"].get<int>();
            }
            const auto& d = r["do"];
            bool ok = true;
            if (d.is_string() && d.get<std::string>() == "silent") {
                rule.action.kind = Action::Kind::Silent;
            } else if (d.is_object() && d.size() == 1) {
                const std::string key = d.begin().key();
                const auto& v = d.begin().value();
                if (key == "reply") {
                    rule.action.kind = Action::Kind::Reply;
                    ok = v.is_string() && FromHex(v.get<std::string>(), rule.action.reply);
                } else if (key == "short" || key == "close" || key == "delay") {
                    rule.action.kind = key == "short"   ? Action::Kind::Short
                                       : key == "close" ? Action::Kind::Close
                                                        : Action::Kind::Delay;
                    ok = v.is_number_integer() && v.get<int>() >= 0;
                    if (ok) rule.action.count = v.get<int>();
                } else {
                    ok = false;
                }
            } else {
                ok = false;
            }
            if (!ok) return why = "a rule has an unknown action: " + r.dump(), false;
            config.rules.push_back(rule);
        }
    }
    return true;
}

namespace {

using Clock = std::chrono::steady_clock;

struct Link {
    std::string name;
    std::string path;  // a pseudo-terminal's
    int fd = -1;
    int heldSlave = -1;  // ptys: the slave kept open, read for the line settings
    Bytes input;
    std::string lineState;
    std::chrono::steady_clock::time_point lastInput{};
};

struct Pending {
    Clock::time_point due;
    std::string link;
    Bytes bytes;
    bool closeAfter = false;
};

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

class Server {
public:
    explicit Server(const Options& o) : o_(o), state_(o.config.state), start_(Clock::now()) {}

    ~Server() {
        // The links made at the start go while their terminals are still
        // held (so no other run can have the same terminal yet); a link that
        // points elsewhere now, or anything else standing there, stays.
        std::error_code ec;
        for (const auto& [link, terminal] : madeLinks_)
            if (std::filesystem::read_symlink(link, ec) == terminal && !ec) std::filesystem::remove(link, ec);
        for (Link& l : links_) CloseLink(l, false);
        for (int fd : {sendListener_, recvListener_})
            if (fd >= 0) ::close(fd);
    }

    bool Start(std::string& why) {
        if (!o_.lanAddress.empty()) {
            if (!o_.config.refuseSend && (sendListener_ = Listen(1024, why)) < 0) return false;
            if (!o_.config.refuseRecv && (recvListener_ = Listen(1025, why)) < 0) return false;
        }
        if (!o_.comLink.empty() && !MakePty("com", o_.comLink, why)) return false;
        if (!o_.lptLink.empty() && !MakePty("lpt", o_.lptLink, why)) return false;
        return true;
    }

    // The ports opened, once the log is there.
    void LogOpened() {
        for (const Link& l : links_) Log({{"event", "open"}, {"link", l.name}, {"path", l.path}});
    }

    // Serves until `stop` is set, or a write of the log or the byte record
    // fails (Failed).
    void Run(const std::atomic<bool>& stop) {
        stop_ = &stop;
        while (!stop && !Failed()) {
            std::vector<pollfd> fds;
            for (int fd : {sendListener_, recvListener_})
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
            for (Link& l : links_) fds.push_back({l.fd, POLLIN, 0});
            int n = ::poll(fds.data(), fds.size(), 10);
            if (n < 0 && errno != EINTR) break;
            for (const pollfd& p : fds) {
                if (!p.revents || Failed()) continue;
                if (p.fd == sendListener_) Accept(sendListener_, "lan-send");
                else if (p.fd == recvListener_) Accept(recvListener_, "lan-recv");
                else if (Link* l = LinkByFd(p.fd)) ReadLink(*l);
            }
            EndQuietFrames();
            std::erase_if(links_, [](const Link& l) { return l.fd < 0; });
            WatchLines();
            SendDue();
        }
    }

    // The output whose write failed first (its descriptor), and errno; the
    // server has stopped serving since.
    bool Failed() const { return failedFd_ >= 0; }
    int FailedFd() const { return failedFd_; }
    int FailedError() const { return failedError_; }

private:
    long long Ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }

    void Log(nlohmann::json entry) {
        entry["t"] = Ms();
        const std::string line = entry.dump() + "\n";
        Append(o_.logFd, line.data(), line.size());
    }

    // Writes into the log or the byte record, as every output is written
    // (the write hook included). The first failure stops the server; nothing
    // is written after it.
    // A regular file the run emptied or made is cut back to the end of its
    // last whole write, so that it holds whole lines and chunks only (a
    // full disk can take a write in part).
    void Append(int fd, const void* data, size_t size) {
        if (Failed()) return;
        off_t& whole = whole_[fd];
        if (const int err = qx::sim::WriteAll(fd, data, size)) {
            failedFd_ = fd;
            failedError_ = err;
            if ((fd == o_.logFd && o_.cutLog) || (fd == o_.inBytesFd && o_.cutInBytes)) {
                int cut;
                do cut = ::ftruncate(fd, whole);
                while (cut != 0 && errno == EINTR);
            }
            return;
        }
        whole += static_cast<off_t>(size);
    }

    int Listen(int port, std::string& why) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, o_.lanAddress.c_str(), &a.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
            why = "cannot listen on " + o_.lanAddress + ":" + std::to_string(port) + ": " + std::strerror(errno);
            ::close(fd);
            return -1;
        }
        return fd;
    }

    bool MakePty(const std::string& name, const std::string& linkPath, std::string& why) {
        int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            why = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
            return false;
        }
        std::string slavePath = ::ptsname(master);
        int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The lock on the terminal marks it as a live simulator's port.
        ::flock(slave, LOCK_EX | LOCK_NB);
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        // Only an old link is replaced: a file or folder at LINK is someone's
        // data and stays.
        std::error_code ec;
        const auto standing = std::filesystem::symlink_status(linkPath, ec);
        if (std::filesystem::exists(standing) && !std::filesystem::is_symlink(standing)) {
            why = "cannot make the link " + linkPath + ": something that is not a link is there";
            return false;
        }
        if (std::string held = HeldTerminal(linkPath); !held.empty()) {
            why = "cannot make the link " + linkPath + ": another simulator serves it (" + held + ")";
            return false;
        }
        std::filesystem::remove(linkPath, ec);
        std::filesystem::create_symlink(slavePath, linkPath, ec);
        if (ec) {
            why = "cannot make the link " + linkPath + ": " + ec.message();
            return false;
        }
        madeLinks_.emplace_back(linkPath, slavePath);
        SetNonBlocking(master);
        Link l;
        l.name = name;
        l.fd = master;
        l.heldSlave = slave;
        l.lineState = LineState(slave).dump();
        l.path = slavePath;
        links_.push_back(l);
        return true;
    }

    // The terminal a link points at when a live simulator holds it (its
    // lock is taken), else empty: a link left by a run that is gone, or to
    // anything else, may be replaced.
    static std::string HeldTerminal(const std::string& linkPath) {
        std::error_code ec;
        const std::string terminal = std::filesystem::read_symlink(linkPath, ec).string();
        if (ec || terminal.rfind("/dev/pts/", 0) != 0) return {};
        int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return {};
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return held ? terminal : std::string();
    }

    static nlohmann::json LineState(int slave) {
        termios t{};
        ::tcgetattr(slave, &t);
        static const std::pair<speed_t, int> speeds[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},
                                                         {B9600, 9600},   {B19200, 19200}, {B38400, 38400},
                                                         {B57600, 57600}, {B115200, 115200}};
        int baud = 0;
        for (auto [s, b] : speeds)
            if (cfgetospeed(&t) == s) baud = b;
        const char* parity = !(t.c_cflag & PARENB) ? "none" : (t.c_cflag & PARODD) ? "odd" : "even";
        return {{"event", "line"}, {"baud", baud}, {"bits", (t.c_cflag & CSIZE) == CS7 ? 7 : 8},
                {"parity", parity}, {"stop", (t.c_cflag & CSTOPB) ? 2 : 1}};
    }

    void WatchLines() {
        for (Link& l : links_) {
            if (l.heldSlave < 0) continue;
            nlohmann::json now = LineState(l.heldSlave);
            if (now.dump() == l.lineState) continue;
            l.lineState = now.dump();
            now["link"] = l.name;
            Log(now);
        }
    }

    void Accept(int listener, const std::string& name) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        // One connection per port: a new one replaces the old, once every
        // byte the old one received is read and handled.
        if (Link* old = LinkByName(name)) {
            while (old->fd >= 0 && !Failed() && ReadLink(*old)) {
            }
            // A firmware frame waiting for its link's silence is whole now:
            // nothing more comes on a link being replaced.
            if (!Failed()) EndFrame(*old);
            CloseLink(*old, true);
        }
        Link l;
        l.name = name;
        l.fd = fd;
        links_.push_back(l);
        Log({{"event", "accept"}, {"link", name}});
    }

    Link* LinkByFd(int fd) {
        for (Link& l : links_)
            if (l.fd == fd) return &l;
        return nullptr;
    }
    Link* LinkByName(const std::string& name) {
        for (Link& l : links_)
            if (l.fd >= 0 && l.name == name) return &l;
        return nullptr;
    }

    void CloseLink(Link& l, bool log) {
        if (l.fd < 0) return;
        ::close(l.fd);
        if (l.heldSlave >= 0) ::close(l.heldSlave);
        l.fd = l.heldSlave = -1;
        if (log) Log({{"event", "close"}, {"link", l.name}});
    }

    // Reads what the link holds, without waiting, and handles it; whether
    // it read any bytes.
    bool ReadLink(Link& l) {
        uint8_t buf[4096];
        ssize_t n = 0;
        do n = ::read(l.fd, buf, sizeof buf);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EIO)) return false;
        if (n <= 0) {
            // The peer is gone: a firmware frame waiting for its silence is
            // whole, as nothing more comes.
            if (n == 0 && !Failed()) EndFrame(l);
            CloseLink(l, true);
            return false;
        }
        Log({{"link", l.name}, {"dir", "in"}, {"hex", Hex(buf, static_cast<size_t>(n))}});
        if (o_.inBytesFd >= 0) Append(o_.inBytesFd, buf, static_cast<size_t>(n));
        if (Failed()) return false;
        l.input.insert(l.input.end(), buf, buf + n);
        l.lastInput = Clock::now();
        for (;;) {
            Parsed p = ParseCommand(l.input);
            if (p.command == Command::None) break;
            Bytes command(l.input.begin(), l.input.begin() + static_cast<long>(p.length));
            l.input.erase(l.input.begin(), l.input.begin() + static_cast<long>(p.length));
            std::string name = l.name;  // the link may close while answering
            Handle(name, p.command, command);
            if (!LinkByName(name) || Failed()) break;
        }
        return true;
    }

    // A firmware frame is whole once its link has been quiet long enough.
    void EndQuietFrames() {
        auto now = Clock::now();
        for (Link& l : links_)
            if (l.fd >= 0 && now - l.lastInput >= std::chrono::milliseconds(o_.fwQuietMs)) EndFrame(l);
    }

    // Handles the firmware frame the link holds, if any, as it stands.
    void EndFrame(Link& l) {
        if (l.input.empty() || l.input.front() != kFrameStart) return;
        Parsed p = ParseQuietFrame(l.input);
        Bytes frame;
        frame.swap(l.input);
        Handle(l.name, p.command, frame);
    }

    void Handle(const std::string& from, Command c, const Bytes& command) {
        if (c == Command::FirmwareFrame) {
            // A whole firmware file is logged by its size and digest.
            std::string_view file(reinterpret_cast<const char*>(command.data()) + 1, command.size() - 2);
            Log({{"cmd", CommandName(c)}, {"link", from}, {"size", file.size()}, {"sha256", qxmachine::Sha256Hex(file)}});
        } else {
            Log({{"cmd", CommandName(c)}, {"link", from}, {"hex", Hex(command)}});
        }
        if (Failed()) return;
        int seen = ++counts_[c];
        Bytes payload = Answer(state_, c, command);
        const Rule* rule = nullptr;
        for (const Rule& r : o_.config.rules)
            if (r.on == c && (r.nth == 0 || r.nth == seen)) rule = &r;
        if (rule && rule->action.kind == Action::Kind::Reply) payload = rule->action.reply;
        if (payload.empty() || (rule && rule->action.kind == Action::Kind::Silent)) return;

        // Where the answer goes: the link it came on, or on LAN the receive
        // connection (status 4, led by its header) or the send connection.
        std::string to = from;
        Bytes bytes = payload;
        if (from == "lan-send") {
            bool status4 = o_.lanMode == LanMode::Status4 ||
                           (o_.lanMode == LanMode::Auto && LinkByName("lan-recv") != nullptr);
            if (status4) {
                to = "lan-recv";
                // The tool reads a frame's acknowledgement raw, header included.
                if (c == Command::FirmwareFrame && !(rule && rule->action.kind == Action::Kind::Reply))
                    payload.assign(std::begin(kStatus4Ack), std::end(kStatus4Ack));
                bytes = Status4Frame(payload);
            }
        }
        Pending p{Clock::now(), to, bytes, false};
        if (rule) {
            switch (rule->action.kind) {
                case Action::Kind::Short:
                case Action::Kind::Close:
                    if (p.bytes.size() > static_cast<size_t>(rule->action.count)) p.bytes.resize(rule->action.count);
                    p.closeAfter = rule->action.kind == Action::Kind::Close;
                    break;
                case Action::Kind::Delay: p.due += std::chrono::milliseconds(rule->action.count); break;
                default: break;
            }
        }
        pending_.push_back(p);
        SendDue();
    }

    void SendDue() {
        auto now = Clock::now();
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            Link* l = LinkByName(it->link);
            if (!l) {
                Log({{"event", "no-link"}, {"link", it->link}, {"hex", Hex(it->bytes)}});
            } else {
                WriteAll(*l, it->bytes);
                if (it->closeAfter && l->heldSlave < 0) CloseLink(*l, true);
            }
            it = pending_.erase(it);
        }
    }

    void WriteAll(Link& l, const Bytes& bytes) {
        if (bytes.empty()) return;
        size_t done = 0;
        // A peer that reads nothing blocks the write until the run is ended.
        while (done < bytes.size() && !(stop_ && *stop_)) {
            ssize_t n = ::write(l.fd, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{l.fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else {
                break;
            }
        }
        Log({{"link", l.name}, {"dir", "out"}, {"hex", Hex(bytes.data(), done)}});
    }

    const Options& o_;
    PrinterState state_;
    Clock::time_point start_;
    int sendListener_ = -1, recvListener_ = -1;
    std::vector<Link> links_;
    std::vector<std::pair<std::string, std::string>> madeLinks_;  // the links this run made, and their terminals
    const std::atomic<bool>* stop_ = nullptr;
    std::vector<Pending> pending_;
    std::map<Command, int> counts_;
    int failedFd_ = -1, failedError_ = 0;
    std::map<int, off_t> whole_;  // each output's bytes written whole
};

}  // namespace

int Serve(const Options& options, const std::atomic<bool>& stop, std::string& why) {
    Options started = options;
    Server server(started);
    if (!server.Start(why)) return 1;
    if (started.start && !(why = started.start(started)).empty()) return 1;
    server.LogOpened();
    if (!server.Failed()) {
        // A ready line nobody can read (a full disk, a closed pipe) ends the
        // run before it serves: a caller waiting for it would wait forever.
        static constexpr char kReady[] = "{\"ready\":true}\n";
        std::cout.flush();
        if (std::fwrite(kReady, 1, sizeof kReady - 1, stdout) != sizeof kReady - 1 || std::fflush(stdout) != 0) {
            why = std::string("cannot write the ready line to standard output: ") + std::strerror(errno);
            return 1;
        }
        server.Run(stop);
    }
    if (!server.Failed()) return 0;
    why = options.writeFailure ? options.writeFailure(server.FailedFd(), server.FailedError())
                               : std::strerror(server.FailedError());
    return kWriteFailed;
}

}  // namespace simprinter
