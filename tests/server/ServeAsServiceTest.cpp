// `contentserver serve` run as a service: its settings from a config file,
// the certificate reloaded on SIGHUP with connections open, and the systemd
// unit in deploy/.
#include "common/ServerProcess.h"
#include "server/HttpTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the built `contentserver serve` as a child process and judges it by its exit status, its
// output and the certificate it serves. The config tests write a settings file, then either run
// the program to its end to see a fault or hold it open in Launched and send it a request. The
// reload tests put new certificate files in place with Replace, signal the server through Reload,
// and compare the fingerprint a connection is shown with the fingerprints of the files. The last
// test hands an adjusted copy of the service unit to systemd's own checker.
extern char** environ;

namespace {

using namespace httptest;
namespace fs = std::filesystem;

std::string Binary() {
    return (ProjectBinDir() / "contentserver").string();
}

// Opening the stream this way truncates, so a second write to the same path replaces the whole
// content. Binary mode keeps "\r\n" in a test's text exactly as given.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The server started with these arguments alone, its output in a file,
// stopped with SIGTERM when it goes out of scope.
class Launched {
public:
    // The first argument must be the program's path, since posix_spawn does no PATH search. If the
    // spawn fails, pid stays -1 and the other methods treat the server as not running.
    explicit Launched(const std::vector<std::string>& arguments, const fs::path& output) : output(output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Descriptor 2 is duplicated from 1 after 1 is opened on the file, so both share one file
        // offset and standard error lands after standard output instead of overwriting it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        // The argument array must end in a null pointer. The other entries point into `arguments`,
        // which outlives the spawn call.
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Launched() {
        // A pid of -1 must not reach the calls below: kill would signal every process the user may
        // signal, and waitpid would wait for whichever child ended.
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        // Waiting after the signal reaps the child, so the process has ended before the destructor
        // returns and leaves no zombie.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    // True once it prints its listening line; false when it exits first.
    bool Listening() {
        // 2000 rounds of 10 ms give the server about 20 seconds. A failed spawn skips the loop and
        // returns false at once.
        for (int i = 0; i < 2000 && pid > 0; ++i) {
            if (ReadText(output).find("listening on https://") != std::string::npos) return true;
            int status = 0;
            // WNOHANG makes this a poll: it returns 0 while the child still runs and the pid once
            // it has exited and been reaped.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                // The child is reaped here, so its number may be given to another process;
                // clearing it keeps the destructor from signalling that one.
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Output() const { return ReadText(output); }

private:
    fs::path output;
    pid_t pid = -1;
};

// Every setting from a config file in its own folder, away from the test's
// working folder: paths in it are taken from there.
TEST(ServeConfig, StartsFromTheFileAloneAndFlagsOverrideIt) {
    struct Case {
        const char* name;
        const char* dbLine;
        const char* dbFile;  // where the database must appear, under the folder
        bool fileListensOnTakenPort;
        std::vector<std::string> flags;
    };
    // A port taken by this test: a file that listens there cannot start
    // unless the flag's address wins.
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    // The bind left the port at 0 and the kernel chose one; getsockname writes the choice back
    // into `address`, with `length` telling it how much room there is.
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string takenPort = std::to_string(ntohs(address.sin_port));

    // The first two cases differ in how the database path is written, and both must resolve
    // against the config's folder. The third names the occupied port in the file, so it starts
    // only if --listen replaces that address.
    const std::vector<Case> cases{
        {"plain path", "db = content.db", "content.db", false, {}},
        {"sqlite: path", "db = sqlite:data/store.db", "data/store.db", false, {}},
        {"flag over file",
         "db = content.db",
         "content.db",
         true,
         {"--listen", "127.0.0.1:0", "--threads", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::create_directory(folder.Path() / "conf");
        // The "sqlite: path" case puts its database in data/, so the folder is there before the
        // server starts.
        fs::create_directory(folder.Path() / "conf" / "data");
        const fs::path conf = folder.Path() / "conf";
        MakeTestCertificate(conf);
        // The text mixes the spacings the parser must accept: a comment, a blank line, leading and
        // trailing blanks, and an equals sign with a space on one side or on neither.
        WriteFile(conf / "serve.conf",
                  std::string("# the test's server\n\n") + c.dbLine +
                      "\n  listen = 127.0.0.1:" + (c.fileListensOnTakenPort ? takenPort : "0") +
                      "  \ncert=test-cert.pem\nkey =test-key.pem\nthreads = 1\n");
        std::vector<std::string> arguments{Binary(), "serve", "--config", (conf / "serve.conf").string()};
        arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
        // Declared after `folder`, so it is destroyed first: the process is stopped and reaped
        // before the folder's destructor runs.
        Launched server(arguments, folder.Path() / "out.txt");
        ASSERT_TRUE(server.Listening()) << server.Output();
        EXPECT_TRUE(fs::exists(conf / c.dbFile)) << server.Output();

        HttpsClient client(conf / "test-cert.pem");
        const std::string out = server.Output();
        const std::size_t at = out.find("listening on https://127.0.0.1:");
        const std::string url = out.substr(at + 13, out.find('\n', at) - at - 13);
        // This matters in the third case, where the file asks for the occupied port: another port
        // in the URL shows that the flag's address was used.
        EXPECT_NE(url, "https://127.0.0.1:" + takenPort);
        EXPECT_EQ(client.Send(url + "/healthz", "", "", "GET").status, 200) << url;
    }
    ::close(taken);
}

// Every fault of a file stops the server before it starts, naming the file,
// the line and the key.
TEST(ServeConfig, FaultsNameTheFileLineAndKey) {
    struct Case {
        const char* name;
        const char* content;
        std::vector<std::string> flags;
        const char* expected;  // after "FILE:"
    };
    const std::vector<Case> cases{
        {"unknown key", "threads = 2\nthreadz = 3\n", {}, "2: unknown key \"threadz\""},
        {"flag spelling", "--threads = 2\n", {}, "1: unknown key \"--threads\""},
        {"no nesting", "config = other.conf\n", {}, "1: unknown key \"config\""},
        {"bad number",
         "# comment\n\n   # indented comment\nthreads = many\n",
         {},
         "4: threads takes a number"},
        {"out of range", "idle-timeout = 0\n", {}, "1: idle-timeout takes milliseconds"},
        {"lag out of range", "read-db-max-lag = 600001\n", {}, "1: read-db-max-lag takes milliseconds"},
        {"bad address", "listen = nowhere\n", {}, "1: listen: expected HOST:PORT"},
        {"no equals sign", "db content.db\n", {}, "1: expected key = value"},
        {"set twice", "pool = 2\r\npool = 3\r\n", {}, "2: pool is already set on line 1"},
        {"empty value", "cert =\n", {}, "1: cert needs a value"},
        // The file is wrong even where a flag replaces its value.
        {"overridden bad value", "threads = 0\n", {"--threads", "2"}, "1: threads takes a number"},
    };
    TempFolder folder;
    const fs::path conf = folder.Path() / "serve.conf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(conf, c.content);
        std::vector<std::string> arguments{Binary(), "serve", "--config", conf.string()};
        arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
        std::string output;
        // Exit status 2 stands for settings that are refused. The deploy example below expects 1,
        // for settings that are accepted but name a certificate that cannot be loaded.
        EXPECT_EQ(RunProgram(arguments, output), 2) << output;
        // The program must print the path as it was given, then the line and the reason, as in
        // "<path>/serve.conf:2: unknown key".
        EXPECT_NE(output.find(conf.string() + ":" + c.expected), std::string::npos) << output;
    }
    std::string output;
    EXPECT_EQ(RunProgram({Binary(), "serve", "--config", (folder.Path() / "missing.conf").string()}, output),
              2);
    EXPECT_NE(output.find("cannot read the config file"), std::string::npos) << output;
    // What the file leaves out is still required.
    WriteFile(conf, "listen = 127.0.0.1:0\ncert = c.pem\nkey = k.pem\n");
    // The listen address, certificate and key are present, so the missing database is the one
    // thing left to complain about. The message names the flag although the settings came from a
    // file.
    EXPECT_EQ(RunProgram({Binary(), "serve", "--config", conf.string()}, output), 2);
    EXPECT_NE(output.find("--db is required"), std::string::npos) << output;
    // A read database is a PostgreSQL standby of a PostgreSQL --db.
    WriteFile(conf, "listen = 127.0.0.1:0\ncert = c.pem\nkey = k.pem\ndb = content.db\n");
    // "content.db" is a SQLite path, so the pair is refused from the settings alone, and status 2
    // comes back without either database having to exist.
    EXPECT_EQ(RunProgram({Binary(), "serve", "--config", conf.string(), "--read-db", "postgresql:///content"},
                         output),
              2);
    EXPECT_NE(output.find("--read-db names a PostgreSQL standby, and --db its primary"), std::string::npos)
        << output;
}

// deploy/'s example holds only keys and values serve takes: with its paths
// replaced by flags it gets as far as loading the certificate.
TEST(ServeConfig, TheDeployExampleParses) {
    TempFolder folder;
    std::string output;
    // The --cert path names a file that was not created, which gives the run a known end: reaching
    // the certificate error proves that each line of the example was accepted first.
    EXPECT_EQ(RunProgram({Binary(), "serve", "--config", FENDRY_SOURCE_DIR "/deploy/contentserver.conf",
                          "--db", (folder.Path() / "content.db").string(), "--listen", "127.0.0.1:0",
                          "--cert", (folder.Path() / "none.pem").string()},
                         output),
              1)
        << output;
    EXPECT_NE(output.find("cannot load the certificate"), std::string::npos) << output;
}

// The freeing function is part of the type, so a unique_ptr built on it needs no deleter argument
// and stores no function pointer.
template <auto Free>
struct Deleter {
    // T is deduced from the pointer, so the one template serves FILE, X509, SSL and SSL_CTX alike.
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};

// The SHA-256 digest of the certificate as 64 lower-case hex digits. A null certificate or a
// failed digest gives "none", which no real digest can equal.
std::string Fingerprint(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &size) != 1) return "none";
    std::string hex;
    // Room for two hex digits and the terminating null that snprintf adds; a byte of 10 becomes
    // "0a", keeping its leading zero.
    char pair[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Reads the first certificate in the file. A file that does not open gives "unreadable", and one
// that holds no certificate gives "none" through Fingerprint.
std::string FileFingerprint(const fs::path& pem) {
    std::unique_ptr<FILE, Deleter<std::fclose>> file(std::fopen(pem.c_str(), "rb"));
    if (!file) return "unreadable";
    std::unique_ptr<X509, Deleter<X509_free>> certificate(
        PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
    return Fingerprint(certificate.get());
}

// The certificate a new connection to the port is shown, unverified.
std::string ServedFingerprint(std::uint16_t port) {
    // A client context does not verify its peer by default, so the handshake completes whatever
    // certificate is shown. That is needed here, as the caller wants to learn which one it is.
    std::unique_ptr<SSL_CTX, Deleter<SSL_CTX_free>> context(SSL_CTX_new(TLS_client_method()));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "no connection";
    }
    std::unique_ptr<SSL, Deleter<SSL_free>> ssl(SSL_new(context.get()));
    // SSL_set_fd leaves the descriptor with its caller, so freeing the SSL object does not close
    // it and this function must.
    SSL_set_fd(ssl.get(), fd);
    std::string fingerprint = "no handshake";
    if (SSL_connect(ssl.get()) == 1) {
        // SSL_get1_peer_certificate hands over a reference of its own, which the unique_ptr has to
        // release.
        std::unique_ptr<X509, Deleter<X509_free>> peer(SSL_get1_peer_certificate(ssl.get()));
        fingerprint = Fingerprint(peer.get());
        // Sends the closing alert so that the server sees an orderly end; the peer's alert is not
        // waited for.
        SSL_shutdown(ssl.get());
    }
    ssl.reset();
    ::close(fd);
    return fingerprint;
}

// How many times standard error says `text`.
std::size_t Count(const std::string& haystack, const std::string& text) {
    std::size_t count = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1))
        ++count;
    return count;
}

// Sends SIGHUP and waits for the server to say what it did with it.
bool Reload(ServerProcess& server) {
    // The log keeps the lines of earlier reloads, so the new line is recognised by a higher count.
    // True means that the signal was handled, whether the files were taken or refused.
    const std::size_t before = Count(server.Errors(), "SIGHUP received");
    ::kill(server.Pid(), SIGHUP);
    for (int i = 0; i < 2000; ++i) {
        if (Count(server.Errors(), "SIGHUP received") > before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Renewal puts new files in place of the old ones, then reloads.
void Replace(const fs::path& from, const fs::path& to) {
    // The copy is made beside the target so that the rename stays within one file system, where it
    // is atomic: a reader opens the old file or the complete new one. It also works when the
    // target has been removed.
    fs::copy_file(from, to.string() + ".new", fs::copy_options::overwrite_existing);
    fs::rename(to.string() + ".new", to);
}

TEST(CertificateReload, NewConnectionsTakeTheNewPairWhileOpenOnesCarryOn) {
    auto started = ServerProcess::Start();
    ASSERT_TRUE(started.Ok()) << started.ErrorText();
    ServerProcess& server = *started.Value();
    const TestCertificate live = server.Certificate();
    TempFolder spare;
    // The live file is about to be replaced, so the client that keeps its connection gets a copy
    // of the old certificate under a path that does not change.
    fs::copy_file(live.certFile, spare.Path() / "old-cert.pem");
    const std::string oldPrint = FileFingerprint(live.certFile);
    ASSERT_EQ(ServedFingerprint(server.Port()), oldPrint);

    HttpsClient keptAlive(spare.Path() / "old-cert.pem");
    const std::string health = server.BaseUrl() + "/healthz";
    // This request opens the connection that has to survive every reload below.
    ASSERT_EQ(keptAlive.Send(health, "", "", "GET").status, 200);

    fs::create_directory(spare.Path() / "renewed");
    const TestCertificate renewed = MakeTestCertificate(spare.Path() / "renewed");
    const std::string newPrint = FileFingerprint(renewed.certFile);
    // If the two prints were equal, the later comparisons could not tell a reload from none.
    ASSERT_NE(newPrint, oldPrint);
    Replace(renewed.certFile, live.certFile);
    Replace(renewed.keyFile, live.keyFile);
    ASSERT_TRUE(Reload(server)) << server.Errors();

    const HttpsResult again = keptAlive.Send(health, "", "", "GET");
    EXPECT_EQ(again.status, 200) << again.transportError;
    // Zero new connections shows that the answer came over the connection opened before the
    // reload, not over a silent reconnect.
    EXPECT_EQ(again.newConnections, 0) << "the kept-alive connection was dropped";
    EXPECT_EQ(ServedFingerprint(server.Port()), newPrint);
    HttpsClient fresh(renewed.certFile);
    EXPECT_EQ(fresh.Send(health, "", "", "GET").status, 200);

    // A pair that does not load is refused, and the one in use goes on.
    fs::create_directory(spare.Path() / "other");
    const TestCertificate other = MakeTestCertificate(spare.Path() / "other");
    struct Bad {
        const char* name;
        std::function<void()> install;
        const char* says;
    };
    // The cases run in this order and build on each other: the second and third first restore the
    // half that the one before spoiled, so each pair on disk has a single fault.
    const std::vector<Bad> bads{
        {"a key of another certificate",
         [&] {
             // The certificate changes while the key stays the renewed one, so both files load on
             // their own and only the match between them fails.
             Replace(other.certFile, live.certFile);
             Replace(renewed.keyFile, live.keyFile);
         },
         "does not match the certificate"},
        {"a key file that holds no key",
         [&] {
             Replace(renewed.certFile, live.certFile);
             WriteFile(live.keyFile, "not a key\n");
         },
         "cannot load the private key"},
        {"no certificate file",
         [&] {
             Replace(renewed.keyFile, live.keyFile);
             // The key was restored just before, so the missing certificate is the only thing to
             // report.
             fs::remove(live.certFile);
         },
         "cannot load the certificate"},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.name);
        bad.install();
        const std::size_t refusals = Count(server.Errors(), "keeping the certificate in use");
        ASSERT_TRUE(Reload(server)) << server.Errors();
        EXPECT_EQ(Count(server.Errors(), "keeping the certificate in use"), refusals + 1) << server.Errors();
        // The count covers the whole log, so exactly one hit shows that this reason was given for
        // this case and for none of the earlier ones.
        EXPECT_EQ(Count(server.Errors(), bad.says), 1u) << server.Errors();
        // The files on disk are broken by now; the server must still show the renewed pair it
        // holds in memory.
        EXPECT_EQ(ServedFingerprint(server.Port()), newPrint);
        HttpsClient client(renewed.certFile);
        EXPECT_EQ(client.Send(health, "", "", "GET").status, 200);
    }
    // The first connection has now lived through four signals, one accepted and three refused.
    EXPECT_EQ(keptAlive.Send(health, "", "", "GET").newConnections, 0);
    EXPECT_EQ(server.Terminate(), 0) << server.Errors();
}

// Reloads while clients keep connecting: each handshake gets one whole pair,
// old or new, and none fails.
TEST(CertificateReload, HandshakesDuringReloadsAllSucceed) {
    auto started = ServerProcess::Start();
    ASSERT_TRUE(started.Ok()) << started.ErrorText();
    ServerProcess& server = *started.Value();
    TempFolder spare;
    std::vector<TestCertificate> pairs;
    std::set<std::string> prints;
    for (const char* name : {"a", "b"}) {
        fs::create_directory(spare.Path() / name);
        pairs.push_back(MakeTestCertificate(spare.Path() / name));
        prints.insert(FileFingerprint(pairs.back().certFile));
    }
    // Handshakes made before the first reload are shown the starting certificate, so it belongs to
    // the accepted set.
    prints.insert(FileFingerprint(server.Certificate().certFile));

    std::atomic<bool> done{false};
    // A plain vector and a plain counter are enough: the client thread alone touches them until it
    // is joined, and the main thread reads them afterwards.
    std::vector<std::string> strays;
    int handshakes = 0;
    std::thread client([&] {
        while (!done.load()) {
            const std::string print = ServedFingerprint(server.Port());
            // ServedFingerprint reports a failure as words such as "no handshake", which are not
            // in the set, so failed attempts are collected along with unknown certificates.
            if (!prints.count(print)) strays.push_back(print);
            ++handshakes;
        }
    });
    for (int i = 0; i < 10; ++i) {
        // The pairs alternate a, b, a, b, so each reload brings a certificate other than the one
        // in use.
        const TestCertificate& next = pairs[i % 2];
        Replace(next.certFile, server.Certificate().certFile);
        Replace(next.keyFile, server.Certificate().keyFile);
        ASSERT_TRUE(Reload(server)) << server.Errors();
    }
    done = true;
    client.join();
    // Guards against an empty success: without a single handshake, `strays` would be empty as
    // well.
    EXPECT_GT(handshakes, 0);
    // `strays.front()` is evaluated only when the check fails, and then the vector has an entry.
    EXPECT_TRUE(strays.empty()) << strays.size() << " handshakes failed, the first: " << strays.front();
    EXPECT_EQ(Count(server.Errors(), "keeping the certificate in use"), 0u) << server.Errors();
    EXPECT_EQ(server.Terminate(), 0) << server.Errors();
}

// systemd's own check of the unit, on a copy that starts this build's
// program (it refuses an ExecStart whose binary is missing). Warnings fail
// it too: systemd ignores a setting it cannot parse, and says so.
TEST(DeployUnit, SystemdAcceptsIt) {
    const char* const tools[] = {"/usr/bin/systemd-analyze", "/bin/systemd-analyze"};
    const char* tool = nullptr;
    for (const char* candidate : tools)
        if (::access(candidate, X_OK) == 0) tool = candidate;
    if (!tool) GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";

    std::string unit = ReadText(FENDRY_SOURCE_DIR "/deploy/contentserver.service");
    const std::string installed = "/usr/local/bin/contentserver";
    const std::size_t at = unit.find("ExecStart=" + installed);
    ASSERT_NE(at, std::string::npos) << "the unit's ExecStart moved";
    // "ExecStart=" is 10 characters, so only the program's path is exchanged and the arguments
    // after it are checked as they stand in the unit.
    unit.replace(at + 10, installed.size(), Binary());
    TempFolder folder;
    // The copy keeps the .service ending, from which systemd tells the type of a unit.
    const fs::path copy = folder.Path() / "contentserver.service";
    WriteFile(copy, unit);
    std::string output;
    EXPECT_EQ(RunProgram({tool, "verify", copy.string()}, output), 0) << output;
    EXPECT_EQ(output, "") << "systemd-analyze warned";
}

}  // namespace
