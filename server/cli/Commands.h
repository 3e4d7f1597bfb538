// The operator's commands of contentserver besides serve: import the
// catalogue, set the soft switch, show card statistics, moderate cards, migrate
// the schema. Each takes its own
// argv with argv[0] the command's name, prints to the given streams and
// returns the exit status: 0 done, 1 failed, 2 bad arguments.
#pragma once

#include <iosfwd>

namespace server::cli {

int ImportCommand(int argc, char** argv, std::ostream& out, std::ostream& err);
int SoftCommand(int argc, char** argv, std::ostream& out, std::ostream& err);
int StatsCommand(int argc, char** argv, std::ostream& out, std::ostream& err);
int ModerationCommand(int argc, char** argv, std::ostream& out, std::ostream& err);
int MigrateCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace server::cli
