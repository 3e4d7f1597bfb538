// See Dashboard.h.
#include "server/admin/Dashboard.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "base/ShareCode.h"
#include "base/Text.h"
#include "server/admin/Html.h"
#include "server/admin/Password.h"
#include "server/catalog/Statistics.h"
#include "server/http/FormDecoder.h"

namespace server::admin {

namespace {

// The __Host- prefix makes the browser keep these only as sent: Secure, for
// this host alone, path /; no other site or subdomain can plant one.
constexpr std::string_view kSessionCookie = "__Host-fendry-admin";
// Holds the login form's token before there is a session. Login sets it, Post compares it with the
// form's csrf field, and a successful login expires it.
constexpr std::string_view kLoginCookie = "__Host-fendry-login";

// Indexed by pack number in Chart, so there must be an entry for each pack from 0 to
// catalog::kMaxPack; raising that limit needs another hue here.
constexpr std::string_view kPackHues[] = {"#f26b5b", "#f2a93b", "#2bb3a3", "#8e6cef", "#cbef84"};

// Walks the Cookie header pair by pair and returns the value of the first pair with this name. For
// "a=1; b=2" and the name b, the second pair loses its leading space and gives "2". A missing
// cookie and one with an empty value both give an empty view. The result points into header, so it
// must not outlive it.
std::string_view CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        std::string_view pair = header.substr(0, end);
        // Without the npos case the last pair would never be consumed: npos + 1 wraps to 0, so
        // substr would return the whole header again and the loop would not end.
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        // The strict size comparison keeps pair[name.size()] in range, and the test for '=' stops
        // a longer cookie name that merely begins with this one from matching.
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
    }
    // Callers need no separate test for a missing cookie: an empty token fails the length checks
    // in Login and Post.
    return {};
}

// A maxAgeSeconds of 0 makes the browser drop the cookie at once, which is how Post ends both
// cookies. The attributes must match what the __Host- prefix demands (Secure, Path=/, no Domain),
// or the browser rejects the cookie. The value is written as it stands, so it must hold no
// semicolon.
std::string SetCookie(std::string_view name, std::string_view value, std::int64_t maxAgeSeconds) {
    return std::string(name) + "=" + std::string(value) +
           "; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(maxAgeSeconds);
}

// The body goes out as given, so whatever data it holds must have been through Escape already.
Reply Html(int status, std::string body) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = std::move(body);
    return reply;
}

// 303 makes the browser fetch the location with GET even after a POST, so reloading the page that
// follows does not send the form a second time.
Reply Redirect(std::string_view location) {
    Reply reply;
    reply.status = 303;
    reply.body = "see " + std::string(location) + "\n";
    reply.headers.emplace_back("Location", std::string(location));
    return reply;
}

// Gives digits and perhaps a minus sign, which is why its results go into markup and attributes
// without Escape.
std::string Number(std::int64_t n) {
    return std::to_string(n);
}

// A hidden field and the form's opening: every form carries the token.
std::string FormStart(std::string_view action, std::string_view csrf, std::string_view cssClass = {}) {
    // Leaves the form element open: the caller adds its fields and button and then the closing
    // tag. Post checks the token against the session's, so csrf must be the session's own. Login
    // writes its form by hand because its token comes from a cookie instead.
    std::string out = "<form method=\"post\" action=\"" + Escape(action) + "\"";
    if (!cssClass.empty()) out += " class=\"" + Escape(cssClass) + "\"";
    out += "><input type=\"hidden\" name=\"csrf\" value=\"" + Escape(csrf) + "\">";
    return out;
}

// Hidden only from view: the value comes back from the browser like any typed field, so Post
// checks it again.
std::string Hidden(std::string_view name, std::string_view value) {
    return "<input type=\"hidden\" name=\"" + Escape(name) + "\" value=\"" + Escape(value) + "\">";
}

// Escapes the title but inserts the body as markup, so callers escape the data they put in it. The
// referrer tag repeats the policy that AddSecurityHeaders sends, which the origin check in Post
// relies on.
std::string Document(std::string_view title, std::string_view body) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<meta name=\"referrer\" content=\"same-origin\">"
           "<title>" +
           Escape(title) +
           " · Fendry operators</title><link rel=\"stylesheet\" href=\"/admin.css\"></head><body>" +
           std::string(body) + "</body></html>\n";
}

struct NavItem {
    std::string_view path;
    std::string_view label;
};
// Each path must also be in Answer's kPages, or its link leads to the 404 page. Frame compares
// these with the request's path to mark the current page.
constexpr NavItem kNav[] = {{"/", "Coverage"},
                            {"/cards", "Cards"},
                            {"/reports", "Report queue"},
                            {"/soft", "Soft mode"},
                            {"/codes", "Shared codes"}};

