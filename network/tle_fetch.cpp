/*
 * Asks once for the current element set at a URL and merges the answer into file text the caller
 * has already read, leaving the file itself untouched and using its path in messages alone.
 */
#include "network/tle_fetch.h"

#include "decoding/reception_time.h"
#include "network/http_session.h"
#include "orbit/tle_update.h"

namespace vormak {

TleFetch FetchCurrentTle(const std::string& path, const std::string& fileText,
                         const std::string& url, std::int64_t norad) {
  TleFetch fetch;
  HttpSession session;
  HttpRequest request;
  request.url = url;
  request.headers = {"Accept: text/plain"};
  request.timeoutSeconds = 30;
  const HttpAnswer answer = session.Perform(request);
  // Any status but 200 counts as a failure, even another 2xx; 0 has no server answer behind it, so
  // the session's own reason is quoted instead of a number.
  if (answer.status != 200) {
    fetch.said = "cannot fetch the current set from " + url + ": " +
                 (answer.status == 0 ? answer.failure
                                     : "the server answered " + std::to_string(answer.status)) +
                 "; " + path + " is unchanged";
    fetch.failed = true;
    return fetch;
  }
  const TleAddition addition = AddCurrentSet(fileText, answer.body, norad);
  if (!addition.set) {
    fetch.said = path + " is unchanged: " + addition.refused;
    fetch.failed = true;
    return fetch;
  }
  const std::string epoch = FormatUnixSecondsUtc(addition.set->epochMillis / 1000) + " UTC";
  fetch.said = path + ": the set of " + epoch + (addition.added ? " added" : " is there already");
  fetch.text = addition.text;
  return fetch;
}

}  // namespace vormak
