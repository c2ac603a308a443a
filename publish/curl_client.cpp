/*
 * Posts point text over one HttpSession, signing in as the target's form demands: a token header
 * for v2, user name and password for 1.x.
 */
#include "publish/curl_client.h"

#include <cstdlib>

#include "network/http_session.h"

namespace vormak {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, since a std::string can't be made from a null pointer.
  return value != nullptr ? value : "";
}

class CurlClient : public HttpClient {
 public:
  CurlClient(bool v2, Credentials credentials) : v2_(v2), credentials_(std::move(credentials)) {
    // With no token, v2 requests go out without an Authorization header.
    if (v2_ && !credentials_.token.empty()) {
      headers_.push_back("Authorization: Token " + credentials_.token);
    }
    headers_.push_back("Content-Type: text/plain; charset=utf-8");
  }

  HttpAnswer Post(const std::string& url, const std::string& body,
                  const std::atomic<bool>& cancel) override {
    HttpRequest request{.url = url, .post = true, .body = body, .headers = headers_};
    if (!v2_) {
      request.username = credentials_.username;
      request.password = credentials_.password;
    }
    return session_.Perform(request, &cancel);
  }

 private:
  bool v2_;
  Credentials credentials_;
  std::vector<std::string> headers_;
  HttpSession session_;
};

}  // namespace

Credentials CredentialsFromEnvironment() {
  // The order follows the fields of Credentials: user name, password, token.
  return {Env("INFLUX_USERNAME"), Env("INFLUX_PASSWORD"), Env("INFLUX_TOKEN")};
}

std::unique_ptr<HttpClient> MakeCurlClient(const PublishTarget& target, Credentials credentials) {
  return std::make_unique<CurlClient>(target.v2, std::move(credentials));
}

}  // namespace vormak
