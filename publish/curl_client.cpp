/*
 * Posts request bodies over HTTP with a libcurl that is opened at run time. The first client built
 * makes Curl() load the library and fill a table of function pointers, which later clients share
 * and through which they call libcurl. Each client owns one easy handle and one header list,
 * reused from post to post. When the library or the handle is missing, building a client still
 * succeeds and Post reports the failure in its answer.
 */
#include "publish/curl_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace vormak {
namespace {

// libcurl, loaded when publishing first needs it: linked, it and the twenty
// libraries it brings (TLS, Kerberos, LDAP) would cost every run of the
// decoder about 15 ms.
struct Libcurl {
  // decltype takes each signature from curl.h without using the function, so the types are checked
  // but nothing has to be linked.
  decltype(&::curl_global_init) globalInit = nullptr;
  decltype(&::curl_easy_init) init = nullptr;
  decltype(&::curl_easy_cleanup) cleanup = nullptr;
  decltype(&::curl_easy_reset) reset = nullptr;
  decltype(&::curl_easy_setopt) setopt = nullptr;
  decltype(&::curl_easy_perform) perform = nullptr;
  decltype(&::curl_easy_getinfo) getinfo = nullptr;
  decltype(&::curl_easy_strerror) strerror = nullptr;
  decltype(&::curl_slist_append) slistAppend = nullptr;
  decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
};

// Once one name is missing, complete stays false through the later calls, so the caller tests it
// once at the end.
template <class Function>
void Load(void* library, const char* name, Function& out, bool& complete) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
  complete = complete && out != nullptr;
}

// The library, or none when it is not installed.
const Libcurl* Curl() {
  static Libcurl curl;
  static bool usable = false;
  static std::once_flag loaded;
  // Clients built on several threads at once wait here until the table is filled. The library is
  // not closed again, as the pointers into it stay in use.
  std::call_once(loaded, [] {
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) library = ::dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    bool complete = true;
    Load(library, "curl_global_init", curl.globalInit, complete);
    Load(library, "curl_easy_init", curl.init, complete);
    Load(library, "curl_easy_cleanup", curl.cleanup, complete);
    Load(library, "curl_easy_reset", curl.reset, complete);
    Load(library, "curl_easy_setopt", curl.setopt, complete);
    Load(library, "curl_easy_perform", curl.perform, complete);
    Load(library, "curl_easy_getinfo", curl.getinfo, complete);
    Load(library, "curl_easy_strerror", curl.strerror, complete);
    Load(library, "curl_slist_append", curl.slistAppend, complete);
    Load(library, "curl_slist_free_all", curl.slistFreeAll, complete);
    // The order matters: globalInit may be a null pointer unless complete holds.
    usable = complete && curl.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return usable ? &curl : nullptr;
}

// An unset variable and an empty one read the same, so the client tests only for empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// libcurl calls this once for each piece of the body that arrives, and takes a return other than
// the piece's size as an error that ends the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A nonzero return makes libcurl abort the transfer; perform then returns an error code and Post
// reports a failure.
int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

class CurlClient : public HttpClient {
 public:
  CurlClient(bool v2, Credentials credentials)
      : lib_(Curl()), v2_(v2), credentials_(std::move(credentials)) {
    if (lib_ == nullptr) return;
    curl_ = lib_->init();
    if (v2_ && !credentials_.token.empty()) {
      // slistAppend copies the text, so the temporary string may go. It returns the head of the
      // list, which is a new one while headers_ is null.
      headers_ =
          lib_->slistAppend(headers_, ("Authorization: Token " + credentials_.token).c_str());
    }
    headers_ = lib_->slistAppend(headers_, "Content-Type: text/plain; charset=utf-8");
  }
  ~CurlClient() override {
    if (lib_ == nullptr) return;
    lib_->slistFreeAll(headers_);
    if (curl_ != nullptr) lib_->cleanup(curl_);
  }

  HttpAnswer Post(const std::string& url, const std::string& body,
                  const std::atomic<bool>& cancel) override {
    HttpAnswer answer;
    if (lib_ == nullptr) {
      answer.failure = "libcurl (Debian's libcurl4) is not installed";
      return answer;
    }
    if (curl_ == nullptr) {
      answer.failure = "libcurl could not start";
      return answer;
    }
    const auto set = lib_->setopt;
    // Clears the options of the previous post but keeps its connection open for reuse. The body,
    // the cancel flag, the answer and the header list are passed below as pointers, so they must
    // stay alive until perform returns.
    lib_->reset(curl_);
    set(curl_, CURLOPT_URL, url.c_str());
    set(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    set(curl_, CURLOPT_POST, 1L);
    set(curl_, CURLOPT_POSTFIELDS, body.data());
    set(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(curl_, CURLOPT_HTTPHEADER, headers_);
    set(curl_, CURLOPT_WRITEFUNCTION, &Collect);
    set(curl_, CURLOPT_WRITEDATA, &answer.body);
    set(curl_, CURLOPT_NOPROGRESS, 0L);
    set(curl_, CURLOPT_XFERINFOFUNCTION, &Progress);
    set(curl_, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
    set(curl_, CURLOPT_CONNECTTIMEOUT, 10L);
    set(curl_, CURLOPT_TIMEOUT, 60L);
    set(curl_, CURLOPT_NOSIGNAL, 1L);
    set(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    set(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!v2_ && !credentials_.username.empty()) {
      set(curl_, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
      set(curl_, CURLOPT_USERNAME, credentials_.username.c_str());
      set(curl_, CURLOPT_PASSWORD, credentials_.password.c_str());
    }
    const CURLcode code = lib_->perform(curl_);
    // A transfer that broke off or was cancelled ends here, and a partly received body is dropped.
    // An HTTP error such as 404 is still CURLE_OK: it leaves failure alone and shows in status,
    // with the server's text in body.
    if (code != CURLE_OK) {
      answer.failure = lib_->strerror(code);
      answer.body.clear();
      return answer;
    }
    long status = 0;
    lib_->getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    answer.status = static_cast<int>(status);
    return answer;
  }

 private:
  const Libcurl* lib_;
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
