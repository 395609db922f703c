#include "relay/RelayService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "tests/support/TemporaryFolder.h"

namespace ferrin::relay {
namespace {

/// Keeps what it is to define, and succeeds.
struct KeepingManager : ServiceManager {
  void define(const ServiceDefinition& definition) override {
    for (const auto& [name, value] : definition.environment) environment[name] = value.value_or("withheld");
  }
  CommandResult bootout(std::string_view) override { return {}; }
  CommandResult bootstrap(std::string_view) override { return {}; }
  CommandResult kickstart(std::string_view) override { return {}; }
  void leaveToAnother(std::string_view) override {}
  bool isRunning(std::string_view) override { return true; }

  std::map<std::string, std::string> environment;
};

TEST(InstallAndStartService, givesTheRelayTheProxiesOfThisProcessAndNoOthers) {
  const tests::TemporaryFolder folder;
  const core::Locations at(folder / "home");
  tests::put(at.upstreamURLFile, "https://api.example\n");
  tests::put(folder / "proxy.py", "script");
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  setenv("https_proxy", "http://me:p%20$s@p.test", 1);
  setenv("no_proxy", "", 1);
  setenv("NO_PROXY", "x.test", 1);
  KeepingManager manager;
  installAndStartService(at, manager, folder / "proxy.py");
  const std::map<std::string, std::string> expected{
      {"http_proxy", "withheld"},  {"https_proxy", "http://me:p%20$s@p.test"},
      {"HTTPS_PROXY", "withheld"}, {"all_proxy", "withheld"},
      {"ALL_PROXY", "withheld"},   {"no_proxy", "withheld"},
      {"NO_PROXY", "x.test"}};
  EXPECT_EQ(manager.environment, expected);
}

}  // namespace
}  // namespace ferrin::relay