// The shell of the pages behind the login. It needs the session's token even for a page without
// forms of its own, because the log out button in the header is a form. The title is escaped here;
// the body is inserted as markup.
std::string Frame(std::string_view path, std::string_view title, std::string_view csrf,
                  std::string_view body) {
    std::string out = "<header><span class=\"brand\">Fendry operators</span><nav>";
    for (const NavItem& item : kNav) {
        out += "<a href=\"" + Escape(item.path) + "\"";
        if (item.path == path) out += " aria-current=\"page\"";
        out += ">" + Escape(item.label) + "</a>";
    }
    // Logging out changes state, so it is a form with the token rather than a link; Answer takes
    // /logout by POST alone.
    out += "</nav>" + FormStart("/logout", csrf) +
           "<button class=\"secondary\" type=\"submit\">Log out</button></form>";
    out += "</header><main><h1>" + Escape(title) + "</h1>" + std::string(body) + "</main>";
    return Document(title, out);
}

std::string Empty(std::string_view text) {
    return "<p class=\"empty\">" + Escape(text) + "</p>";
}

// Cards of each pack per round of one language, as grouped bars in the
// packs' hues; every bar also says its numbers in its title.
std::string Chart(const std::vector<catalog::PackCount>& counts, std::string_view language) {
    // Starts at 1 rather than 0 because the bar heights are divided by it: a language whose counts
    // are all zero then gets flat bars instead of a division by zero.
    std::int64_t most = 1;
    for (const auto& line : counts)
        if (line.language == language)
            for (std::int64_t n : line.rounds) most = std::max(most, n);
    // The sizes depend on each other: a bar and its gap take 23 units, so pack 4 starts 6 + 4 * 23
    // = 98 into its group and ends at 118, inside the group's 128. More packs or wider bars need a
    // larger kGroup.
    constexpr int kLeft = 44, kGroup = 128, kBar = 20, kTop = 12, kHeight = 150;
    const int width = kLeft + kGroup * catalog::kMaxRound + 8;
    std::string out = "<svg class=\"chart\" role=\"img\" width=\"" + Number(width) + "\" height=\"" +
                      Number(kTop + kHeight + 30) + "\" viewBox=\"0 0 " + Number(width) + " " +
                      Number(kTop + kHeight + 30) + "\" aria-label=\"Cards per pack and round, " +
                      Escape(language) + "\">";
    // The y of the zero line, 12 + 150 = 162. SVG's y grows downwards, so a bar of height h starts
    // at base - h. The 30 units below the line hold the round labels.
    const int base = kTop + kHeight;
    out += "<line x1=\"" + Number(kLeft - 4) + "\" y1=\"" + Number(base) + "\" x2=\"" + Number(width - 8) +
           "\" y2=\"" + Number(base) + "\" stroke=\"#5a5670\"/>";
    out += "<text x=\"4\" y=\"" + Number(kTop + 10) + "\">" + Number(most) + "</text>";
    out += "<text x=\"4\" y=\"" + Number(base) + "\">0</text>";
    for (int round = 1; round <= catalog::kMaxRound; ++round) {
        const int groupX = kLeft + kGroup * (round - 1);
        for (const auto& line : counts) {
            // A pack outside the range has no hue in kPackHues and no place in the group, so it is
            // left out of the drawing; the table that Page writes below still lists it.
            if (line.language != language || line.pack < 0 || line.pack > catalog::kMaxPack) continue;
            // Rounds count from 1 but the array from 0, so round 1 is at index 0.
            const std::int64_t n = line.rounds[static_cast<std::size_t>(round - 1)];
            // Multiplies before dividing, since integer division would otherwise round nearly
            // every bar to nothing: 7 cards against a most of 20 give 1050 / 20 = 52 units, while
            // 7 / 20 first would give 0. The tallest bar is exactly kHeight.
            const int h = static_cast<int>(n * kHeight / most);
            const int x = groupX + 6 + static_cast<int>(line.pack) * (kBar + 3);
            out += "<rect x=\"" + Number(x) + "\" y=\"" + Number(base - h) + "\" width=\"" + Number(kBar) +
                   "\" height=\"" + Number(h) + "\" rx=\"3\" fill=\"" +
                   std::string(kPackHues[static_cast<std::size_t>(line.pack)]) + "\"><title>Pack " +
                   Number(line.pack) + ", round " + Number(round) + ": " + Number(n) +
                   " cards</title></rect>";
        }
        out += "<text x=\"" + Number(groupX + 36) + "\" y=\"" + Number(base + 20) + "\">Round " +
               Number(round) + "</text>";
    }
    return out + "</svg>";
}

// Colours the swatches by class name (p0, p1 and so on) because the page's policy, style-src
// 'self', blocks inline style attributes. The bars in Chart take their colour from the SVG fill
// attribute, which that policy does not cover, so the two sets of colours have to be kept in step.
std::string Legend() {
    std::string out = "<div class=\"legend\">";
    for (int pack = 0; pack <= catalog::kMaxPack; ++pack)
        out += "<span><span class=\"swatch p" + Number(pack) + "\"></span>Pack " + Number(pack) + "</span>";
    return out + "</div>";
}

std::string CardCell(std::string_view text) {
    return "<td class=\"card\">" + Escape(text) + "</td>";
}

