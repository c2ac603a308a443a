/*
 * Performs HTTP requests through libcurl, opened at run time and called through a table of
 * function pointers. Curl() fills that table once per process, and each session owns one easy
 * handle that its Perform calls reuse, so they must not overlap. During a transfer libcurl calls
 * Collect, CollectHeader and Progress, which fill the answer and watch the cancel flag. A missing
 * library or failed transfer comes back as text in the answer's failure.
 */
#include "network/http_session.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace vormak {
namespace {

// libcurl, loaded when first needed: linked, it and the twenty libraries it
// brings (TLS, Kerberos, LDAP) would cost every run of the decoder about
// 15 ms.
struct Libcurl {
  // decltype takes only the signature from curl's header and leaves no reference for the linker to
  // resolve.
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

template <class Function>
void Load(void* library, const char* name, Function& out, bool& complete) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
  // Never goes back to true, so one flag passed through a row of calls tells whether every symbol
  // was found.
  complete = complete && out != nullptr;
}

// The library, or none when it is not installed.
const Libcurl* Curl() {
  static Libcurl curl;
  static bool usable = false;
  static std::once_flag loaded;
  // Threads arriving together wait for one load. Its outcome is final, so a library installed
  // later is not noticed until the process restarts.
  std::call_once(loaded, [] {
    // Not closed again, as the pointers taken from it stay in use until the process ends.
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
    usable = complete && curl.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return usable ? &curl : nullptr;
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  // Any other count would make libcurl abort the transfer with a write error.
  return size * count;
}

// Gets one header line per call, the status line and the closing blank line included; HeaderField
// yields nothing for those two.
std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* out) {
  auto& answer = *static_cast<HttpAnswer*>(out);
  const std::string_view line(data, size * count);
  // A status line begins the fields of each answer (after a redirect or a
  // 100 Continue, another answer's).
  if (line.starts_with("HTTP/")) answer.headers.clear();
  if (auto field = HeaderField(line)) answer.headers.push_back(std::move(*field));
  return size * count;
}

// A nonzero result makes libcurl abort, which Perform reports as a failure. Without a cancel flag
// the transfer runs on.
int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return cancel != nullptr && static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::optional<std::string> HttpAnswer::Header(std::string_view name) const {
  // HeaderField stores names in lower case, so only the wanted name needs folding. Of repeated
  // fields the first wins.
  const std::string wanted = Lower(name);
  for (const auto& [field, value] : headers) {
    if (field == wanted) return value;
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> HeaderField(std::string_view line) {
  // Only the first colon divides, so a value may hold more: "Date: 10:30" gives "date" and
  // "10:30".
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || line.starts_with("HTTP/")) {
    return std::nullopt;
  }
  const std::string_view name = line.substr(0, colon);
  if (name.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  return std::pair{Lower(name), std::string(Trimmed(line.substr(colon + 1)))};
}

// lib must stay declared before curl, whose initializer uses it. A null lib means no usable
// library, a null curl alone a failed start; Perform words the two differently.
struct HttpSession::Handle {
  const Libcurl* lib = Curl();
  CURL* curl = lib != nullptr ? lib->init() : nullptr;
  ~Handle() {
    if (curl != nullptr) lib->cleanup(curl);
  }
};

HttpSession::HttpSession() : handle_(std::make_unique<Handle>()) {}
// Defined here because unique_ptr can delete a Handle only where the type is complete.
HttpSession::~HttpSession() = default;

HttpAnswer HttpSession::Perform(const HttpRequest& request, const std::atomic<bool>* cancel) {
  HttpAnswer answer;
  const Libcurl* lib = handle_->lib;
  CURL* curl = handle_->curl;
  if (lib == nullptr) {
    answer.failure = "libcurl (Debian's libcurl4) is not installed";
    return answer;
  }
  if (curl == nullptr) {
    answer.failure = "libcurl could not start";
    return answer;
  }
  // libcurl copies the strings but not the list, which must therefore last until perform returns.
  // With no headers it stays null.
  curl_slist* headers = nullptr;
  for (const std::string& header : request.headers) {
    headers = lib->slistAppend(headers, header.c_str());
  }
  // setopt is variadic and converts nothing, so each value must already have the type its option
  // expects: 1L rather than 1, curl_off_t for the large size.
  const auto set = lib->setopt;
  lib->reset(curl);  // the connection stays open
  set(curl, CURLOPT_URL, request.url.c_str());
  set(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // The body is not copied, so it must stay unchanged during perform. Its explicit size lets it
  // contain zero bytes.
  if (request.post) {
    set(curl, CURLOPT_POST, 1L);
    set(curl, CURLOPT_POSTFIELDS, request.body.data());
    set(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  set(curl, CURLOPT_HTTPHEADER, headers);
  set(curl, CURLOPT_WRITEFUNCTION, &Collect);
  set(curl, CURLOPT_WRITEDATA, &answer.body);
  set(curl, CURLOPT_HEADERFUNCTION, &CollectHeader);
  set(curl, CURLOPT_HEADERDATA, &answer);
  set(curl, CURLOPT_NOPROGRESS, 0L);
  set(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  set(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  set(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  set(curl, CURLOPT_TIMEOUT, request.timeoutSeconds);
  set(curl, CURLOPT_NOSIGNAL, 1L);
  set(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  set(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty user name means no authentication, even if a password is set.
  if (!request.username.empty()) {
    set(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    set(curl, CURLOPT_USERNAME, request.username.c_str());
    set(curl, CURLOPT_PASSWORD, request.password.c_str());
  }
  // Blocks until the transfer ends; the callbacks run inside this call, on this thread, so the
  // answer needs no lock.
  const CURLcode code = lib->perform(curl);
  set(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  // Freed only after being detached above, since the handle lives on and would keep a dangling
  // pointer.
  lib->slistFreeAll(headers);
  if (code != CURLE_OK) {
    answer.failure = lib->strerror(code);
    // A transfer broken midway may have left part of an answer, which must not pass for a whole
    // one.
    answer.body.clear();
    answer.headers.clear();
    return answer;
  }
  // getinfo writes a long here. Statuses such as 404 arrive this way too, with failure left unset,
  // so callers must check the status.
  long status = 0;
  lib->getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  answer.status = static_cast<int>(status);
  return answer;
}

}  // namespace vormak
