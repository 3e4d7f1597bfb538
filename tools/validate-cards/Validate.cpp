// The catalogue validator's run: reads the catalogue and the texts once and
// hands them to each check; see Validate.h.
#include "tools/validate-cards/Validate.h"

#include "server/catalog/Importer.h"
#include "tools/validate-cards/CoverageCheck.h"
#include "tools/validate-cards/Markup.h"
#include "tools/validate-cards/NearDuplicates.h"
#include "tools/validate-cards/QueryCheck.h"
#include "tools/validate-cards/Terms.h"
#include "tools/validate-cards/Typography.h"
#include "tools/validate-cards/Wording.h"

namespace validate {

namespace fs = std::filesystem;

namespace {

void CheckStatements(const File& file, const LanguageWords& words, const FitCheck& fits,
                     std::vector<Problem>& problems) {
    // Depends on the file's language alone, so it is worked out once and not for each card.
    const bool french = IsFrench(file.language);
    for (const auto& card : file.cards) {
        // Ties each message to the card's own line. The checks below are independent, so one card
        // can collect several problems.
        auto problem = [&](const std::string& message) {
            problems.push_back({file.path.string(), card.line, message});
        };
        if (auto stray = StrayMarkup(card.statement)) problem("the statement holds " + *stray);
        if (auto invisible = InvisibleCharacter(card.statement)) problem("the statement holds " + *invisible);
        // The typography messages name the mark and what is wrong beside it, so they take no
        // prefix, unlike the two checks above.
        if (french)
            if (auto typography = FrenchTypography(card.statement)) problem(*typography);
        for (const auto& message : CardWordingProblems(card, words)) problem(message);
        // An empty std::function tests false, so without a FitCheck the card face is skipped. A
        // returned value is the reason for a misfit; nullopt means the statement fits.
        if (fits)
            if (auto why = fits(card.statement)) problem("the statement does not fit the card face: " + *why);
    }
}

// The checks of terms that depend on their language: what teens see, French
// typography, invisible characters.
void CheckTermTexts(const Language& language, const LanguageWords* words, std::vector<Problem>& problems) {
    const bool french = IsFrench(language.name);
    for (const auto& [key, term] : language.terms) {
        // A term whose value is not a string has no text to examine here.
        if (!term.isString) continue;
        auto problem = [&](const std::string& message) {
            problems.push_back({term.file, term.line, "term \"" + key + "\": " + message});
        };
        // Runs before the query is skipped below, so a hidden character inside the SQL is still
        // reported.
        if (auto invisible = InvisibleCharacter(term.text)) problem("holds " + *invisible);
        if (key == "Settings/query") continue;  // SQL, not French
        if (french)
            if (auto typography = FrenchTypography(term.text)) problem(*typography);
        // words is null for a language that has no card file, since its lists were not read; the
        // alcohol check is then left out while the others still run.
        if (words && TeensSee(key))
            if (auto wording = TermWordingProblem(term.text, *words)) problem(*wording);
    }
}

}  // namespace

ValidateReport ValidateCatalogue(const ValidateOptions& options) {
    ValidateReport report;
    const fs::path cardsDir = options.root / "content/cards";
    const std::string shownDir = ShownPath(cardsDir, options.root);
    const std::vector<fs::path> paths = server::catalog::CatalogueFiles(cardsDir);
    // An empty catalogue is a problem but does not end the run: the localisation checks below
    // still report theirs.
    if (paths.empty()) report.problems.push_back({shownDir, 0, "no card files (*.tsv)"});

    // Kept apart from report.problems until the catalogue is read, because whether this list is
    // empty decides below if the content queries may be posted.
    std::vector<Problem> cardProblems;
    std::vector<File> files;
    for (const auto& path : paths) {
        File file = server::catalog::ReadCatalogFile(path, cardProblems);
        // From here on the file carries its shown path, which the later checks put in their
        // messages. To open a file again use paths, which keeps the real ones.
        file.path = ShownPath(path, options.root);
        files.push_back(std::move(file));
    }
    server::catalog::CheckUniqueIds(files, cardProblems);
    // Shortened in one pass, after both the reader and the id check have added their problems.
    for (auto& p : cardProblems) p.file = ShownPath(p.file, options.root);
    report.problems.insert(report.problems.end(), cardProblems.begin(), cardProblems.end());

    // These problems go straight to the report, so a fault in the localisation does not by itself
    // stop the posting of queries.
    const auto languages = ReadLanguages(options.root, report.problems);
    for (const auto& file : files)
        if (!languages.count(file.language))
            report.problems.push_back({file.path.string(), 0,
                                       "no localisation for " + file.language + " (assets/localization/" +
                                           file.language + ".json), so no query selects these cards"});
    report.terms = CheckTerms(options.root, languages, report.problems);
    // Queries are posted only when the option asks for it and the card files gave no problem. One
    // bad row in any language turns posting off for all of them; the call is still made, with
    // false.
    report.statementsPosted = CheckQueryTemplates(
        languages, files, paths, options.postQueries && cardProblems.empty(), report.problems);

    std::map<std::string, LanguageWords> words;
    for (const auto& file : files) {
        report.cards += static_cast<int>(file.cards.size());
        // Stored in the map and not in a local because the terms loop below needs the lists again.
        // References into a std::map stay valid when other languages are added.
        const LanguageWords& lists = words[file.language] =
            ReadLanguageWords(cardsDir, shownDir, file.language, report.problems);
        report.coverage[file.language] = CheckCoverage(file, report.problems);
        const fs::path kindsPath = cardsDir / (file.language + ".kinds.tsv");
        // Takes the path twice: the real one to open the file, the shown one for messages.
        const KindFile kinds = ReadKinds(kindsPath, ShownPath(kindsPath, options.root), report.problems);
        report.kinds[file.language] = CheckKinds(file, kinds, report.problems);
        CheckStatements(file, lists, options.fits, report.problems);
        CheckNearDuplicates(file, report.problems);
    }
    // Must come after the loop over the files, which fills words. A language with terms but no
    // cards is not found there and passes null.
    for (const auto& [name, language] : languages) {
        const auto it = words.find(name);
        CheckTermTexts(language, it == words.end() ? nullptr : &it->second, report.problems);
    }
    return report;
}

}  // namespace validate
