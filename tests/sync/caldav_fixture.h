// The fixture of the sync tests that need the real parts: a scratch directory
// holding a running Radicale, a vdir paired with its calendar by vdirsyncer,
// and the data directory velcal works in. Skipped, with the reason printed,
// only where Radicale or vdirsyncer cannot run on this machine at all.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tests/support/scratch_directory.h"
#include "tests/sync/phone_event.h"
#include "tests/sync/radicale_server.h"
#include "tests/sync/vdirsyncer_pair.h"

namespace veltrano::sync_test {

class CaldavFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = RadicaleServer::WhyUnavailable()) GTEST_SKIP() << *reason;
    std::filesystem::create_directories(DataDirectory());
    server_ = std::make_unique<RadicaleServer>(scratch_.path() / "server");
    pair_ = std::make_unique<VdirsyncerPair>(scratch_.path(), Vdir(), server_->CalendarUrl());
  }

  std::filesystem::path Vdir() const { return scratch_.path() / "vdir"; }
  std::filesystem::path DataDirectory() const { return scratch_.path() / "data"; }
  RadicaleServer& Server() { return *server_; }

  // vdirsyncer sync, which must succeed.
  void VdirsyncerSync() {
    const RunResult result = pair_->Sync();
    ASSERT_EQ(result.status, 0) << result.output;
  }

  // The vdir's .ics files by name.
  std::map<std::string, std::string> VdirFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Vdir()))
      if (entry.path().extension() == ".ics") files[entry.path().filename()] = ReadWholeFile(entry.path());
    return files;
  }

 private:
  testing::ScratchDirectory scratch_{"velcal-sync"};
  std::unique_ptr<RadicaleServer> server_;
  std::unique_ptr<VdirsyncerPair> pair_;
};

}  // namespace veltrano::sync_test
