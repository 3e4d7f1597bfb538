// contentserver validate; see ValidateCommand.h.
#include "server/catalog/ValidateCommand.h"

#include <iomanip>
#include <ostream>
#include <string>

#include "server/catalog/Validate.h"
#include "server/catalog/ValidateCardFace.h"

namespace server::catalog {

namespace {

// The last line is the contract for scripts and has to agree with the return values of
// ValidateCommand.
constexpr const char* kHelp =
    "usage: contentserver validate [--root DIR] [--quiet]\n"
    "Checks the card catalogue (DIR/content/cards/*.tsv) and the localisation data\n"
    "(DIR/assets/localization) that ship together, and prints each problem as\n"
    "file:line: reason. DIR defaults to the source tree the program was built from.\n"
    "\n"
    "It checks: every term the app names, in every language, present and not empty,\n"
    "with its exact key; the same terms in every language; each language's content\n"
    "query template (placeholders, the space before {mode}, returns id, question and\n"
    "mode, and for every game the app can set up the server's gateway accepts it and\n"
    "it answers exactly that language's cards); the flag sprite each language names;\n"
    "card codes, unique ids and enough cards per pack and round for every setting;\n"
    "near-duplicate cards; statements that do not fit the card face at 540 x 960;\n"
    "stray placeholders or markup; words no card, or no teen card, may hold.\n"
    "Then it prints the cards each pack and round gives each setting.\n"
    "Exit status: 0 when all is well, 1 when there are problems, 2 for bad arguments.\n";

}  // namespace

// Prints one row per language, pack and round, including rows whose counts are all zero, so a gap
// in the catalogue shows up as zeros and not as an absent line.
void PrintCoverage(const ValidateReport& report, std::ostream& out) {
    out << "Cards a game can get, per language, pack and round (adult: both genders / no gender; "
           "teen; soft adult; soft teen)\n";
    // These widths are repeated in the row output below, and both must change together. A width
    // applies to the next value alone, while left and right stay in force until switched, hence
    // the switch back to left at the start of each row.
    out << "  " << std::left << std::setw(10) << "language" << std::setw(6) << "pack" << std::setw(7)
        << "round" << std::right << std::setw(7) << "adult" << std::setw(9) << "adult B" << std::setw(7)
        << "teen" << std::setw(11) << "soft adult" << std::setw(11) << "soft teen" << std::setw(7) << "all"
        << "\n";
    for (const auto& [language, packs] : report.coverage) {
        // Packs count from 0 and index the array directly, which is why it has kMaxPack + 1
        // entries. Rounds count from 1, so round 1 sits at index 0.
        for (int pack = 0; pack <= kMaxPack; ++pack) {
            for (int round = 1; round <= kMaxRound; ++round) {
                const Coverage& c = packs[pack][round - 1];
                out << "  " << std::left << std::setw(10) << language << std::setw(6) << pack << std::setw(7)
                    << round << std::right << std::setw(7) << c.adult << std::setw(9) << c.adultNoGender
                    << std::setw(7) << c.teen << std::setw(11) << c.softAdult << std::setw(11) << c.softTeen
                    << std::setw(7) << c.all << "\n";
            }
        }
    }
}

int ValidateCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    // The default root is fixed when the program is built, so an installed copy run elsewhere
    // needs --root.
    std::filesystem::path root = FENDRY_SOURCE_DIR;
    bool quiet = false;
    // Arguments are handled from left to right: --help wins only if no bad argument comes before
    // it, and a later --root replaces an earlier one.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            out << kHelp;
            return 0;
        }
        if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--root") {
            if (i + 1 >= argc) {
                err << "validate: --root needs a folder\n";
                return 2;
            }
            root = argv[++i];
        } else if (arg.rfind("--root=", 0) == 0) {
            // The prefix "--root=" is 7 characters long, so "--root=/data" leaves "/data". An
            // empty value is turned away by the folder test below.
            root = arg.substr(7);
        } else {
            err << "validate: unexpected argument " << arg << " (see validate --help)\n";
            return 2;
        }
    }
    // The error_code overload reports a path that can't be examined as "not a folder" instead of
    // throwing, so it ends in status 2 like other bad arguments.
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        err << "validate: no folder " << root.string() << " (see validate --help)\n";
        return 2;
    }
    const CardFace face = ReadCardFace(root);
    ValidateOptions options;
    options.root = root;
    options.fits = MakeCardFaceCheck(root, face);
    const ValidateReport report = ValidateCatalogue(options);
    // Problems go to err and the table and totals to out, so the two can be redirected apart.
    // --quiet drops just the table; the problems and the totals line are still printed.
    for (const auto& problem : report.problems) err << problem.Text() << "\n";
    if (!quiet) PrintCoverage(report, out);
    out << report.cards << " cards, " << report.terms << " terms, " << report.statementsPosted
        << " content queries posted; card face: " << face.source << "\n";
    if (!report.problems.empty()) {
        err << "validate: " << report.problems.size() << " problem(s)\n";
        return 1;
    }
    out << "validate: no problems\n";
    return 0;
}

}  // namespace server::catalog