// A reported card's count, name, text and reasons, as table cells.
std::string ReportCells(const server::catalog::ReportedCard& card) {
    // Gives four cells without the row around them, in the order of the headings Reports, Card,
    // Text and Reasons that both tables on /cards and /reports use. The report queue adds its own
    // fifth cell.
    std::string out = "<td class=\"n\" data-label=\"Reports\">" + Number(card.reports) +
                      "</td><td class=\"nowrap\">" + Escape(server::catalog::TableWhat(card.table)) + " " +
                      Number(card.id);
    if (card.present) out += "<br>" + Escape(card.language);
    if (card.hidden) out += " <span class=\"tag hidden\">hidden</span>";
    out += "</td>";
    // Reports can outlast their card. The row is still shown, without language or text, so that an
    // operator can dismiss them.
    out += card.present ? CardCell(card.text) : "<td class=\"empty\">no longer there</td>";
    out += "<td class=\"reasons\">";
    for (std::size_t r = 0; r < card.reasons.size(); ++r)
        out += std::string(r ? ", " : "") + "<span>" + Escape(card.reasons[r].first) + " " +
               Number(card.reasons[r].second) + "</span>";
    return out + "</td>";
}

}  // namespace

// One request as the dashboard reads it.
struct Dashboard::Request {
    // A reference, and path is a view, so a Request is valid only while Answer handles the
    // exchange and must not be stored.
    const http::HttpExchange& exchange;
    std::string_view path;
    // Empty when the cookie names no session the store knows; Page reads it without a test, so it
    // is checked before Page is called.
    std::optional<SessionStore::Session> session;
    // Empty as Answer makes it. Post fills a copy of its own from the body, and a failed login
    // hands Login a form that holds just the error.
    http::FormFields form;
    Clock::time_point now;
    // A missing field reads as an empty one, so the checks in Post refuse both the same way.
    std::string_view Field(std::string_view name) const {
        return form.Find(name).value_or(std::string_view{});
    }
};

