#include "publish/curl_client.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace vormak {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

class CurlClient : public HttpClient {
 public:
  CurlClient(bool v2, Credentials credentials) : v2_(v2), credentials_(std::move(credentials)) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
    if (v2_ && !credentials_.token.empty()) {
      headers_ =
          curl_slist_append(headers_, ("Authorization: Token " + credentials_.token).c_str());
    }
    headers_ = curl_slist_append(headers_, "Content-Type: text/plain; charset=utf-8");
  }
  ~CurlClient() override {
    curl_slist_free_all(headers_);
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
  }

  HttpAnswer Post(const std::string& url, const std::string& body,
                  const std::atomic<bool>& cancel) override {
    HttpAnswer answer;
    if (curl_ == nullptr) {
      answer.failure = "libcurl could not start";
      return answer;
    }
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!v2_ && !credentials_.username.empty()) {
      curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
      curl_easy_setopt(curl_, CURLOPT_USERNAME, credentials_.username.c_str());
      curl_easy_setopt(curl_, CURLOPT_PASSWORD, credentials_.password.c_str());
    }
    const CURLcode code = curl_easy_perform(curl_);
    if (code != CURLE_OK) {
      answer.failure = curl_easy_strerror(code);
      answer.body.clear();
      return answer;
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    answer.status = static_cast<int>(status);
    return answer;
  }

 private:
  bool v2_;
  Credentials credentials_;
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
};

}  // namespace

Credentials CredentialsFromEnvironment() {
  return {Env("INFLUX_USERNAME"), Env("INFLUX_PASSWORD"), Env("INFLUX_TOKEN")};
}

std::unique_ptr<HttpClient> MakeCurlClient(const PublishTarget& target, Credentials credentials) {
  return std::make_unique<CurlClient>(target.v2, std::move(credentials));
}

}  // namespace vormak
