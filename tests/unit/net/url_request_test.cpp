// URL splitting, request texts and base64: the pure parts of the HTTP client.
#include <gtest/gtest.h>

#include <string>

#include "rondel/net/base64.h"
#include "rondel/net/request_text.h"
#include "rondel/net/url.h"

namespace rondel {
namespace {

TEST(ParseUrl, SplitsEveryShape) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    const char* path;
    const char* credentials;
  };
  const Case cases[] = {
      {"server:80/~cddb/cddb.cgi?cmd=x", "server", 80, "/~cddb/cddb.cgi?cmd=x", ""},
      {"server", "server", 80, "/", ""},
      {"http://server:8880/a/b", "server", 8880, "/a/b", ""},
      {"gopher://server/x://y", "server", 80, "/x://y", ""},
      {"user:pa:ss@server:81/p", "server", 81, "/p", "user:pa:ss"},
      {"a@b@server/p@q", "b@server", 80, "/p@q", "a"},
      {"server:/x", "server", 0, "/x", ""},
      {"server:abc", "server", 0, "/", ""},
      {"server: +8080x/y", "server", 8080, "/y", ""},
      {":80/~cddb/cddb.cgi", "", 80, "/~cddb/cddb.cgi", ""},
      // Ports that do not fit 16 bits, or are negative, are unusable rather
      // than wrapped into another port.
      {"server:70000/", "server", 0, "/", ""},
      {"server:65536", "server", 0, "/", ""},
      {"server:65535", "server", 65535, "/", ""},
      {"server:-80", "server", 0, "/", ""},
      {"server:99999999999999999999999/", "server", 0, "/", ""},
      {"", "", 80, "/", ""},
  };
  for (const Case& c : cases) {
    const UrlParts parts = parseUrl(c.url);
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.path, c.path) << c.url;
    EXPECT_EQ(parts.credentials, c.credentials) << c.url;
  }
  // Shown the standard way, with the port this client takes, no credentials.
  EXPECT_EQ(fetchableUrl("127.0.0.1:18883:80/~cddb/cddb.cgi?cmd=x"),
            "http://127.0.0.1:18883/~cddb/cddb.cgi?cmd=x");
  EXPECT_EQ(fetchableUrl("user:pw@server:80/x"), "http://server/x");
  EXPECT_EQ(fetchableUrl("server:abc/x"), "server:abc/x");
}

TEST(RequestText, DirectAndThroughProxyWithAndWithoutCredentials) {
  const std::string plain = "server:80/~cddb/cddb.cgi?cmd=x";
  EXPECT_EQ(buildGetRequest(plain, parseUrl(plain), 0, "", ""),
            "GET /~cddb/cddb.cgi?cmd=x HTTP/1.0\r\nHost:server\r\n\r\n");
  // The minor version is taken modulo 10.
  EXPECT_EQ(buildGetRequest(plain, parseUrl(plain), 11, "", "").substr(0, 35),
            "GET /~cddb/cddb.cgi?cmd=x HTTP/1.1\r");

  const std::string withUser = "Aladdin:open sesame@server:8080/x";
  EXPECT_EQ(buildGetRequest(withUser, parseUrl(withUser), 0, "", ""),
            "GET /x HTTP/1.0\r\nHost:server\r\n"
            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n");

  // Through a proxy the request line carries the whole URL as given,
  // credentials included; the proxy's own credentials go in their header.
  EXPECT_EQ(buildGetRequest(withUser, parseUrl(withUser), 0, "proxy", "p:q"),
            "GET http://Aladdin:open sesame@server:8080/x HTTP/1.0\r\nHost:server\r\n"
            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
            "Proxy-Authorization: Basic cDpx\r\n\r\n");
  // A URL that already names a scheme (a redirect target) goes as it is.
  const std::string redirected = "http://other/y";
  EXPECT_EQ(buildGetRequest(redirected, parseUrl(redirected), 0, "proxy", ""),
            "GET http://other/y HTTP/1.0\r\nHost:other\r\n\r\n");
}

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : vectors) EXPECT_EQ(base64Encode(std::string(in)), out) << in;
  EXPECT_EQ(base64Encode(std::string("\xff\xfe\x00", 3)), "//4A");

  char buffer[9];
  EXPECT_TRUE(base64Encode("foobar", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Zm9vYmFy");
  // One byte short of the NUL: refused, and the buffer holds an empty text.
  EXPECT_FALSE(base64Encode("foobar", buffer, 8));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(base64Encode(nullptr, buffer, sizeof buffer));
}

}  // namespace
}  // namespace rondel
