// The operators' dashboard: HTML pages behind one password, on a listener
// of their own (see server/README.md, "The operators' dashboard"). It reads
// and changes the database through the operator's statements
// (catalog/Statistics.h), as the command line does, never through the
// players' endpoints; each request is answered on the listener's thread.
//
//   GET  /login, POST /login, POST /logout
//   GET  /           coverage of the catalogue per language, pack and round
//   GET  /cards      most liked, disliked and reported cards
//   GET  /reports    the report queue; POST /reports hides, shows, dismisses
//   GET  /soft       the soft switches; POST /soft sets one
//   GET  /admin.css
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "server/admin/Sessions.h"
#include "server/gateway/Gateway.h"
#include "server/http/Router.h"
#include "server/http/ServeCommand.h"
#include "server/storage/Database.h"

namespace server::admin {

struct DashboardOptions {
    std::string passwordHash;  // from the password file
    storage::DbLocation db;
    SessionSettings sessions;
    LoginLimitSettings logins;
    std::int64_t top = 20;  // rows of each ranking and of the queue
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    // Failed and refused logins, with the address's key; never a password.
    std::function<void(std::string_view line)> log;
};

class Dashboard {
public:
    explicit Dashboard(DashboardOptions options);
    ~Dashboard();
    Reply Answer(const http::HttpExchange& exchange);
    // Opens the operator's connection to the database now.
    base::Result<void> Open();

    // The handler of a listener that serves the dashboard.
    static http::RequestHandler Handler(std::shared_ptr<Dashboard> dashboard);

    struct Request;

private:
    Reply Page(const Request& request);
    Reply Post(const Request& request);
    Reply Login(const Request& request);
    base::Result<storage::Database*> Db();

    DashboardOptions options;
    SessionStore sessions;
    LoginLimiter logins;
    std::mutex dbMutex;  // one request at a time on the operator's connection
    std::unique_ptr<storage::Database> db;
};

// serve --admin-listen: reads the password file and makes the dashboard.
base::Result<http::RequestHandler> MakeDashboardHandler(const http::AdminSetup& setup);

// The security headers of every dashboard answer.
void AddSecurityHeaders(Reply& reply);

}  // namespace server::admin
