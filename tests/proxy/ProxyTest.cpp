#include "proxy/upstream/Proxy.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "tests/support/ProxyWays.h"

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

TEST(ProxyFor, readsTheEnvironmentAsCurlDoes) {
  for (const tests::ProxyWay& row : tests::proxyWays(PROXY_WAYS)) {
    row.apply();
    EXPECT_EQ(wayTo(row.url), row.expected) << row.name;
  }
}

TEST(ProxyFor, refusesALoginWithControlCharacters) {
  const ProxySettings settings{"http://me:a%0d%0ab@p.test", "", "", ""};
  EXPECT_THROW(proxyFor(parseUpstreamURL("http://a.test"), settings), std::invalid_argument);
}

}  // namespace
}  // namespace ferrin::proxy
