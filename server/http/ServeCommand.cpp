// The serve command: parses its options, opens the statement gateway, starts
// the HTTP layer and waits for a stop signal. Once listening it prints one
// line per listener on standard output, which scripts and tests read:
//   listening on https://127.0.0.1:43211
//   listening on http://127.0.0.1:43212      (only with --http-listen)
// Access log lines follow on standard output; errors go to standard error.
#include "server/http/ServeCommand.h"

#include "base/CommandLine.h"
#include "server/gateway/OpenGateway.h"
#include "server/http/HttpServer.h"
#include "server/http/StaticFiles.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::http {

namespace {

// Printed to standard output by --help. The defaults in this text are typed by hand, while the
// code takes most of them from GatewayOptions{} and ServerLimits{}, so a changed default has to be
// changed here as well. --bench-fixed-answer is accepted by the parser but is not listed.
constexpr const char* kUsage =
    "usage: contentserver serve --db DB --listen HOST:PORT --cert FILE --key FILE\n"
    "                           [--threads N] [--readers N] [--lock-timeout MS]\n"
    "                           [--pool N] [--statement-timeout MS] [--pool-wait MS]\n"
    "                           [--http-listen HOST:PORT] [--max-connections N]\n"
    "                           [--max-connections-per-address N] [--max-handshakes-per-address N]\n"
    "                           [--handshake-timeout MS] [--first-request-timeout MS]\n"
    "                           [--idle-timeout MS] [--write-rate N] [--write-burst N]\n"
    "                           [--max-answer-bytes N] [--max-cards-per-writer N]\n"
    "                           [--new-cards-per-address N] [--max-custom-cards N]\n"
    "                           [--reports-per-writer N] [--reports-per-address N]\n"
    "                           [--web-root DIR] [--read-db DB] [--read-db-max-lag MS]\n"
    "                           [--admin-listen [HOST:]PORT]\n"
    "                           [--admin-password-file FILE] [--config FILE]\n"
    "\n"
    "Serves the content endpoints over HTTPS until SIGINT or SIGTERM, then answers\n"
    "the requests in flight and exits 0. SIGHUP loads the certificate and key files\n"
    "again for new connections (open ones carry on); a pair that does not load is\n"
    "refused and the one in use kept.\n"
    "\n"
    "  --config FILE           read settings from FILE, one \"key = value\" a line, the keys\n"
    "                          the options' names without \"--\" (\"db = content.db\"); lines\n"
    "                          starting with # are comments. Relative paths in it are taken\n"
    "                          from the file's folder; a flag overrides the file's line\n"
    "  --db DB                 the database: an SQLite file, PATH or sqlite:PATH (created\n"
    "                          with its schema when missing), or PostgreSQL,\n"
    "                          postgresql://USER@HOST:PORT/NAME (the schema is created or\n"
    "                          migrated; a newer schema than this program's is refused)\n"
    "  --listen HOST:PORT      HTTPS address; HOST is a numeric IP or localhost, [::1] for\n"
    "                          IPv6; port 0 lets the system choose\n"
    "  --cert FILE             PEM certificate chain\n"
    "  --key FILE              PEM private key\n"
    "  --threads N             network threads (default: one per hardware thread)\n"
    "  --readers N             threads that run reads (default: a quarter of the hardware\n"
    "                          threads, at least 2)\n"
    "  --lock-timeout MS       SQLite: how long writes wait for a database lock held by\n"
    "                          another process before they are answered 503 (default 2000)\n"
    "  --pool N                PostgreSQL: connections to the database (default: twice the\n"
    "                          hardware threads, 8 to 64)\n"
    "  --statement-timeout MS  PostgreSQL: the server's limit on one statement (default 5000)\n"
    "  --pool-wait MS          PostgreSQL: the longest a request waits for its answer, queued\n"
    "                          and running, before it is answered 503 (default 2000)\n"
    "  --read-db DB            PostgreSQL: a hot standby of --db that the catalogue's reads\n"
    "                          go to (writes, custom cards and counters stay on --db)\n"
    "  --read-db-max-lag MS    the standby's replay may lag this much before its reads go to\n"
    "                          --db instead, /healthz saying \"degraded\" (default 1000)\n"
    "  --http-listen HOST:PORT also serve plain HTTP there (off by default)\n"
    "  --max-connections N     open connections at most (default 10000)\n"
    "  --max-connections-per-address N\n"
    "                          open connections one client address may hold (default 2000;\n"
    "                          an IPv6 address counts by its /64); more are closed at once\n"
    "  --max-handshakes-per-address N\n"
    "                          of them still in the TLS handshake (default 200)\n"
    "  --handshake-timeout MS  time a client has to finish the TLS handshake (default 5000)\n"
    "  --first-request-timeout MS\n"
    "                          time a connection has from its handshake to its first\n"
    "                          request before it is closed (default 5000)\n"
    "  --idle-timeout MS       time a kept-alive connection may wait for its next request\n"
    "                          (default 60000); at --max-connections the connection idle\n"
    "                          the longest is closed to make room for a new one\n"
    "  --write-rate N          writes (likes, dislikes, custom card changes) per second one\n"
    "                          address may send; more are answered 429 (default 300; 0: off)\n"
    "  --write-burst N         writes one address may send at once (default 600)\n"
    "  --max-answer-bytes N    largest answer a SELECT builds; larger ones are answered 507\n"
    "                          (default 1048576)\n"
    "  --max-cards-per-writer N\n"
    "                          custom cards one writer keeps; an insert beyond is answered\n"
    "                          403 (default 500)\n"
    "  --new-cards-per-address N\n"
    "                          new custom cards one address may store a day (UTC); more are\n"
    "                          answered 429 (default 300; 0: off)\n"
    "  --reports-per-writer N  reports of cards one writer id may send a day (UTC); more are\n"
    "                          answered 409 (default 20)\n"
    "  --reports-per-address N reports one address may send a day (UTC); more are answered\n"
    "                          429 (default 100; 0: off)\n"
    "  --max-custom-cards N    custom cards kept in all; an insert beyond is answered 507\n"
    "                          (default 1000000; 0: off)\n"
    "  --web-root DIR          also serve this folder's files (the browser build of the game)\n"
    "                          to GET and HEAD on every other path; \"/\" is its index.html;\n"
    "                          refused when it holds the key, the certificate or the database\n"
    "  --admin-listen [HOST:]PORT\n"
    "                          also serve the operators' dashboard there, over HTTPS with the\n"
    "                          same certificate (off by default; a bare PORT is 127.0.0.1)\n"
    "  --admin-password-file FILE\n"
    "                          the dashboard password's hash, as contentserver admin-password\n"
    "                          writes it (mode 0600); needed with --admin-listen\n"
    "\n"
    "Once listening, prints \"listening on https://HOST:PORT\" (and \"listening on\n"
    "http://HOST:PORT\" for the plain listener) on standard output, then one access\n"
    "line per request: time, method, path, status, duration. GET /healthz answers 200\n"
    "\"ok\" while the database answers (\"degraded: ...\" while --read-db is not used),\n"
    "503 otherwise (for a load balancer).\n";

// What the command line and the config file come to once parsed. An empty optional means the
// option was not given; ParseArguments returns an error unless db, listen, cert and key are set,
// which is why ServeCommand may dereference those four without a check. Numeric fields start from
// the default of the struct they are later copied into, so an option that is not given changes
// nothing.
struct ServeArguments {
    std::optional<std::string> db;
    std::optional<ListenAddress> listen;
    std::optional<std::string> cert;
    std::optional<std::string> key;
    std::optional<ListenAddress> httpListen;
    // Zero stands for "not given", here as in readers and poolConnections. ParseCount refuses a
    // typed 0, so the value cannot come from the user; it is passed on as it is, and the usage
    // text tells which default applies then.
    unsigned threads = 0;
    unsigned readers = 0;
    int lockTimeoutMs = server::GatewayOptions{}.busyTimeoutMs;
    unsigned poolConnections = 0;
    int statementTimeoutMs = server::GatewayOptions{}.statementTimeoutMs;
    int waitTimeoutMs = server::GatewayOptions{}.waitTimeoutMs;
    std::size_t maxConnections = ServerLimits{}.maxConnections;
    ClientLimitSettings perClient;
    std::chrono::milliseconds handshakeTimeout = ServerLimits{}.handshakeTimeout;
    std::chrono::milliseconds firstRequestTimeout = ServerLimits{}.firstRequestTimeout;
    std::chrono::milliseconds idleTimeout = ServerLimits{}.idleTimeout;
    std::size_t maxAnswerBytes = server::GatewayOptions{}.maxAnswerBytes;
    // Set by --max-cards-per-writer, the cap for one writer. The option named --max-custom-cards,
    // the cap over all writers, goes to maxCustomRows below; the two are easily swapped.
    std::int64_t maxCustomCards = server::GatewayOptions{}.maxCustomCards;
    std::int64_t newCardsPerAddress = server::GatewayOptions{}.newCardsPerAddress;
    std::int64_t maxCustomRows = server::GatewayOptions{}.maxCustomRows;
    std::int64_t reportsPerWriter = server::GatewayOptions{}.reportsPerWriter;
    std::int64_t reportsPerAddress = server::GatewayOptions{}.reportsPerAddress;
    // The path of a file here, not the answer itself. ServeCommand reads the file and puts its
    // content into the field of the same name in ServerOptions.
    std::optional<std::string> benchFixedAnswer;
    std::optional<std::string> webRoot;
    std::optional<ListenAddress> adminListen;
    std::optional<std::string> adminPasswordFile;
    std::optional<std::string> readDb;
    int readMaxLagMs = server::GatewayOptions{}.readMaxLagMs;
    bool help = false;
};

// Reports a mistake in the options and gives exit code 2, so that a caller can tell it from a
// failure at startup, which exits with 1. Meant to be used as "return UsageError(...)".
int UsageError(const std::string& message) {
    std::fprintf(stderr, "contentserver serve: %s\n(see contentserver serve --help)\n", message.c_str());
    return 2;
}

// Reads a whole number from 1 to max, or gives nothing. With max 1024, "250" gives 250, while "0",
// "1025", "-1", "+5", "12x" and an empty text are all refused. Options that allow 0 have to test
// for it before they call this.
std::optional<unsigned long> ParseCount(std::string_view text, unsigned long max) {
    unsigned long value = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit and still reports success, so
    // "12x" is caught only by comparing end with the end of the text. A number too large for
    // unsigned long comes back as an error in err.
    if (err != std::errc{} || end != text.data() + text.size() || value == 0 || value > max)
        return std::nullopt;
    return value;
}

// The options' names, without "--"; a config file takes the same as keys.
const std::vector<std::string>& OptionNames() {
    // Built once, on the first call, and shared by the command-line grammar and the config file's
    // key check. A new option needs its name here, a branch in ParseArguments and a line in
    // kUsage. Without the branch it would be accepted and have no effect, as the chain there has
    // no final else. If its value is a path, ResolvePath needs it too.
    static const std::vector<std::string> names{"db",
                                                "listen",
                                                "http-listen",
                                                "cert",
                                                "key",
                                                "threads",
                                                "readers",
                                                "lock-timeout",
                                                "pool",
                                                "statement-timeout",
                                                "pool-wait",
                                                "max-connections",
                                                "max-connections-per-address",
                                                "max-handshakes-per-address",
                                                "handshake-timeout",
                                                "first-request-timeout",
                                                "idle-timeout",
                                                "write-rate",
                                                "write-burst",
                                                "max-answer-bytes",
                                                "max-cards-per-writer",
                                                "new-cards-per-address",
                                                "max-custom-cards",
                                                "reports-per-writer",
                                                "reports-per-address",
                                                "bench-fixed-answer",
                                                "web-root",
                                                "admin-listen",
                                                "admin-password-file",
                                                "read-db",
                                                "read-db-max-lag",
                                                "config"};
    return names;
}

// One setting and where it came from: "" for the command line, "FILE:LINE"
// for a line of the config file.
struct Setting {
    std::string value;
    std::string where;
};

// The result is a view into the caller's text and is valid only as long as that text. '\r' counts
// as space so that a config file with Windows line ends leaves none at the end of its values.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    // A text of nothing but spaces has no first character to keep; without this return, substr
    // would be given npos as its start and throw.
    if (first == std::string_view::npos) return {};
    // For "  a b\t" first is 2 and the last kept character is at 4, so 4 - 2 + 1 = 3 characters
    // remain: "a b".
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The file's relative paths name files beside it, wherever the server is
// started from (a service's working folder is not the operator's).
std::string ResolvePath(const std::string& name, const std::string& value,
                        const std::filesystem::path& folder) {
    // An absolute path is kept as it is. Otherwise, with the folder /srv/conf, "tls/cert.pem"
    // becomes /srv/conf/tls/cert.pem and "../cert.pem" becomes /srv/cert.pem. The ".." is resolved
    // on the text alone, without looking at the disk, so a symbolic link in the path is not
    // followed here.
    auto beside = [&](const std::filesystem::path& path) {
        return path.is_absolute() ? path : (folder / path).lexically_normal();
    };
    if (name == "db") {
        auto location = storage::ParseDbLocation(value);
        // A PostgreSQL address has no file to resolve. A value that does not parse is also
        // returned unchanged; ServeCommand parses it again and reports the error then.
        if (!location || location.Value().kind != storage::DbLocation::Kind::Sqlite) return value;
        // The scheme is put in front of the joined path so that the second parse, in ServeCommand,
        // reads it as an SQLite file again, whichever of the two spellings the config file used.
        return "sqlite:" + beside(location.Value().file).string();
    }
    // Options whose value is a file or a folder. One left out of this list would be taken relative
    // to the working folder when it comes from a config file, as flags are, since flags do not
    // pass through here.
    if (name == "cert" || name == "key" || name == "web-root" || name == "bench-fixed-answer" ||
        name == "admin-password-file")
        return beside(value).string();
    return value;
}

// "key = value" a line, keys the options' names without "--"; blank lines
// and lines starting with '#' are skipped. A '#' later in a line is part of
// its value (a password may hold one). A key set twice is refused: in one
// file it is a slip, not a default being overridden.
std::string ReadConfigFile(const std::string& path, std::vector<std::pair<std::string, Setting>>& settings) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read the config file " + path + ": " + std::strerror(errno);
    // Made absolute before the file name is dropped: "server.conf" alone has an empty parent path,
    // and values joined to that would still depend on the working folder.
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    std::map<std::string, int, std::less<>> lineOf;
    std::string text;
    // Counts every line, blank ones and comments included, so that the number matches what an
    // editor shows.
    for (int number = 1; std::getline(in, text); ++number) {
        const std::string_view line = Trim(text);
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path + ":" + std::to_string(number);
        // The first '=' splits the line, so a value may contain more of them, as in a database
        // address that ends in "?sslmode=require".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return where + ": expected key = value";
        const std::string key(Trim(line.substr(0, equals)));
        const std::vector<std::string>& names = OptionNames();
        // "config" is a valid option name but is refused as a key, so a config file cannot name
        // another one.
        if (key == "config" || std::find(names.begin(), names.end(), key) == names.end())
            return where + ": unknown key \"" + key + "\"";
        if (auto seen = lineOf.find(key); seen != lineOf.end())
            return where + ": " + key + " is already set on line " + std::to_string(seen->second);
        lineOf.emplace(key, number);
        const std::string value(Trim(line.substr(equals + 1)));
        // An empty value is passed on unresolved. Joined to the folder it would turn into the
        // folder's own path and slip past the "needs a value" check in ParseArguments.
        settings.emplace_back(key, Setting{value.empty() ? value : ResolvePath(key, value, folder), where});
    }
    // getline ends the loop both at the end of the file and on a read error; only the latter sets
    // badbit. Without this test a file that was read in part would be taken as complete.
    if (in.bad()) return "cannot read the config file " + path;
    return {};
}

