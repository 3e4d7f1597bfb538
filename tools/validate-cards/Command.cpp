// validate-cards; see Command.h.
#include "tools/validate-cards/Command.h"

#include <iomanip>
#include <ostream>
#include <string>

#include "tools/validate-cards/CardFace.h"
#include "tools/validate-cards/Validate.h"

namespace validate {

namespace {

// Turns the command line into options for the validator, runs it once and prints what it found.
// ValidateCommand reads the arguments, makes sure the root folder exists, measures the card face
// and hands both to ValidateCatalogue; the report that comes back feeds the problem list,
// PrintCoverage and PrintShares. Problems and argument errors go to err, while help, tables and
// the summary go to out, so the two can be redirected apart.
constexpr const char* kHelp =
    "usage: validate-cards [--root DIR] [--quiet] [--shares] [--no-queries]\n"
    "Checks the card catalogue (DIR/content/cards/*.tsv and the kinds and word\n"
    "lists beside each) and the localisation data (DIR/assets/localization) that\n"
    "ship together, and prints each problem as file:line: reason. DIR defaults to\n"
    "the source tree the program was built from.\n"
    "\n"
    "It checks: every term the app names, in every language, present and not empty,\n"
    "with its exact key; the same terms in every language; each language's content\n"
    "query template (placeholders, the space before {mode}, returns id, question and\n"
    "mode, and for every game the app can set up the server's gateway accepts it and\n"
    "it answers exactly that language's cards); the flag sprite each language names;\n"
    "card codes, unique ids and enough cards per pack and round for every setting;\n"
    "each card's kind and the kinds' shares of every pack and round; near-duplicate\n"
    "cards; statements that do not fit the card face at 540 x 960; stray\n"
    "placeholders or markup; invisible or direction control characters; alcohol\n"
    "in teen cards and in what teens see, drinking in soft cards, downing drinks,\n"
    "shots or driving in any card, sip amounts beyond 1 to 3 or multiplied; French\n"
    "typography in French cards and terms.\n"
    "Then it prints the cards each pack and round gives each setting against its\n"
    "minimum (--quiet: not), and with --shares the kinds' shares of each cell.\n"
    "--no-queries checks the query templates' form but posts no game through the\n"
    "gateway: a quicker check while writing cards.\n"
    "Exit status: 0 when all is well, 1 when there are problems, 2 for bad arguments.\n";

}  // namespace

void PrintCoverage(const ValidateReport& report, std::ostream& out) {
    out << "Cards a game can get, per language, pack and round, against the least each needs "
           "(! marks a cell short)\n";
    // setw holds for the next item only and is repeated for each column, while left and right stay
    // in force until changed. The rows below must use the same widths to line up with this
    // heading.
    out << "  " << std::left << std::setw(10) << "language" << std::setw(6) << "pack" << std::setw(7)
        << "round" << std::right;
    // Heading and rows loop over the same settings, so a column and its heading stay in the same
    // order when a setting is added.
    for (const auto& setting : server::catalog::kCoverageSettings) out << std::setw(12) << setting.column;
    out << std::setw(7) << "all"
        << "\n";
    for (const auto& [language, packs] : report.coverage) {
        for (int pack = 0; pack <= kMaxPack; ++pack) {
            for (int round = 1; round <= kMaxRound; ++round) {
                const Coverage& c =
                    packs[static_cast<std::size_t>(pack)][static_cast<std::size_t>(round - 1)];
                // The minimum depends on the round alone, so all languages and packs are held to
                // the same numbers.
                const Coverage least = server::catalog::MinimumCoverage(round);
                out << "  " << std::left << std::setw(10) << language << std::setw(6) << pack << std::setw(7)
                    << round << std::right;
                for (const auto& setting : server::catalog::kCoverageSettings) {
                    // cell is a pointer to a member of Coverage, so one setting picks the matching
                    // field from both the count and the minimum.
                    const int have = c.*setting.cell;
                    const int need = least.*setting.cell;
                    // Joined into one string first, so that the width covers the whole entry. 7
                    // cards against 10 print as "7/10!" and 12 against 10 as "12/10 "; the blank
                    // keeps the digits of marked and unmarked cells in line.
                    out << std::setw(12)
                        << (std::to_string(have) + "/" + std::to_string(need) + (have < need ? "!" : " "));
                }
                out << std::setw(7) << c.all << "\n";
            }
        }
    }
}

void PrintShares(const ValidateReport& report, std::ostream& out) {
    out << "Kinds per language, pack and round (cards, share of the cell)\n";
    for (const auto& [language, packs] : report.kinds) {
        for (int pack = 0; pack <= kMaxPack; ++pack) {
            for (int round = 1; round <= kMaxRound; ++round) {
                const KindCounts& counts =
                    packs[static_cast<std::size_t>(pack)][static_cast<std::size_t>(round - 1)];
                int total = 0;
                for (int n : counts) total += n;
                out << "  " << language << " pack " << pack << " round " << round << " (" << total << "):";
                if (total == 0) out << " no kinds";
                // Skipping kinds without cards also keeps the division sound, as a count above
                // zero means total is too. Adding half of total rounds to the nearest per cent: 2
                // of 3 cards give (200 + 1) / 3 = 67. Rounded shares need not add up to 100.
                for (std::size_t k = 0; k < kKindCount; ++k)
                    if (counts[k] > 0)
                        out << " " << KindName(static_cast<Kind>(k)) << " " << counts[k] << " ("
                            << (counts[k] * 100 + total / 2) / total << " %)";
                out << "\n";
            }
        }
    }
}

int ValidateCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    // Fixed when the program is built, so a run where that folder does not exist needs --root.
    std::filesystem::path root = FENDRY_SOURCE_DIR;
    bool quiet = false;
    bool shares = false;
    bool postQueries = true;
    // argv[0] may only be read as a name when argc is above zero; the fixed name covers an empty
    // list.
    const std::string name = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "validate-cards";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help ends the run at once, and later arguments are not looked at. A bad argument before
        // it still returns 2 first.
        if (arg == "--help" || arg == "-h") {
            out << kHelp;
            return 0;
        }
        if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--shares") {
            shares = true;
        } else if (arg == "--no-queries") {
            postQueries = false;
        } else if (arg == "--root") {
            if (i + 1 >= argc) {
                err << name << ": --root needs a folder\n";
                return 2;
            }
            // The increment consumes the value, or the loop would read the folder as an argument
            // of its own.
            root = argv[++i];
        } else if (arg.rfind("--root=", 0) == 0) {
            // 7 is the length of "--root=". If the root is given more than once, the last one
            // counts.
            root = arg.substr(7);
        } else {
            err << name << ": unexpected argument " << arg << " (see --help)\n";
            return 2;
        }
    }
    // With an error code the test returns false instead of throwing, so a path that cannot be
    // examined also ends in status 2.
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        err << name << ": no folder " << root.string() << " (see --help)\n";
        return 2;
    }
    // Kept until the end, because the summary names where the box came from.
    const CardFace face = ReadCardFace(root);
    ValidateOptions options;
    options.root = root;
    options.fits = MakeCardFaceCheck(root, face);
    options.postQueries = postQueries;
    const ValidateReport report = ValidateCatalogue(options);
    // Printed even with --quiet, which drops the coverage table alone.
    for (const auto& problem : report.problems) err << problem.Text() << "\n";
    if (!quiet) PrintCoverage(report, out);
    if (shares) PrintShares(report, out);
    out << report.cards << " cards, " << report.terms << " terms, " << report.statementsPosted
        << " content queries posted; card face: " << face.source << "\n";
    // Decided last, so a run with problems still prints its tables and summary before it returns
    // 1.
    if (!report.problems.empty()) {
        err << name << ": " << report.problems.size() << " problem(s)\n";
        return 1;
    }
    out << name << ": no problems\n";
    return 0;
}

}  // namespace validate
