#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vormak {

// Where points are written: InfluxDB 1.x's "/write?db=NAME[&rp=RP]" or the
// v2 form "/api/v2/write?org=ORG&bucket=BUCKET", over http or https.
struct PublishTarget {
  bool v2 = false;
  std::string origin;     // "http://HOST:PORT", as given
  std::string database;   // 1.x: db; v2: the bucket
  std::string writeUrl;   // with precision=ms
  std::string createUrl;  // 1.x: the query that makes the database
  std::string Name() const { return database; }
};

struct PublishUrlResult {
  std::optional<PublishTarget> target;
  std::string error;  // never repeats the URL: it may hold a secret
};
PublishUrlResult ParsePublishUrl(std::string_view url);

// The bytes of "1G", "500M", "64K", "1000" (bytes); none when unreadable.
std::optional<std::uint64_t> ParseSize(std::string_view text);

}  // namespace vormak
