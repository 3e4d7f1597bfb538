// The gateway connections' SQLite authorizer; see Authorizer.h.
#include "server/gateway/Authorizer.h"

#include <cstring>
#include <string_view>

namespace server {

namespace {

struct Grant {
    std::string_view table;
    std::string_view column;
};

constexpr Grant kReadable[] = {
    {"Quorbel", "id"},
    {"Quorbel", "question"},
    {"Quorbel", "gender"},
    {"Quorbel", "age"},
    {"Quorbel", "round"},
    {"Quorbel", "minplayer"},
    {"Quorbel", "mode"},
    {"Quorbel", "soft"},
    {"Quorbel", "language"},
    {"Quorbel", "good"},
    {"Quorbel", "bad"},
    {"Quorbel", "skipped"},
    {"Quorbel", "hidden"},
    {"QuorbelFromUser", "id"},
    {"QuorbelFromUser", "user"},
    {"QuorbelFromUser", "language"},
    {"QuorbelFromUser", "content"},
    {"QuorbelFromUser", "ison"},
    {"QuorbelFromUser", "hidden"},
    {"Soft_manager", "id"},
    {"Soft_manager", "soft"},
    {"Soft_manager", "app"},
    {"Soft_manager", "version"},
    {"Soft_manager", "platform"},
    // A report's checks: its writer's reports of the day (never answered).
    {"Card_report", "user"},
    {"Card_report", "day"},
    // A shared code's writer and language, and whether it is blocked.
    {"Share_code", "code"},
    {"Share_code", "user"},
    {"Share_code", "language"},
    {"Share_code", "blocked"},
};

constexpr Grant kWritable[] = {
    // The counters players raise.
    {"Quorbel", "good"},
    {"Quorbel", "bad"},
    {"Quorbel", "skipped"},
    // A writer's own cards.
    {"QuorbelFromUser", "content"},
    {"QuorbelFromUser", "ison"},
    // A writer's new code in place of the old.
    {"Share_code", "code"},
};

template <std::size_t N>
bool Granted(const Grant (&grants)[N], const char* table, const char* column) {
    // SQLite passes null for arguments an action does not use, and comparing a string_view with
    // null is undefined.
    if (!table || !column) return false;
    for (const Grant& g : grants)
        if (g.table == table && g.column == column) return true;
    return false;
}

bool IsGrantedTable(const char* table) {
    if (!table) return false;
    for (const Grant& g : kReadable)
        if (g.table == table) return true;
    return false;
}

// Keeps out the temp schema and attached databases, where a table could carry a granted name.
bool IsMain(const char* database) {
    return database && std::strcmp(database, "main") == 0;
}

// The address stands for the setting, so no state needs to live anywhere.
Transactions kAllowTransactions = Transactions::Allowed;

int Authorize(void* transactions, int action, const char* a, const char* b, const char* database,
              const char* trigger) {
    // Nothing runs inside triggers or views: the schema has none.
    if (trigger) return SQLITE_DENY;
    switch (action) {
        case SQLITE_TRANSACTION:
            return transactions == &kAllowTransactions ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_SELECT:
            return SQLITE_OK;
        case SQLITE_READ:
            // A table read for its row ids only (SELECT id ...) is asked with an
            // empty column name and no database name.
            if (b && *b == '\0') return IsGrantedTable(a) ? SQLITE_OK : SQLITE_DENY;
            return IsMain(database) && Granted(kReadable, a, b) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_UPDATE:
            return IsMain(database) && Granted(kWritable, a, b) ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_INSERT:
            if (IsMain(database) && a &&
                (std::strcmp(a, "Card_report") == 0 || std::strcmp(a, "Share_code") == 0))
                return SQLITE_OK;
            [[fallthrough]];
        case SQLITE_DELETE:
            return IsMain(database) && a && std::strcmp(a, "QuorbelFromUser") == 0 ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_FUNCTION:
            return b && std::strcmp(b, "random") == 0 ? SQLITE_OK : SQLITE_DENY;
        default:
            return SQLITE_DENY;
    }
}

}  // namespace

void InstallGatewayAuthorizer(sqlite3* db, Transactions transactions) {
    sqlite3_set_authorizer(db, Authorize,
                           transactions == Transactions::Allowed ? &kAllowTransactions : nullptr);
}

}  // namespace server
