#include "proxy/upstream/Proxy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/support/TemporaryFolder.h"

namespace ferrin::proxy {
namespace {

std::string described(const std::optional<Proxy>& proxy) {
  if (!proxy) return "direct";
  constexpr std::array kinds{"http ", "socks5 ", "socks5h "};
  std::string way = kinds.at(static_cast<std::size_t>(proxy->kind)) + proxy->name;
  if (!proxy->login) return way;
  const std::string& password = proxy->login->password;
  return way + " as " + proxy->login->user + " with " + (password.empty() ? "nothing" : password);
}

std::string wayTo(const std::string& url) {
  try {
    return described(proxyFor(parseUpstreamURL(url), proxySettings(url)));
  } catch (const std::invalid_argument& reason) {
    return std::string("none: ") + reason.what();
  }
}

/// Sets these variables, and no other one of a proxy.
void setEnvironment(const std::string& assignments) {
  for (const char* variable : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                               "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    unsetenv(variable);
  }
  std::istringstream words(assignments);
  for (std::string word; std::getline(words, word, ' ');)
    setenv(word.substr(0, word.find('=')).c_str(), word.substr(word.find('=') + 1).c_str(), 1);
}

TEST(ProxyFor, readsTheEnvironmentAsCurlDoes) {
  std::istringstream lines(tests::contentOf(PROXY_WAYS));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream columns(tests::replaced(line, " | ", "\n"));
    std::string name, url, environment, expected;
    for (std::string* column : {&name, &url, &environment, &expected}) std::getline(columns, *column);
    setEnvironment(environment);
    EXPECT_EQ(wayTo(url), expected) << name;
  }
}

TEST(ProxyFor, refusesALoginWithControlCharacters) {
  const ProxySettings settings{"http://me:a%0d%0ab@p.test", "", "", ""};
  EXPECT_THROW(proxyFor(parseUpstreamURL("http://a.test"), settings), std::invalid_argument);
}

}  // namespace
}  // namespace ferrin::proxy
