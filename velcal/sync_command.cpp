// What a sync did goes on standard output in one line, only when it changed
// something (a crontab line mails nothing for a quiet run); each conflict,
// join, deferral and event left alone goes on stderr. Something left for the
// next sync is no failure: the exit status stays 0, so that the loop
// `velcal sync && vdirsyncer sync && velcal sync` goes on.
#include "velcal/sync_command.h"

#include "sync/sync_run.h"
#include "text/quoted_input.h"

namespace veltrano::velcal {
namespace {

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int RunSyncCommand(const Invocation& invocation) {
  const auto vdir = invocation.options.Value("vdir");
  if (!vdir || vdir->empty()) throw CommandError("sync needs --vdir DIR");
  if (!invocation.operands.empty()) {
    throw CommandError("sync takes no operand (" + Quoted(invocation.operands[0]) + ")");
  }
  sync::SyncReport report;
  try {
    report = sync::RunSync(invocation.Data(), *vdir, invocation.now.today);
  } catch (const sync::SyncRefused& refused) {
    throw CommandError(refused.what());
  }
  for (const sync::SyncNote& note : report.notes) std::fprintf(invocation.err, "velcal: %s\n", note.text.c_str());
  if (report.toBook + report.toVdir > 0) {
    std::fprintf(invocation.out, "velcal sync: %s, %s, %s\n",
                 Count(report.toBook, "slot changed", "slots changed").c_str(),
                 Count(report.toVdir, "file written or removed", "files written or removed").c_str(),
                 Count(report.conflicts, "conflict", "conflicts").c_str());
  }
  return kExitDone;
}

}  // namespace veltrano::velcal
