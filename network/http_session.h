#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vormak {

// A server's answer to a request; status 0 when none came (refused, timed
// out, name not found), `failure` saying why.
struct HttpAnswer {
  int status = 0;
  std::string body;
  std::string failure;
  // The answer's header fields, names in lower case, in the order they came.
  std::vector<std::pair<std::string, std::string>> headers = {};
  // The first field of that name (any case), if any.
  std::optional<std::string> Header(std::string_view name) const;
};

struct HttpRequest {
  std::string url;
  bool post = false;
  std::string body;                  // POSTed as it stands
  std::vector<std::string> headers;  // "Name: value"
  // Basic authentication, with a user name.
  std::string username = {};
  std::string password = {};
  long timeoutSeconds = 60;
};

// HTTP(S) through libcurl, loaded when first used, the system's certificates
// checked; one connection kept open between requests. Only http and https.
class HttpSession {
 public:
  HttpSession();
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Gives up soon after `cancel` is set, where given.
  HttpAnswer Perform(const HttpRequest& request, const std::atomic<bool>* cancel = nullptr);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// One header line's field, "Name: value" → {"name", "value"}; none for a
// line that is none (the status line, the blank end).
std::optional<std::pair<std::string, std::string>> HeaderField(std::string_view line);

}  // namespace vormak