// Answer calls this once on each of its ways out, including refusals and the style sheet. It
// appends, so a second call on the same reply would send the headers twice.
void AddSecurityHeaders(Reply& reply) {
    // No script, no frame, no other origin: the pages are markup and one
    // stylesheet, and forms post only back here.
    reply.headers.emplace_back("Content-Security-Policy",
                               "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                               "frame-ancestors 'none'; base-uri 'none'");
    // Makes the browser keep to the declared content type instead of guessing one from the body.
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // Says the same as frame-ancestors above, for browsers that do not read that directive.
    reply.headers.emplace_back("X-Frame-Options", "DENY");
    // same-origin, not no-referrer: with no referrer at all a browser
    // posts its forms with "Origin: null", which the origin check refuses.
    reply.headers.emplace_back("Referrer-Policy", "same-origin");
    reply.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
    reply.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
}

// The stores are built from this->options, the member, because the parameter of the same name has
// already been moved from. That needs options to be declared before sessions and logins in the
// class, since members are initialized in order of declaration.
Dashboard::Dashboard(DashboardOptions options)
    : options(std::move(options)), sessions(this->options.sessions), logins(this->options.logins) {}

Dashboard::~Dashboard() = default;

// The lambda holds the shared pointer, so the dashboard lives as long as any copy of the handler.
// The answer is made in full and passed to done before the call returns, which keeps the exchange
// reference valid throughout.
http::RequestHandler Dashboard::Handler(std::shared_ptr<Dashboard> dashboard) {
    return [dashboard](const http::HttpExchange& exchange, std::function<void(Reply)> done) {
        done(dashboard->Answer(exchange));
    };
}

// Prepares everything that can fail before there is a handler: first the password file, then the
// database. An error from either one comes back to the caller instead of showing up at the first
// request.
base::Result<http::RequestHandler> MakeDashboardHandler(const http::AdminSetup& setup) {
    auto hash = ReadPasswordFile(setup.passwordFile);
    if (!hash) return base::Error{hash.ErrorText()};
    // The clock, the row limit and the session and login settings are not touched here, so they
    // keep the defaults of DashboardOptions.
    DashboardOptions options;
    options.passwordHash = hash.Value();
    options.db = setup.db;
    options.log = setup.log;
    auto dashboard = std::make_shared<Dashboard>(std::move(options));
    // Opened now, so that a database the dashboard cannot read stops the
    // start rather than the first page.
    if (auto opened = dashboard->Open(); !opened) return base::Error{"the dashboard: " + opened.ErrorText()};
    return Dashboard::Handler(std::move(dashboard));
}

// Opens the connection through Db and keeps it for the first request. It takes the lock because Db
// expects its caller to hold dbMutex.
base::Result<void> Dashboard::Open() {
    std::lock_guard lock(dbMutex);
    auto opened = Db();
    if (!opened) return base::Error{opened.ErrorText()};
    return {};
}

// The caller must hold dbMutex, for this call and for as long as it uses the pointer, since
// another request may reset db. The connection opens on first use and is then shared; after a
// failed opening db stays null, so the next call tries again.
base::Result<storage::Database*> Dashboard::Db() {
    if (!db) {
        auto opened = storage::OpenDatabase(options.db, storage::SchemaAction::Check);
        if (!opened) return base::Error{opened.ErrorText()};
        db = std::move(opened.Value());
    }
    return db.get();
}

// Routes in a fixed order: the style sheet, unknown paths, posted forms, pages, and last the wrong
// methods. GET /nope gives 404, POST /cards gives 405 with Allow: GET, and GET /logout gives 405
// with Allow: POST.
Reply Dashboard::Answer(const http::HttpExchange& exchange) {
    const std::string_view path = http::PathOfTarget(exchange.target);
    Reply reply;
    // Answered before the session is looked up, because the login page needs the style sheet too.
    if (path == "/admin.css") {
        if (exchange.method != "GET" && exchange.method != "HEAD") {
            reply = Html(405, Document("Not allowed", "<main><p>Only GET here.</p></main>"));
            reply.headers.emplace_back("Allow", "GET");
        } else {
            reply.contentType = "text/css; charset=utf-8";
            reply.body = std::string(StyleSheet());
        }
        AddSecurityHeaders(reply);
        return reply;
    }
    Request request{exchange,
                    path,
                    sessions.Find(CookieValue(exchange.cookie, kSessionCookie), options.now()),
                    {},
                    options.now()};
    const bool post = exchange.method == "POST";
    // A path added to these lists also needs a branch of its own in Page or Post: the last branch
    // of each takes whatever path is left to be /soft.
    static constexpr std::string_view kPages[] = {"/", "/cards", "/reports", "/soft", "/codes", "/login"};
    static constexpr std::string_view kForms[] = {"/login", "/logout", "/reports", "/soft", "/codes"};
    const bool page = std::find(std::begin(kPages), std::end(kPages), path) != std::end(kPages);
    const bool form = std::find(std::begin(kForms), std::end(kForms), path) != std::end(kForms);
    if (!page && !form) {
        reply = Html(404, Document("Not found",
                                   "<main><h1>Not found</h1><p><a href=\"/\">The dashboard</a></p></main>"));
    } else if (post && form) {
        reply = Post(request);
    } else if (exchange.method == "GET" && page) {
        // /login is tested first, since sending it through the session test would redirect it to
        // itself for ever. Page relies on the session test made here.
        reply = path == "/login" ? Login(request) : request.session ? Page(request) : Redirect("/login");
    } else {
        reply = Html(405, Document("Not allowed", "<main><p>Not with this method.</p></main>"));
        reply.headers.emplace_back("Allow", form && page ? "GET, POST" : form ? "POST" : "GET");
    }
    AddSecurityHeaders(reply);
    return reply;
}

// Serves both GET /login and the second try after a wrong password, where Post passes the message
// in the form's error field. A plain GET has an empty form and so shows no message.
Reply Dashboard::Login(const Request& request) {
    if (request.session) return Redirect("/");
    // Before a session, the login form's token is the one in a cookie of
    // its own: a form posted from elsewhere carries neither.
    std::string token(CookieValue(request.exchange.cookie, kLoginCookie));
    // A token already in the cookie is used again, so login pages open in two tabs both stay
    // valid; a new one for each page would make the older tab stale. 64 is the length Post insists
    // on, so RandomToken has to give that many characters.
    const bool fresh = token.size() != 64;
    if (fresh) token = RandomToken();
    const std::string_view error = request.Field("error");
    std::string body =
        "<main><form class=\"login\" method=\"post\" action=\"/login\"><h1>Fendry operators</h1>" +
        Hidden("csrf", token);
    if (!error.empty()) body += "<p class=\"message\" role=\"alert\">" + Escape(error) + "</p>";
    body +=
        "<label for=\"password\">Password</label><input id=\"password\" name=\"password\" type=\"password\" "
        "autocomplete=\"current-password\" required autofocus>"
        "<button class=\"primary\" type=\"submit\">Log in</button></form></main>";
    Reply reply = Html(200, Document("Log in", body));
    // Sent just when the token is new, so its hour runs from the first login page. Once the
    // browser has dropped the cookie, Post refuses the old form as stale.
    if (fresh) reply.headers.emplace_back("Set-Cookie", SetCookie(kLoginCookie, token, 3600));
    return reply;
}

// Checks from the outside in: the origin, then the form's encoding, then either the login or the
// session and its token, and the database last. The copy is needed because the form is filled in
// here while the incoming request is const.
Reply Dashboard::Post(const Request& incoming) {
    Request request{incoming.exchange, incoming.path, incoming.session, {}, incoming.now};
    // Uses the plain Document rather than Frame, because Frame needs a session's token and many
    // refusals happen without one. The reason is escaped here, so callers may put typed text in
    // it.
    auto refuse = [](int status, std::string_view why) {
        return Html(status,
                    Document("Refused", "<main><h1>Refused</h1><p class=\"message\">" + Escape(why) +
                                            "</p><p><a href=\"/\">Back to the dashboard</a></p></main>"));
    };
    // A browser names the page a form came from; another site's form is
    // refused whatever it carries. (A client that sends no Origin still
    // needs the token.)
    const std::string_view origin = request.exchange.origin;
    // The comparison covers scheme, host and port together, so an Origin of "null" or one that
    // begins with http is refused as well.
    if (!origin.empty() && origin != "https://" + std::string(request.exchange.host))
        return refuse(403, "This form came from another site.");
    auto decoded = http::DecodeForm(request.exchange.body);
    if (!decoded) return refuse(400, "The form could not be read.");
    request.form = std::move(decoded.Value());

    if (request.path == "/login") {
        const std::string_view expected = CookieValue(request.exchange.cookie, kLoginCookie);
        // The length test matters when both sides are missing: with no cookie and no field, two
        // empty strings would otherwise be compared with each other.
        if (expected.size() != 64 || !SameSecret(expected, request.Field("csrf")))
            return refuse(403, "The login form was stale. Open the login page again.");
        std::chrono::seconds retry{0};
        // Asked before the password is checked, so a client over its limit never reaches
        // VerifyPassword. When it refuses, retry holds the wait that goes into both the message
        // and the reply.
        if (!logins.TryAttempt(request.exchange.client, request.now, retry)) {
            if (options.log) options.log("admin: a login was refused: too many attempts");
            Reply reply = refuse(
                429, "Too many login attempts. Try again in " + std::to_string(retry.count()) + " seconds.");
            reply.retryAfterSeconds = static_cast<int>(retry.count());
            return reply;
        }
        if (!VerifyPassword(options.passwordHash, request.Field("password"))) {
            if (options.log) options.log("admin: a login with a wrong password was refused");
            // Built without a session, because Login would answer a browser that is already logged
            // in with a redirect instead of the form. The new form also leaves the typed password
            // behind, while the exchange still carries the cookie, so the page keeps its token.
            Request again{request.exchange, request.path, std::nullopt, {}, request.now};
            again.form.Add("error", "That password is not right.");
            Reply reply = Login(again);
            // Login answers 200 for a page it shows; here the attempt failed.
            reply.status = 403;
            return reply;
        }
        const SessionStore::Session session = sessions.Create(request.now);
        Reply reply = Redirect("/");
        // The cookie gets the same lifetime as the sessions in the store, so the browser does not
        // drop it early.
        reply.headers.emplace_back(
            "Set-Cookie", SetCookie(kSessionCookie, session.token, options.sessions.lifetime.count()));
        reply.headers.emplace_back("Set-Cookie", SetCookie(kLoginCookie, "", 0));
        return reply;
    }

    // Everything below, logging out included, needs both a session and that session's token in the
    // form.
    if (!request.session) return refuse(403, "You are not logged in (or your session ended). Log in again.");
    if (!SessionStore::CsrfMatches(*request.session, request.Field("csrf")))
        return refuse(403, "The form was stale or came from elsewhere. Reload the page and try again.");

    if (request.path == "/logout") {
        // Ends the session in the store as well: clearing the cookie alone would leave the token
        // valid for whoever still holds it.
        sessions.End(request.session->token);
        Reply reply = Redirect("/login");
        reply.headers.emplace_back("Set-Cookie", SetCookie(kSessionCookie, "", 0));
        return reply;
    }

    // Held until the function returns, because the connection is shared and may be reset at the
    // end. Logins and logouts have returned by now, so checking a password does not keep other
    // requests waiting.
    std::lock_guard lock(dbMutex);
    auto database = Db();
    if (!database) return refuse(503, "The database cannot be reached: " + database.ErrorText());
    storage::Database& d = *database.Value();
    // Starts as success, and the branches below store only database errors in it. Bad input and
    // missing rows return directly, so they do not cost the connection.
    base::Result<void> done;
    if (request.path == "/reports") {
        catalog::CardTable table{};
        std::int64_t id = 0;
        const std::string_view idText = request.Field("id");
        // Both results are needed to know that the whole text was a number: "12x" parses without
        // an error but stops at the x, and a number too large for 64 bits sets ec.
        auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        const std::string_view action = request.Field("action");
        // TableNamed also fills in table, so table holds the card's kind only once this test has
        // passed.
        if (!catalog::TableNamed(request.Field("table"), table) || idText.empty() || ec != std::errc{} ||
            end != idText.data() + idText.size() ||
            (action != "hide" && action != "show" && action != "dismiss"))
            return refuse(400, "The form does not name a card and an action.");
        if (action == "dismiss") {
            auto dismissed = catalog::DismissReports(d, table, id);
            if (!dismissed) done = base::Error{dismissed.ErrorText()};
        } else {
            // Two outcomes are kept apart: an error means the database failed, while a false value
            // means there is no such card, which is a 404 and leaves the connection open.
            auto changed = catalog::SetHidden(d, table, id, action == "hide");
            if (!changed)
                done = base::Error{changed.ErrorText()};
            else if (!changed.Value())
                return refuse(404, std::string("There is no ") + catalog::TableWhat(table) + " " +
                                       std::to_string(id) + ".");
        }
    } else if (request.path == "/codes") {
        const std::string_view code = request.Field("code");
        const std::string_view action = request.Field("action");
        // Text that is not in the form of a share code is refused before the database is asked; a
        // well-formed code that does not exist gets the 404 below.
        if (!base::IsShareCode(code) || (action != "block" && action != "unblock"))
            return refuse(400, "The form does not name a code and an action.");
        auto changed = catalog::SetCodeBlocked(d, code, action == "block");
        if (!changed)
            done = base::Error{changed.ErrorText()};
        else if (!changed.Value())
            return refuse(404, "There is no shared code " + std::string(code) + ".");
    } else {
        // Here the path can only be /soft: Answer lets nothing but the paths in kForms through,
        // and the others are handled above.
        const std::string_view platformText = request.Field("platform");
        std::int64_t platform = 0;
        auto [end, ec] =
            std::from_chars(platformText.data(), platformText.data() + platformText.size(), platform);
        const std::string_view state = request.Field("state");
        const std::string_view app = request.Field("app");
        const std::string_view version = request.Field("version");
        // Repeats the limits of the page's form, because a browser applies those but a request
        // need not come from one. A negative platform such as -1 passes, a leading plus sign does
        // not. The sizes count bytes.
        if (app.empty() || version.empty() || app.size() > 200 || version.size() > 200 ||
            platformText.empty() || ec != std::errc{} || end != platformText.data() + platformText.size() ||
            (state != "on" && state != "off"))
            return refuse(400, "Give an app, a version, a whole platform number and on or off.");
        done = catalog::SetSoftSwitch(d, {std::string(app), std::string(version), platform, state == "on"});
    }
    if (!done) {
        db.reset();  // a connection that failed is opened afresh next time
        return refuse(500, done.ErrorText());
    }
    // The paths that get here are pages as well as forms, so the operator lands on the same list,
    // read afresh with the change in it.
    return Redirect(request.path);
}

// Needs a request with a session; Answer sees to that. Each branch sets a title and appends to
// body, and the frame goes around them at the end. The lock is held while the page is built, since
// every query uses the shared connection.
Reply Dashboard::Page(const Request& request) {
    std::lock_guard lock(dbMutex);
    auto database = Db();
    const std::string& csrf = request.session->csrf;
    // Drops the connection so that the next request opens a new one. After that d no longer refers
    // to anything, so callers must return its result at once. It is also used when the opening
    // itself failed, where the reset changes nothing.
    auto failed = [&](const std::string& why) {
        db.reset();
        return Html(503, Frame(request.path, "The database cannot be read", csrf,
                               "<p class=\"message\">" + Escape(why) + "</p>"));
    };
    if (!database) return failed(database.ErrorText());
    storage::Database& d = *database.Value();
    std::string body;
    std::string title;

    if (request.path == "/") {
        title = "Catalogue coverage";
        auto counts = catalog::CountCards(d);
        if (!counts) return failed(counts.ErrorText());
        auto coverage = catalog::GameCoverage(d);
        if (!coverage) return failed(coverage.ErrorText());
        // The languages in the order in which the counts first name them. A section is written for
        // each, so coverage rows of a language without any counts are not shown.
        std::vector<std::string> languages;
        for (const auto& line : counts.Value())
            if (std::find(languages.begin(), languages.end(), line.language) == languages.end())
                languages.push_back(line.language);
        body +=
            "<p class=\"note\">Cards of the catalogue per language, pack and round, and how many a game gets "
            "in each setting against the least it needs (marked ! where short).</p>";
        if (languages.empty()) body += Empty("No cards yet: import the catalogue.");
        for (const std::string& language : languages) {
            body += "<section><h2>" + Escape(language) + "</h2>" + Legend() + Chart(counts.Value(), language);
            body +=
                "<div class=\"wide\"><table><caption class=\"note\">Cards per pack and "
                "round</caption><tr><th>Pack</th>";
            for (int round = 1; round <= catalog::kMaxRound; ++round)
                body += "<th class=\"n\">Round " + Number(round) + "</th>";
            body += "<th class=\"n\">Total</th></tr>";
            for (const auto& line : counts.Value()) {
                if (line.language != language) continue;
                // A pack outside 0 to 4 borrows the nearest swatch, so pack 7 shows p4, while the
                // number beside it stays the real one.
                body += "<tr><td><span class=\"swatch p" + Number(std::clamp<std::int64_t>(line.pack, 0, 4)) +
                        "\"></span>Pack " + Number(line.pack) + "</td>";
                for (std::int64_t n : line.rounds) body += "<td class=\"n\">" + Number(n) + "</td>";
                body += "<td class=\"n\">" + Number(line.total) + "</td></tr>";
            }
            body +=
                "</table></div><div class=\"wide\"><table><caption class=\"note\">Cards a game gets (no "
                "gender chosen: gender B only)"
                "</caption><tr><th>Pack</th><th class=\"n\">Round</th>";
            // The headings and the cells below walk the same list of settings, which keeps the
            // columns aligned when one is added.
            for (const auto& setting : catalog::kCoverageSettings)
                body += "<th class=\"n\">" + Escape(setting.column) + "</th>";
            body += "</tr>";
            for (const auto& row : coverage.Value()) {
                if (row.language != language) continue;
                body += "<tr><td>Pack " + Number(row.pack) + "</td><td class=\"n\">" + Number(row.round) +
                        "</td>";
                for (const auto& setting : catalog::kCoverageSettings) {
                    // The setting's cell is a pointer to a member, so one setting picks the same
                    // field from what a game has and from the least it needs. 12 against 15 is
                    // written as "12 / 15 !" and gets the short class; an equal count is not
                    // short.
                    const int n = row.have.*setting.cell;
                    const int need = row.least.*setting.cell;
                    body += std::string("<td class=\"n") + (n < need ? " short" : "") + "\">" + Number(n) +
                            " / " + Number(need) + (n < need ? " !" : "") + "</td>";
                }
                body += "</tr>";
            }
            body += "</table></div></section>";
        }
    } else if (request.path == "/cards") {
        title = "Cards players like, dislike, skip and report";
        // These two rankings share one table layout. The skipped cards follow separately because
        // they show a single count instead of likes and dislikes.
        for (const auto& [heading, ranking] : {std::pair{"Most liked", catalog::Ranking::MostLiked},
                                               std::pair{"Most disliked", catalog::Ranking::MostDisliked}}) {
            auto ranked = catalog::RankCards(d, ranking, options.top);
            if (!ranked) return failed(ranked.ErrorText());
            body += std::string("<h2>") + heading + "</h2>";
            if (ranked.Value().empty()) {
                body += Empty("None yet.");
                continue;
            }
            body +=
                "<table class=\"rows\"><tr><th class=\"n\">Card</th><th>Language</th><th "
                "class=\"n\">Likes</th>"
                "<th class=\"n\">Dislikes</th><th>Text</th></tr>";
            for (const auto& card : ranked.Value())
                body += "<tr><td class=\"n\" data-label=\"Card\">" + Number(card.id) + "</td><td>" +
                        Escape(card.language) + "</td><td class=\"n\" data-label=\"Likes\">" +
                        Number(card.good) + "</td><td class=\"n\" data-label=\"Dislikes\">" +
                        Number(card.bad) + "</td>" + CardCell(card.text) + "</tr>";
            body += "</table>";
        }
        auto skipped = catalog::RankCards(d, catalog::Ranking::MostSkipped, options.top);
        if (!skipped) return failed(skipped.ErrorText());
        body += "<h2>Most skipped</h2>";
        if (skipped.Value().empty())
            body += Empty("None yet.");
        else {
            body +=
                "<table class=\"rows\"><tr><th class=\"n\">Card</th><th>Language</th><th "
                "class=\"n\">Skips</th><th>Text</th></tr>";
            for (const auto& card : skipped.Value())
                body += "<tr><td class=\"n\" data-label=\"Card\">" + Number(card.id) + "</td><td>" +
                        Escape(card.language) + "</td><td class=\"n\" data-label=\"Skips\">" +
                        Number(card.skipped) + "</td>" + CardCell(card.text) + "</tr>";
            body += "</table>";
        }
        // Asks for all reports, where the queue on /reports asks for the open ones, and offers no
        // buttons: this list is for reading.
        auto reported = catalog::ReportedCards(d, catalog::Reports::All, options.top);
        if (!reported) return failed(reported.ErrorText());
        body += "<h2>Most reported</h2>";
        if (reported.Value().empty())
            body += Empty("None yet.");
        else {
            body +=
                "<table class=\"rows\"><tr><th "
                "class=\"n\">Reports</th><th>Card</th><th>Text</th><th>Reasons</th></tr>";
            for (const auto& card : reported.Value()) body += "<tr>" + ReportCells(card) + "</tr>";
            body += "</table>";
        }
    } else if (request.path == "/reports") {
        title = "Report queue";
        auto reported = catalog::ReportedCards(d, catalog::Reports::Open, options.top);
        if (!reported) return failed(reported.ErrorText());
        body +=
            "<p class=\"note\">Cards with reports no operator has dismissed, most reports first. Hide takes "
            "a "
            "card out of every game at once; Dismiss closes its reports and leaves the card as it is.</p>";
        if (reported.Value().empty())
            body += Empty("No open reports.");
        else {
            body +=
                "<table class=\"rows\"><tr><th "
                "class=\"n\">Reports</th><th>Card</th><th>Text</th><th>Reasons</th>"
                "<th>Action</th></tr>";
            for (const auto& card : reported.Value()) {
                const std::string table = catalog::TableName(card.table);
                const std::string id = Number(card.id);
                // Table and id together name a card, here as in the forms, so the id alone is not
                // enough to tell rows apart.
                body += "<tr data-card=\"" + Escape(table) + "-" + id + "\">" + ReportCells(card) +
                        "<td class=\"actions\">";
                // Writes one complete form per button, with the table, id and action that Post
                // reads for /reports. The names passed in must be among the three that Post
                // accepts: hide, show and dismiss.
                auto action = [&](std::string_view name, std::string_view label) {
                    body += FormStart("/reports", csrf) + Hidden("table", table) + Hidden("id", id) +
                            Hidden("action", name) +
                            "<button class=\"secondary\" type=\"submit\" name=\"do\" value=\"" +
                            Escape(name) + "\">" + Escape(label) + "</button></form>";
                };
                // A card that is gone can be neither hidden nor shown, so its row offers Dismiss
                // alone. For the others the button is the opposite of the present state.
                if (card.present) {
                    if (card.hidden)
                        action("show", "Show");
                    else
                        action("hide", "Hide");
                }
                action("dismiss", "Dismiss");
                body += "</td></tr>";
            }
            body += "</table>";
        }
    } else if (request.path == "/codes") {
        title = "Shared codes";
        auto codes = catalog::SharedCodes(d);
        if (!codes) return failed(codes.ErrorText());
        body +=
            "<p class=\"note\">Each code plays one writer's switched-on cards of one language on other "
            "phones. Block takes them out of every game at once, and a new code of the same writer and "
            "language stays blocked; a single card is hidden from the report queue.</p>";
        if (codes.Value().empty())
            body += Empty("No group shares its cards yet.");
        else {
            body +=
                "<table class=\"rows\"><tr><th>Code</th><th>Language</th><th class=\"n\">Cards</th>"
                "<th>State</th><th>Action</th></tr>";
            for (const auto& code : codes.Value()) {
                // The tag's text literals begin with the rest of the class attribute and its
                // closing quote, so class and label come from one choice. The form sends the
                // opposite of the present state: a blocked code offers unblock.
                body += "<tr data-code=\"" + Escape(code.code) +
                        "\"><td class=\"code\" data-label=\"Code\">" + Escape(code.code) +
                        "</td><td data-label=\"Language\">" + Escape(code.language) +
                        "</td><td class=\"n\" data-label=\"Cards\">" + Number(code.cards) +
                        "</td><td><span class=\"tag " + (code.blocked ? "off\">blocked" : "on\">playing") +
                        "</span></td><td>" + FormStart("/codes", csrf) + Hidden("code", code.code) +
                        Hidden("action", code.blocked ? "unblock" : "block") +
                        "<button class=\"secondary\" type=\"submit\">" +
                        (code.blocked ? "Unblock" : "Block") + "</button></form></td></tr>";
            }
            body += "</table>";
        }
    } else {
        title = "Soft mode";
        auto switches = catalog::SoftSwitches(d);
        if (!switches) return failed(switches.ErrorText());
        body +=
            "<p class=\"note\">An app, version and platform whose switch is on gets soft cards only. No row: "
            "off.</p>";
        if (switches.Value().empty())
            body += Empty("No switches: soft mode is off everywhere.");
        else {
            body +=
                "<table class=\"rows\"><tr><th>App</th><th>Version</th><th class=\"n\">Platform</th><th>Soft "
                "mode</th>"
                "<th>Action</th></tr>";
            // The button sends the row's own app, version and platform back with the state
            // reversed, so Post handles it just like the form at the foot of the page.
            for (const auto& soft : switches.Value()) {
                body += "<tr><td data-label=\"App\">" + Escape(soft.app) +
                        "</td><td data-label=\"Version\">" + Escape(soft.version) +
                        "</td><td class=\"n\" data-label=\"Platform\">" + Number(soft.platform) +
                        "</td><td><span class=\"tag " + (soft.on ? "on\">on" : "off\">off") +
                        "</span></td><td>" + FormStart("/soft", csrf) + Hidden("app", soft.app) +
                        Hidden("version", soft.version) + Hidden("platform", Number(soft.platform)) +
                        Hidden("state", soft.on ? "off" : "on") +
                        "<button class=\"secondary\" type=\"submit\">" +
                        (soft.on ? "Switch off" : "Switch on") + "</button></form></td></tr>";
            }
            body += "</table>";
        }
        // For a combination that has no row yet. The field names, the pattern and the on and off
        // values have to agree with what Post accepts for /soft, which checks them again.
        body +=
            "<h2>Set a switch</h2>" + FormStart("/soft", csrf, "inline-form") +
            "<label>App<input name=\"app\" required maxlength=\"200\" value=\"Fendry2020\"></label>"
            "<label>Version<input name=\"version\" required maxlength=\"200\" value=\"1.3\"></label>"
            "<label>Platform<input name=\"platform\" required inputmode=\"numeric\" pattern=\"-?[0-9]+\" "
            "value=\"1\"></label>"
            "<label>Soft mode<select name=\"state\"><option value=\"on\">on</option><option value=\"off\">off"
            "</option></select></label><button class=\"primary\" type=\"submit\">Set</button></form>";
    }
    return Html(200, Frame(request.path, title, csrf, body));
}

}  // namespace server::admin