// Fills args from argv and the config file it names; returns an error
// message, empty when all is well.
std::string ParseArguments(int argc, char** argv, ServeArguments& args) {
    // A later option wins, as it always did here.
    const base::CommandLineGrammar grammar{OptionNames(), {}, false, true};
    auto line = base::ParseCommandLine(argc, argv, grammar);
    if (!line) return line.ErrorText();
    // Checked before the config file is opened and before the required options are looked for, so
    // --help works on its own.
    if (line.Value().help) {
        args.help = true;
        return {};
    }
    // The file's lines first, then the flags: a flag overrides the file,
    // and every line of the file is checked even so.
    std::vector<std::pair<std::string, Setting>> settings;
    if (auto config = line.Value().Option("config")) {
        if (config->empty()) return "--config needs a value";
        if (std::string error = ReadConfigFile(*config, settings); !error.empty()) return error;
    }
    // Flags are appended behind the file's lines, and the loop below assigns in order, so the
    // later value stays. With "threads = 4" in the file and --threads 8 given, args.threads is
    // first 4, then 8. The empty where marks the setting as a flag.
    for (const auto& [name, given] : line.Value().options) {
        if (name != "config") settings.emplace_back(name, Setting{given, {}});
    }
    for (const auto& [name, setting] : settings) {
        // Errors name the flag, or the file, the line and the key.
        const std::string option = setting.where.empty() ? "--" + name : setting.where + ": " + name;
        const std::string_view value = setting.value;
        // Parses the value as an address into the given field. Returns the error message, or an
        // empty string on success; on failure the field keeps what it had.
        auto address = [&](std::optional<ListenAddress>& target) -> std::string {
            auto parsed = ParseListenAddress(value);
            if (!parsed) return option + ": " + parsed.ErrorText();
            target = parsed.Value();
            return {};
        };
        std::string error;
        // Tested once for all options, so the branches below can count on at least one character;
        // the bare-port test of admin-listen depends on that.
        if (value.empty()) {
            error = option + " needs a value";
        } else if (name == "db") {
            args.db = std::string(value);
        } else if (name == "listen") {
            error = address(args.listen);
        } else if (name == "http-listen") {
            error = address(args.httpListen);
        } else if (name == "cert") {
            args.cert = std::string(value);
        } else if (name == "key") {
            args.key = std::string(value);
        } else if (name == "threads") {
            auto count = ParseCount(value, 1024);
            if (!count)
                error = option + " takes a number from 1 to 1024";
            else
                args.threads = static_cast<unsigned>(*count);
        } else if (name == "readers") {
            auto count = ParseCount(value, 1024);
            if (!count)
                error = option + " takes a number from 1 to 1024";
            else
                args.readers = static_cast<unsigned>(*count);
        } else if (name == "lock-timeout") {
            auto count = ParseCount(value, 600'000);
            if (!count)
                error = option + " takes milliseconds from 1 to 600000";
            else
                args.lockTimeoutMs = static_cast<int>(*count);
        } else if (name == "pool") {
            auto count = ParseCount(value, 1024);
            if (!count)
                error = option + " takes a number from 1 to 1024";
            else
                args.poolConnections = static_cast<unsigned>(*count);
        } else if (name == "statement-timeout" || name == "pool-wait") {
            // The two options share their range, and the conditional expression on the left of the
            // assignment picks the field to set. That needs both fields to have the same type; the
            // other paired branches below work in the same way.
            auto count = ParseCount(value, 600'000);
            if (!count)
                error = option + " takes milliseconds from 1 to 600000";
            else
                (name == "pool-wait" ? args.waitTimeoutMs : args.statementTimeoutMs) =
                    static_cast<int>(*count);
        } else if (name == "max-connections") {
            auto count = ParseCount(value, 1'000'000);
            if (!count)
                error = option + " takes a number from 1 to 1000000";
            else
                args.maxConnections = *count;
        } else if (name == "max-connections-per-address" || name == "max-handshakes-per-address") {
            auto count = ParseCount(value, 1'000'000);
            if (!count)
                error = option + " takes a number from 1 to 1000000";
            else
                (name == "max-connections-per-address" ? args.perClient.connections
                                                       : args.perClient.handshakes) = *count;
        } else if (name == "handshake-timeout" || name == "first-request-timeout" || name == "idle-timeout") {
            // The number is taken as milliseconds, at most 600000, which is ten minutes.
            auto count = ParseCount(value, 600'000);
            if (!count)
                error = option + " takes milliseconds from 1 to 600000";
            else
                (name == "handshake-timeout"       ? args.handshakeTimeout
                 : name == "first-request-timeout" ? args.firstRequestTimeout
                                                   : args.idleTimeout) = std::chrono::milliseconds(*count);
        } else if (name == "write-rate") {
            // Zero switches the limit off and is tested by its text, because ParseCount refuses
            // it. Only the single character "0" counts: "00" goes on to ParseCount and is an
            // error.
            auto count = value == "0" ? std::optional<unsigned long>(0) : ParseCount(value, 1'000'000);
            if (!count)
                error = option + " takes a number from 0 (off) to 1000000";
            else
                args.perClient.writesPerSecond = static_cast<double>(*count);
        } else if (name == "write-burst") {
            auto count = ParseCount(value, 1'000'000);
            if (!count)
                error = option + " takes a number from 1 to 1000000";
            else
                args.perClient.writeBurst = static_cast<double>(*count);
        } else if (name == "max-answer-bytes") {
            // 1ul << 30 is 1073741824, the upper bound the message names. ParseCount knows no
            // lower bound but 1, so the 4096 is tested here.
            auto count = ParseCount(value, 1ul << 30);
            if (!count || *count < 4096)
                error = option + " takes a number from 4096 to 1073741824";
            else
                args.maxAnswerBytes = *count;
        } else if (name == "max-cards-per-writer") {
            auto count = ParseCount(value, 1'000'000);
            if (!count)
                error = option + " takes a number from 1 to 1000000";
            else
                args.maxCustomCards = static_cast<std::int64_t>(*count);
        } else if (name == "new-cards-per-address" || name == "max-custom-cards") {
            // Both options accept 0 for off, but their ranges differ: up to 1000000 for one
            // address, up to 1000000000 for all cards together. The message is built from the same
            // max, so it follows a change of either bound.
            const bool perAddress = name == "new-cards-per-address";
            const unsigned long max = perAddress ? 1'000'000 : 1'000'000'000;
            auto count = value == "0" ? std::optional<unsigned long>(0) : ParseCount(value, max);
            if (!count)
                error = option + " takes a number from 0 to " + std::to_string(max);
            else
                (perAddress ? args.newCardsPerAddress : args.maxCustomRows) =
                    static_cast<std::int64_t>(*count);
        } else if (name == "reports-per-writer" || name == "reports-per-address") {
            const bool perAddress = name == "reports-per-address";
            // Only the limit per address can be switched off with 0. For reports-per-writer the
            // same "0" goes to ParseCount and is refused, and the message then names 1 as the
            // lowest value.
            auto count =
                perAddress && value == "0" ? std::optional<unsigned long>(0) : ParseCount(value, 1'000'000);
            if (!count)
                error = option + " takes a number from " + (perAddress ? "0" : "1") + " to 1000000";
            else
                (perAddress ? args.reportsPerAddress : args.reportsPerWriter) =
                    static_cast<std::int64_t>(*count);
        } else if (name == "bench-fixed-answer") {
            // Benchmarks only: "/bench/fixed" answers this file's content,
            // to measure the HTTP layer without the gateway.
            args.benchFixedAnswer = std::string(value);
        } else if (name == "web-root") {
            args.webRoot = std::string(value);
        } else if (name == "admin-listen") {
            // A bare port stays on loopback: the dashboard is for operators
            // on this machine (or a tunnel to it) unless told otherwise.
            const bool portOnly = value.find_first_not_of("0123456789") == std::string_view::npos;
            auto parsed =
                ParseListenAddress(portOnly ? "127.0.0.1:" + std::string(value) : std::string(value));
            if (!parsed)
                error = option + ": " + parsed.ErrorText();
            else
                args.adminListen = parsed.Value();
        } else if (name == "admin-password-file") {
            args.adminPasswordFile = std::string(value);
        } else if (name == "read-db") {
            args.readDb = std::string(value);
        } else if (name == "read-db-max-lag") {
            auto count = ParseCount(value, 600'000);
            if (!count)
                error = option + " takes milliseconds from 1 to 600000";
            else
                args.readMaxLagMs = static_cast<int>(*count);
        }
        if (!error.empty()) return error;
    }
    // Looked at only after both sources are merged, so a required option may come from either one.
    // The first one missing, in this order, is the one reported.
    for (const auto& [name, given] :
         {std::pair{"db", args.db.has_value()}, std::pair{"listen", args.listen.has_value()},
          std::pair{"cert", args.cert.has_value()}, std::pair{"key", args.key.has_value()}}) {
        if (!given) return std::string("--") + name + " is required (as a flag or in the config file)";
    }
    // Unequal means that exactly one of the two was given. Both or neither passes, so ServeCommand
    // needs to test only adminListen before it dereferences the password file.
    if (args.adminListen.has_value() != args.adminPasswordFile.has_value())
        return "--admin-listen and --admin-password-file go together";
    return {};
}

// Gives nothing only when the file cannot be opened; an empty file gives an empty string. Binary
// mode and the copy of the whole stream buffer keep the content byte for byte.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The files a web root must not hold: the key, the certificate, and an
// SQLite database with the side files it makes beside itself.
std::vector<std::filesystem::path> ServerSecrets(const ServeArguments& args,
                                                 const storage::DbLocation& location) {
    std::vector<std::filesystem::path> files{*args.key, *args.cert};
    if (location.kind == storage::DbLocation::Kind::Sqlite) {
        // The empty suffix is the database file itself. For content.db the list gains content.db,
        // content.db-wal, content.db-shm and content.db-journal, whether or not the side files
        // exist at the moment. A PostgreSQL database adds nothing.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            files.push_back(location.file.string() + suffix);
    }
    return files;
}

// Each connection takes a descriptor; the default soft limit (often 1024)
// would refuse clients long before the connection cap.
void RaiseDescriptorLimit() {
    rlimit limit{};
    // A process may raise its soft limit up to the hard one without special rights. If either call
    // fails, the limit stays as it was and the server starts all the same.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

// Runs the server from start to stop on the calling thread, which spends its time in sigwait while
// other threads serve. Returns 0 after --help or a stop by signal, 2 for a mistake in the options,
// and 1 when a file, the gateway, the dashboard or a listener fails at startup. The order of the
// locals matters: they are destroyed in reverse, so the servers go before the gateway, and the
// gateway before the error log.
int ServeCommand(int argc, char** argv, const AdminHandlerMaker& admin) {
    ServeArguments args;
    if (std::string error = ParseArguments(argc, argv, args); !error.empty()) return UsageError(error);
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.adminListen && !admin) return UsageError("this program has no operators' dashboard");

    // Stop and reload signals are taken by sigwait() below; blocked before
    // any thread starts, so every thread inherits the mask and none is
    // interrupted.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Left alone, SIGHUP would end the process. Blocked and in this set, it stays pending until
    // the loop below takes it and reloads the certificate.
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a connection or a pipe whose reader has gone then fails with an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
    RaiseDescriptorLimit();

    ServerOptions options;
    options.httpsListen = *args.listen;
    options.httpListen = args.httpListen;
    options.certFile = *args.cert;
    options.keyFile = *args.key;
    options.threads = args.threads;
    options.limits.maxConnections = args.maxConnections;
    options.limits.perClient = args.perClient;
    options.limits.handshakeTimeout = args.handshakeTimeout;
    options.limits.firstRequestTimeout = args.firstRequestTimeout;
    options.limits.idleTimeout = args.idleTimeout;
    options.accessLog = StandardOutputAccessLog();
    // Standard error as standard output: a pipe nobody reads costs lines,
    // never a thread that writes one.
    BufferedLog::Settings errorSettings;
    errorSettings.name = "standard error";
    errorSettings.bytesPerWorker = 64 * 1024;  // error lines come rarely; a burst beyond is counted
    // Declared ahead of the gateway and the servers because the lambda below holds a reference to
    // it and is copied into their options. Moved below them, it would be destroyed while they
    // could still log.
    BufferedLog errors(StandardErrorLog(), 1, errorSettings);
    // Takes one line without its line break. The break is added before the single Append, so text
    // and break are handed over together; the 0 is the index of the one worker the log was made
    // with.
    auto error = [&errors](std::string_view line) {
        std::string withBreak(line);
        withBreak += '\n';
        errors.Append(0, withBreak);
    };
    options.errorLog = error;
    if (args.benchFixedAnswer) {
        // Read once, before anything listens; a later change to the file has no effect until a
        // restart.
        options.benchFixedAnswer = ReadWholeFile(*args.benchFixedAnswer);
        if (!options.benchFixedAnswer) {
            std::fprintf(stderr, "contentserver serve: cannot read %s\n", args.benchFixedAnswer->c_str());
            return 1;
        }
    }

    auto location = storage::ParseDbLocation(*args.db);
    if (!location) return UsageError(location.ErrorText());
    std::string readUrl;
    if (args.readDb) {
        auto read = storage::ParseDbLocation(*args.readDb);
        // Three cases share this message: an address that does not parse, a standby that is not
        // PostgreSQL, and a main database that is not. So --db content.db with a PostgreSQL
        // --read-db is refused here, before any database is opened.
        if (!read || read.Value().kind != storage::DbLocation::Kind::Postgres ||
            location.Value().kind != storage::DbLocation::Kind::Postgres)
            return UsageError("--read-db names a PostgreSQL standby, and --db its primary");
        readUrl = read.Value().url;
    }
    if (args.webRoot) {
        const std::vector<std::filesystem::path> secrets = ServerSecrets(args, location.Value());
        // Refuses to start and names the file found, instead of leaving it to the file server to
        // hold it back. The list comes from the parsed location, which is why this check stands
        // after the parsing of --db.
        if (auto inside = FileInsideWebRoot(*args.webRoot, secrets)) {
            std::fprintf(stderr,
                         "contentserver serve: the web root %s would serve %s; keep the key, the "
                         "certificate and the database outside it\n",
                         args.webRoot->c_str(), inside->c_str());
            return 1;
        }
        // A second measure beside the check above: the bare file names, such as key.pem out of
        // /etc/tls/key.pem, are handed to the server as names to hide, wherever they may turn up.
        for (const std::filesystem::path& secret : secrets)
            options.hiddenFileNames.push_back(secret.filename().string());
        options.webRoot = *args.webRoot;
    }
    GatewayOptions gatewayOptions;
    gatewayOptions.readers = args.readers;
    gatewayOptions.poolConnections = args.poolConnections;
    gatewayOptions.statementTimeoutMs = args.statementTimeoutMs;
    gatewayOptions.waitTimeoutMs = args.waitTimeoutMs;
    gatewayOptions.busyTimeoutMs = args.lockTimeoutMs;
    gatewayOptions.maxAnswerBytes = args.maxAnswerBytes;
    // The names cross over here: maxCustomCards is the limit for one writer, from
    // --max-cards-per-writer, and maxCustomRows two lines down is the limit for all, from
    // --max-custom-cards.
    gatewayOptions.maxCustomCards = args.maxCustomCards;
    gatewayOptions.newCardsPerAddress = args.newCardsPerAddress;
    gatewayOptions.maxCustomRows = args.maxCustomRows;
    gatewayOptions.reportsPerWriter = args.reportsPerWriter;
    gatewayOptions.reportsPerAddress = args.reportsPerAddress;
    // Stays empty unless --read-db was given.
    gatewayOptions.readUrl = readUrl;
    gatewayOptions.readMaxLagMs = args.readMaxLagMs;
    gatewayOptions.log = error;
    // Opened before any listener starts, so no request can arrive before there is a gateway to
    // take it. A database that cannot be opened ends the command with 1.
    auto gateway = OpenGateway(location.Value(), std::move(gatewayOptions));
    if (!gateway) {
        std::fprintf(stderr, "contentserver serve: %s\n", gateway.ErrorText().c_str());
        return 1;
    }
    // The dashboard's listener: its own port, one thread, the same
    // certificate; nothing of it is reachable through the public one.
    std::optional<HttpServer> adminServer;
    if (args.adminListen) {
        // The maker gets the password file, the database location and the error log, and gives
        // back the handler that answers this listener's requests in place of the Router. If it
        // fails, nothing is listening yet.
        auto handler = admin({*args.adminPasswordFile, location.Value(), error});
        if (!handler) {
            std::fprintf(stderr, "contentserver serve: %s\n", handler.ErrorText().c_str());
            return 1;
        }
        ServerOptions adminOptions;
        adminOptions.httpsListen = *args.adminListen;
        adminOptions.certFile = *args.cert;
        adminOptions.keyFile = *args.key;
        adminOptions.threads = 1;
        // Fixed limits for a listener with few users, far below the public defaults: 256
        // connections in all, 64 from one address, 16 of those in the handshake. Only the
        // handshake timeout follows the command line; the other timeouts keep the defaults of
        // ServerLimits.
        adminOptions.limits.maxConnections = 256;
        adminOptions.limits.perClient.connections = 64;
        adminOptions.limits.perClient.handshakes = 16;
        adminOptions.limits.handshakeTimeout = args.handshakeTimeout;
        // Copied while options is still whole; the public server's constructor takes options by
        // move further down, so this block has to stay above it.
        adminOptions.accessLog = options.accessLog;
        adminOptions.errorLog = error;
        adminOptions.handler = std::move(handler.Value());
        adminServer.emplace(*gateway.Value(), std::move(adminOptions));
    }
    HttpServer httpServer(*gateway.Value(), std::move(options));
    // Both servers start before anything is printed, so a "listening on" line also means that the
    // dashboard's listener is up. If the second fails, the command returns 1 and the first one is
    // taken down by its destructor.
    for (HttpServer* server : {&httpServer, adminServer ? &*adminServer : nullptr}) {
        if (!server) continue;
        if (auto started = server->Start(); !started) {
            std::fprintf(stderr, "contentserver serve: %s\n", started.ErrorText().c_str());
            return 1;
        }
    }
    AccessLogSink out = StandardOutputAccessLog();
    // The dashboard's line first: whoever reads the public listening line
    // finds it there already.
    if (adminServer) {
        // Asked for only after Start: with port 0 the system picks the port when the listener is
        // bound, and the line has to show the real one.
        const ListenAddress bound = adminServer->HttpsAddress();
        out("operators' dashboard on " + FormatUrl("https", bound) + "\n");
        // Only a warning, since the address was set by the operator; the server goes on.
        if (bound.host != "127.0.0.1" && bound.host != "::1")
            error("contentserver serve: the operators' dashboard listens on " + bound.host +
                  ", beyond this machine; keep it behind a firewall or a tunnel");
    }
    out("listening on " + FormatUrl("https", httpServer.HttpsAddress()) + "\n");
    if (auto plain = httpServer.HttpAddress()) out("listening on " + FormatUrl("http", *plain) + "\n");

    int received = 0;
    for (;;) {
        // sigwait returns an error number instead of a signal when it fails, and received then
        // holds nothing to act on, so the wait is simply repeated.
        if (sigwait(&signals, &received) != 0) continue;
        // Only the three signals of the set can arrive here. Whatever is not SIGHUP is SIGINT or
        // SIGTERM, which is why the message after the loop needs to tell just those two apart.
        if (received != SIGHUP) break;
        // Renewed certificates arrive as new files under the same names.
        if (adminServer) (void)adminServer->ReloadCertificate();
        // A failed reload does not end the loop: the reason is logged, the certificate in use
        // stays, and the next SIGHUP tries again.
        if (auto reloaded = httpServer.ReloadCertificate())
            error("contentserver serve: SIGHUP received, new connections get the certificate " + *args.cert);
        else
            error("contentserver serve: SIGHUP received, keeping the certificate in use: " +
                  reloaded.ErrorText());
    }
    error(std::string("contentserver serve: ") + (received == SIGINT ? "SIGINT" : "SIGTERM") +
          " received, stopping");
    // Both servers are told to stop before either is waited for, so the dashboard does not go on
    // taking requests while the public server finishes its own. The gateway is still open
    // throughout, as the requests in flight need it for their answers.
    httpServer.Stop();
    if (adminServer) adminServer->Stop();
    httpServer.Wait();
    if (adminServer) adminServer->Wait();
    error("contentserver serve: stopped");
    return 0;
}

}  // namespace server::http
