// The cross-store tests' helpers; see StoreTestSupport.h.
#include "tests/server/StoreTestSupport.h"

#include "server/catalog/Catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace storetest {

// Callers get a reference and need not check it. If the server cannot start, the reason is
// reported first and then the whole test program is aborted, not just the current test.
PostgresServer& Postgres() {
    std::string why;
    PostgresServer* server = PostgresServer::Shared(&why);
    if (!server) {
        ADD_FAILURE() << "the private PostgreSQL server did not start: " << why;
        std::abort();
    }
    return *server;
}

std::vector<std::filesystem::path> CatalogueFiles() {
    return server::catalog::CatalogueFiles(FENDRY_SOURCE_DIR "/content/cards");
}

// Runs the program to its end and returns its output. A non-zero exit code becomes an error naming
// the subcommand, which is taken from the first argument, so the list must not be empty.
base::Result<std::string> RunContentServer(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{(ProjectBinDir() / "contentserver").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string output;
    const int code = RunProgram(command, output);
    if (code != 0)
        return base::Error{"contentserver " + arguments.front() + " exited " + std::to_string(code) + ": " +
                           output};
    return output;
}

namespace {

// Takes a PostgreSQL URL or an SQLite path alike, so both kinds of store are filled by the same
// commands from the same files. The first command that fails ends it, and its output is passed on
// as the error.
base::Result<void> Fill(const std::string& db) {
    std::vector<std::string> import{"import", "--db", db};
    for (const auto& file : CatalogueFiles()) import.push_back(file.string());
    if (auto r = RunContentServer(import); !r) return base::Error{r.ErrorText()};
    if (auto r = RunContentServer(
            {"soft", "--db", db, "--app", "Fendry2020", "--version", "1.3", "--platform", "1", "on"});
        !r)
        return base::Error{r.ErrorText()};
    return {};
}

}  // namespace

base::Result<std::string> CataloguedPostgres(const std::string& name) {
    auto url = Postgres().CreateDatabase(name);
    if (!url) return url;
    if (auto r = Fill(url.Value()); !r) return base::Error{r.ErrorText()};
    return url;
}

// The file lives in the caller's folder, which has to outlast any server started on it.
base::Result<std::filesystem::path> CataloguedSqlite(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "content.db";
    if (auto r = Fill(file.string()); !r) return base::Error{r.ErrorText()};
    return file;
}

base::Result<std::unique_ptr<ServerProcess>> Serve(const std::string& db, std::vector<std::string> extra,
                                                   unsigned threads) {
    ServerProcessOptions options;
    options.threads = threads;
    options.database = db;
    // Every client of a test is on 127.0.0.1: no per-address limits.
    options.extraArguments = {"--write-rate", "0", "--new-cards-per-address", "0"};
    options.extraArguments.insert(options.extraArguments.end(), extra.begin(), extra.end());
    return ServerProcess::Start(std::move(options));
}

httptest::HttpsResult Post(httptest::HttpsClient& client, const ServerProcess& server, std::string_view path,
                           const std::string& query, std::optional<std::string> rownbr) {
    std::string form = "query=" + httptest::FormEncode(query);
    // Without a value the field is left out altogether, which is not the same form as one with an
    // empty field.
    if (rownbr) form += "&rownbr=" + httptest::FormEncode(*rownbr);
    return client.PostForm(server.BaseUrl() + std::string(path), form);
}

// Splits a JSON array into the exact text of its outermost objects without parsing them, so rows
// can be compared byte for byte. For example, [{"id":1},{"id":2}] gives {"id":1} and {"id":2}; a
// body without objects gives no rows.
std::vector<std::string> RowsOf(std::string_view body) {
    std::vector<std::string> rows;
    int depth = 0;
    bool inString = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string. Braces inside a string are never counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            // Only the step from depth 0 to 1 marks a start, so a nested object stays part of its
            // row.
            if (depth++ == 0) start = i;
        } else if (c == '}' && --depth == 0) {
            // The length includes the closing brace: in [{"a":1}] the row starts at 1 and ends at
            // 7, which makes 7 characters.
            rows.emplace_back(body.substr(start, i - start + 1));
        }
    }
    return rows;
}

}  // namespace storetest
