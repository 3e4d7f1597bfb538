// contentserver stats: per pack and round, the cards each setting gets,
// against the least each needs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "base/TempFolder.h"
#include "server/catalog/Catalog.h"
#include "server/catalog/Importer.h"
#include "server/cli/Commands.h"

namespace {

namespace catalog = server::catalog;
namespace fs = std::filesystem;

// The words of the coverage table's row for a language, pack and round.
std::vector<std::string> CoverageRow(const std::string& text, const std::string& pack,
                                     const std::string& round) {
    const auto table = text.find("Cards a game can get");
    if (table == std::string::npos) return {};
    std::istringstream lines(text.substr(table));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.size() > 2 && w[0] == "English" && w[1] == pack && w[2] == round) return w;
    }
    return {};
}

TEST(CatalogStats, ShowWhatEachSettingGetsAgainstItsMinimum) {
    TempFolder dir;
    const fs::path cards = dir.Path() / "English.tsv";
    {
        std::ofstream out(cards);
        out << catalog::kHeader << "\n"
            << "1\t1\t3\tA\tB\t1\t2\tAdults, soft.\n"
            << "2\t1\t3\tT\tB\t1\t2\tTeens, soft.\n"
            << "3\t1\t3\tB\tM\t0\t2\tEveryone, with a man in the group.\n"
            << "4\t1\t3\tB\tB\t0\t2\tEveryone.\n"
            << "5\t1\t3\tA\tW\t1\t2\tAdults, with a woman in the group.\n";
        // Pack 0, round 1: exactly enough for every setting.
        for (int id = 100; id < 140; ++id) out << id << "\t0\t1\tB\tB\t1\t2\tCard " << id << ".\n";
    }
    const fs::path db = dir.Path() / "cards.db";
    auto imported = catalog::ImportCatalog(db, {cards});
    ASSERT_TRUE(imported.Ok() && imported.Value().problems.empty());
    std::string dbText = db.string();
    char name[] = "stats";
    char dbFlag[] = "--db";
    char* argv[] = {name, dbFlag, dbText.data()};
    std::ostringstream out, err;
    ASSERT_EQ(server::cli::StatsCommand(3, argv, out, err), 0) << err.str();
    const std::string text = out.str();
    // language, pack, round, then have/least for: adult with both genders,
    // adult, teen, soft adult, soft teen; "!" marks a cell short.
    EXPECT_EQ(CoverageRow(text, "1", "3"),
              (std::vector<std::string>{"English", "1", "3", "4/60!", "2/48!", "2/36!", "1/20!", "1/20!"}))
        << text;
    EXPECT_EQ(CoverageRow(text, "0", "1"),
              (std::vector<std::string>{"English", "0", "1", "40/40", "40/32", "40/24", "40/16", "40/16"}))
        << text;
}

}  // namespace
