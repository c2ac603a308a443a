/*
 * Turns a publish URL into the exact URLs the requests use, and a size such as "64K" into bytes.
 * ParsePublishUrl cuts the text from left to right into scheme, server, path and query, and stops
 * at the first part it cannot accept, with a message and no target. Origin and path prefix are
 * carried over as they stand, while query values are decoded and encoded again, so the URLs built
 * hold no parameter that was not recognised. No state is kept between calls.
 */
#include "publish/publish_url.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace vormak {
namespace {

// Compares with plain ASCII ranges, so the answer does not depend on the locale, and the bytes of
// a UTF-8 letter outside ASCII count as not unreserved.
bool Unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (Unreserved(c)) {
      out += c;
    } else {
      // Where char is signed, a byte such as 0xC3 is negative and would index before kHex. As
      // unsigned it gives 12 and 3, so "%C3".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Two characters must follow the percent sign: in "a%4" it stands at 1, and 1 + 2 is not
      // below the length 3.
      if (i + 2 >= text.size()) return std::nullopt;
      unsigned value = 0;
      const auto [end, error] =
          std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      // from_chars is content with one digit, so "%4g" is caught only by where it stopped.
      if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
      out += static_cast<char>(value);
      i += 2;
    } else if (text[i] == '+') {
      // Query strings write a space as a plus. The encoder writes it as %20, so "my+db" leaves
      // here as "my db" and ends up in the write URL as "my%20db".
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

PublishUrlResult ParsePublishUrl(std::string_view url) {
  PublishUrlResult result;
  // Returns a copy of the result with only the error set; target stays empty, which is how a
  // caller tells failure.
  const auto fail = [&result](std::string why) {
    result.error = std::move(why);
    return result;
  };
  std::string_view rest = url;
  std::string scheme;
  if (rest.starts_with("http://")) {
    scheme = "http://";
  } else if (rest.starts_with("https://")) {
    scheme = "https://";
  } else {
    return fail("the publish URL must begin with http:// or https://");
  }
  rest.remove_prefix(scheme.size());
  // The server ends at the first of the three signs, so an '@' further on, in the path or query,
  // is not taken for the end of a user name.
  const std::size_t pathAt = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, pathAt);
  if (authority.find('@') != std::string_view::npos) {
    return fail(
        "the publish URL must not hold a user or password: give them in INFLUX_USERNAME and "
        "INFLUX_PASSWORD, or INFLUX_TOKEN");
  }
  if (authority.empty()) return fail("the publish URL names no server");
  // HOST:PORT, [IPv6]:PORT; the port from 1 to 65535 when given.
  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  // An IPv6 address has colons of its own, so the brackets decide where the port begins:
  // "[::1]:8086" gives the host "[::1]" and the port "8086".
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return fail("the publish URL's server is no address");
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!port.empty() && !port.starts_with(':')) {
      return fail("the publish URL's server is no address");
    }
    hasPort = !port.empty();
    if (hasPort) port.remove_prefix(1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    // True even when nothing follows the colon, so "host:" is refused below instead of passing as
    // a host without a port.
    hasPort = true;
  }
  if (host.empty() || host == "[]") return fail("the publish URL names no server");
  for (const char c : host) {
    // A colon is allowed only inside a bracketed host. For "a:b:80" the split at the last colon
    // leaves "a:b", which is refused here.
    if (!(Unreserved(c) || c == '[' || c == ']' || (c == ':' && host.starts_with('[')))) {
      return fail("the publish URL's server is no host name or address");
    }
  }
  if (hasPort) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The end check refuses "80x", the error check a number too large for unsigned, and the range
    // check 0 and 70000.
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535) {
      return fail("the publish URL's port is no number from 1 to 65535");
    }
  }
  std::string_view pathAndQuery = pathAt == std::string_view::npos ? "" : rest.substr(pathAt);
  // The fragment goes before the question mark is looked for, so a '?' behind the '#' starts no
  // query.
  if (const std::size_t hash = pathAndQuery.find('#'); hash != std::string_view::npos) {
    pathAndQuery = pathAndQuery.substr(0, hash);
  }
  const std::size_t questionAt = pathAndQuery.find('?');
  const std::string_view path = pathAndQuery.substr(0, questionAt);
  const std::string_view query =
      questionAt == std::string_view::npos ? "" : pathAndQuery.substr(questionAt + 1);

  // The path goes into the request as it stands: nothing that is not plainly a path.
  for (const char c : path) {
    if (!(Unreserved(c) || c == '/' || c == '%')) {
      return fail("the publish URL's path holds characters a URL path cannot hold");
    }
  }
  PublishTarget target;
  target.origin = scheme + std::string(authority);
  std::string prefix;  // a server behind a proxy path: "/influx/write"
  // The longer ending has to be tried first: "/api/v2/write" also ends in "/write" and would pass
  // for the 1.x form with the prefix "/api/v2".
  if (path.ends_with("/api/v2/write")) {
    target.v2 = true;
    prefix = std::string(path.substr(0, path.size() - std::string_view("/api/v2/write").size()));
  } else if (path.ends_with("/write")) {
    prefix = std::string(path.substr(0, path.size() - std::string_view("/write").size()));
  } else {
    return fail("the publish URL's path must end in /write (InfluxDB 1.x) or /api/v2/write");
  }
  std::string db, rp, org, bucket;
  std::size_t from = 0;
  // from may equal the query's size: after the trailing '&' of "db=a&" one empty pair is read,
  // which sets nothing and is no error.
  while (from <= query.size() && !query.empty()) {
    const std::size_t amp = query.find('&', from);
    const std::string_view pair =
        query.substr(from, amp == std::string_view::npos ? std::string_view::npos : amp - from);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    // A key without '=' counts as having an empty value, so a bare "db" ends in the message that
    // no database is named. When a key comes twice, the last one holds.
    const std::optional<std::string> value = eq == std::string_view::npos
                                                 ? std::optional<std::string>("")
                                                 : PercentDecoded(pair.substr(eq + 1));
    if (!value) return fail("the publish URL's query cannot be read");
    if (key == "u" || key == "p" || key == "token") {
      return fail(
          "the publish URL must not hold a user or password: give them in INFLUX_USERNAME and "
          "INFLUX_PASSWORD, or INFLUX_TOKEN");
    }
    // Keys are matched per form: "org" in a 1.x URL falls through to the error at the end instead
    // of being ignored. A precision is accepted but not used, since both write URLs end in
    // precision=ms.
    if (!target.v2 && key == "db") {
      db = *value;
    } else if (!target.v2 && key == "rp") {
      rp = *value;
    } else if (target.v2 && key == "org") {
      org = *value;
    } else if (target.v2 && key == "bucket") {
      bucket = *value;
    } else if (key == "precision") {
      // ours is milliseconds
    } else if (!pair.empty()) {
      return fail("the publish URL's query has \"" + std::string(key) +
                  "\", which is neither db nor rp (1.x) nor org nor bucket (v2)");
    }
    if (amp == std::string_view::npos) break;
    from = amp + 1;
  }
  if (!target.v2) {
    if (db.empty()) return fail("the publish URL names no database: /write?db=NAME");
    target.database = db;
    target.writeUrl = target.origin + prefix + "/write?db=" + PercentEncoded(db) +
                      (rp.empty() ? "" : "&rp=" + PercentEncoded(rp)) + "&precision=ms";
    // The name stands in double quotes inside the statement, so quotes and backslashes in it are
    // escaped first: a"b becomes a\"b. Percent encoding then covers the whole statement.
    std::string quoted;
    for (const char c : db) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    target.createUrl =
        target.origin + prefix + "/query?q=" + PercentEncoded("CREATE DATABASE \"" + quoted + "\"");
  } else {
    if (org.empty() || bucket.empty()) {
      return fail(
          "the publish URL names no organisation and bucket: /api/v2/write?org=ORG&bucket=BUCKET");
    }
    // createUrl stays empty for v2, and the publisher takes that as having no way to create the
    // target.
    target.database = bucket;
    target.writeUrl = target.origin + prefix + "/api/v2/write?org=" + PercentEncoded(org) +
                      "&bucket=" + PercentEncoded(bucket) + "&precision=ms";
  }
  result.target = std::move(target);
  return result;
}

// Reads a whole number and then one of the listed units, in powers of 1024 even for "KB": "64K" is
// 65536. What the number leaves over must be a unit exactly, so "1.5G" fails on ".5G", and so does
// a lower-case "m".
std::optional<std::uint64_t> ParseSize(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  std::uint64_t factor = 1;
  if (unit == "K" || unit == "k" || unit == "KB" || unit == "KiB") {
    factor = 1ULL << 10;
  } else if (unit == "M" || unit == "MB" || unit == "MiB") {
    factor = 1ULL << 20;
  } else if (unit == "G" || unit == "GB" || unit == "GiB") {
    factor = 1ULL << 30;
  } else if (!unit.empty() && unit != "B") {
    return std::nullopt;
  }
  // Divides instead of multiplying, so the check itself cannot overflow: 17179869183G still fits
  // in 64 bits, 17179869184G does not.
  if (value > UINT64_MAX / factor) return std::nullopt;
  return value * factor;
}

}  // namespace vormak
